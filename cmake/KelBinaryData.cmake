# Like juce_add_binary_data, but rebuilt whenever an input changes, and fit for
# inputs that the build itself generates (JUCE's own checks that they exist at
# configure time and only watches its list of names).
function(kel_add_binary_data target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})

  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_binarydata")
  file(MAKE_DIRECTORY ${folder})

  list(LENGTH ARG_SOURCES count)
  set(outputs)
  foreach(index RANGE 1 ${count})
    list(APPEND outputs "${folder}/BinaryData${index}.cpp")
  endforeach()
  list(APPEND outputs "${folder}/${ARG_HEADER_NAME}")

  set(inputs)
  set(list_text)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND inputs "${source}")
    string(APPEND list_text "${source}\n")
  endforeach()
  set(input_list "${folder}/input_file_list")
  file(WRITE "${input_list}" "${list_text}")

  add_custom_command(OUTPUT ${outputs}
    COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${ARG_HEADER_NAME}" "${folder}" "${input_list}"
    DEPENDS "${input_list}" ${inputs}
    VERBATIM)

  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} INTERFACE ${folder})
  target_compile_features(${target} PRIVATE cxx_std_17)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
