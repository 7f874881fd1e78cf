# cmake -DGROFF=... -DSOURCE=x.ms -DOUTPUT=x.pdf -DMACROS=dir -DPICTURES=dir -DLANGUAGE=english
#       -P TypesetManual.cmake
# Typesets one manual on A4 paper, UTF-8 input, with a fixed date in the PDF.
# Two runs: the first only notes on which page each section starts, the second
# prints the contents list from those notes. The contents list fills its own
# page in both runs, so the pages noted stay true.
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
set(options -k -ms -Tpdf -dpaper=a4 -P-pa4 -M${MACROS} -mkelmara
            -dpictures=${PICTURES} -dlanguage=${LANGUAGE})

execute_process(
  COMMAND ${GROFF} ${options} -z ${SOURCE}
  OUTPUT_QUIET
  ERROR_VARIABLE notes
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff failed on ${SOURCE}: ${notes}")
endif()

# "kelmara-contents PAGE TITLE" lines become contents entries; anything else
# groff said is a fault in the source.
set(contents "")
string(REPLACE "\n" ";" lines "${notes}")
foreach(line IN LISTS lines)
  if(line MATCHES "^kelmara-contents ([0-9]+) (.*)$")
    string(APPEND contents ".CONTENTS-ENTRY ${CMAKE_MATCH_1} \"${CMAKE_MATCH_2}\"\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "groff warned on ${SOURCE}: ${line}")
  endif()
endforeach()
if(contents STREQUAL "")
  message(FATAL_ERROR "${SOURCE} has no sections")
endif()
file(WRITE ${OUTPUT}.contents "${contents}")

execute_process(
  COMMAND ${GROFF} ${options} -dcontents=${OUTPUT}.contents ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  ERROR_VARIABLE messages
  RESULT_VARIABLE result)
file(REMOVE ${OUTPUT}.contents)
if(NOT result EQUAL 0 OR NOT messages STREQUAL "")
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff failed on ${SOURCE}: ${messages}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
