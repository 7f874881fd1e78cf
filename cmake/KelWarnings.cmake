# kel_warnings(TARGET...): JUCE's recommended warnings for the program's own
# code (never the framework's modules, whose headers come in as system ones).
# With KEL_WARNINGS_AS_ERRORS, as the test script builds, any warning stops the
# build.
option(KEL_WARNINGS_AS_ERRORS "Build the program's own targets with warnings as errors" OFF)

function(kel_warnings)
  foreach(target IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    if(KEL_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endforeach()
endfunction()
