# kel_layer_guard(TARGET FORBID_DIRS dir... FORBID_MODULES module...)
#
# Puts in front of TARGET's include path a folder of stand-in headers, one for
# each header under the forbidden source folders (by the path the code
# includes it by, e.g. ui/main/KMMainFrame.h) and for each forbidden JUCE
# module. A stand-in is only an #error, so a source of TARGET that includes
# what its layer may not see stops the build, with the reason.
function(kel_layer_guard target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "FORBID_DIRS;FORBID_MODULES")
  set(guard_dir ${CMAKE_BINARY_DIR}/layer_guards/${target})
  set(wanted)

  foreach(dir IN LISTS ARG_FORBID_DIRS)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    foreach(header IN LISTS headers)
      list(APPEND wanted ${header})
      file(CONFIGURE OUTPUT ${guard_dir}/${header}
        CONTENT "#error \"${target} lies below ${dir} and may not include ${header}\"\n")
    endforeach()
  endforeach()

  foreach(module IN LISTS ARG_FORBID_MODULES)
    list(APPEND wanted ${module}/${module}.h)
    file(CONFIGURE OUTPUT ${guard_dir}/${module}/${module}.h
      CONTENT "#error \"${target} links no GUI module and may not include ${module}\"\n")
  endforeach()

  # Stand-ins for headers that have since gone.
  file(GLOB_RECURSE present RELATIVE ${guard_dir} ${guard_dir}/*.h)
  foreach(header IN LISTS present)
    if(NOT header IN_LIST wanted)
      file(REMOVE ${guard_dir}/${header})
    endif()
  endforeach()

  target_include_directories(${target} BEFORE PRIVATE ${guard_dir})
endfunction()
