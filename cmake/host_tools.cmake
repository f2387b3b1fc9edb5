# A cross-build's tools for the build machine (cmake/host), built before anything that runs them.
include(ExternalProject)
set(_host ${CMAKE_BINARY_DIR}/host)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host
  BINARY_DIR ${_host}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${_host}/embed)
add_executable(embed IMPORTED)
set_target_properties(embed PROPERTIES IMPORTED_LOCATION ${_host}/embed)
add_dependencies(embed host_tools)
