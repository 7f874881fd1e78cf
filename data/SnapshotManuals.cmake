# cmake -DSNAPSHOT=kel_snapshot -DPDF_PICTURE=kel_pdf_picture -DDATA=dir -DOUT=dir
#       -DVIEWS=a,b,c -DLANGUAGES=english,french -P SnapshotManuals.cmake
# The manuals' pictures: each view in each language drawn by kel_snapshot on
# the data folder DATA (it works on a private copy), then made a PDF page in
# OUT/<view>-<language>.pdf. Run under an X server (xvfb-run).
string(REPLACE "," ";" views "${VIEWS}")
string(REPLACE "," ";" languages "${LANGUAGES}")
file(MAKE_DIRECTORY ${OUT})
foreach(language IN LISTS languages)
  execute_process(
    COMMAND ${SNAPSHOT} --data ${DATA} --out ${OUT}/png --page ${VIEWS} --language ${language}
    OUTPUT_QUIET
    ERROR_VARIABLE messages
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kel_snapshot failed in ${language}: ${messages}")
  endif()
  foreach(view IN LISTS views)
    execute_process(
      COMMAND ${PDF_PICTURE} ${OUT}/png/${view}-${language}.png ${OUT}/${view}-${language}.pdf
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "kel_pdf_picture failed on ${view}-${language}.png")
    endif()
  endforeach()
endforeach()
