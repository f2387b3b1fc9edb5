# The embedding tool, for the build machine: included by the native build and by cmake/host,
# which a cross-build makes with the build machine's compiler. It decodes the manifest with the
# installer's own decoder, built from source here.
add_executable(embed ${INSTALLER_SOURCE_DIR}/cmake/embed.cpp ${INSTALLER_SOURCE_DIR}/src/game/manifest.cpp
  ${INSTALLER_SOURCE_DIR}/src/base/utf8.cpp)
target_include_directories(embed PRIVATE ${INSTALLER_SOURCE_DIR}/src)
target_link_libraries(embed PRIVATE nlohmann_json::nlohmann_json PkgConfig::UTF8PROC)
