# valmoro_component(<name> [DEPS <targets>...])
#
# One static library per folder under src/, named valmoro_<name>, built from every
# .cpp of the folder (sub-folders included). Headers are included as "<name>/x.hpp".
function(valmoro_component name)
  cmake_parse_arguments(C "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT srcs)
    # A folder that holds only headers so far still yields a linkable library.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/valmoro_${name}_empty.cpp")
    file(CONFIGURE OUTPUT "${empty}" CONTENT "// no sources yet\n")
    set(srcs "${empty}")
  endif()
  add_library(valmoro_${name} STATIC ${srcs})
  target_include_directories(valmoro_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(valmoro_${name} PUBLIC ${C_DEPS})
  set_target_properties(valmoro_${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()
