# cmake -DGROFF=... -DSOURCE=x.ms -DOUTPUT=x.pdf -P TypesetManual.cmake
# Typesets one manual on A4 paper, UTF-8 input, with a fixed date in the PDF.
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
execute_process(
  COMMAND ${GROFF} -k -ms -Tpdf -dpaper=a4 -P-pa4 ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  ERROR_VARIABLE messages
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff failed on ${SOURCE}: ${messages}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
