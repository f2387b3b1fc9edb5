# The Linux package: install rules for the program, its desktop entry, icons, AppStream metainfo
# and copyright file under the prefix, and CPack's DEB generator over them:
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release
#   (cd build/release && cpack -G DEB)
# The same install rules are what a Flatpak manifest's cmake build would run.
include(GNUInstallDirs)

# What the entry and the metainfo say, from the manifest compiled in: its title, and the code
# host's owner and project (the application's id and home page).
file(READ "${INSTALLER_MANIFEST}" _manifest)
string(JSON PACKAGE_TITLE ERROR_VARIABLE _no_title GET "${_manifest}" title)
string(JSON _repo ERROR_VARIABLE _no_repo GET "${_manifest}" repo)
if(_no_title OR PACKAGE_TITLE STREQUAL "")
  set(PACKAGE_TITLE "Recomp")
endif()
if(_no_repo OR NOT _repo MATCHES "^([A-Za-z0-9_.-]+)/([A-Za-z0-9_.-]+)$")
  set(_repo "quorvane/recomp")
endif()
string(REGEX REPLACE "/.*" "" PACKAGE_OWNER "${_repo}")
string(REGEX REPLACE ".*/" "" _project "${_repo}")
# An AppStream id is reverse-DNS; its parts take letters, digits and underscores.
string(TOLOWER "${PACKAGE_OWNER}" _owner_id)
string(REGEX REPLACE "[^A-Za-z0-9_]" "_" _owner_id "${_owner_id}")
string(REGEX REPLACE "[^A-Za-z0-9_]" "_" _project_id "${_project}")
set(PACKAGE_APP_ID "io.github.${_owner_id}.${_project_id}")
set(PACKAGE_HOMEPAGE "${INSTALLER_WEB}${_repo}")
# The release's date is its commit's, so that a package built again is the same.
set(PACKAGE_DATE "")
if(GIT_FOUND AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE PACKAGE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT PACKAGE_DATE MATCHES "^[0-9]+-[0-9]+-[0-9]+$")
  string(TIMESTAMP PACKAGE_DATE "%Y-%m-%d" UTC)
endif()

set(_data ${CMAKE_BINARY_DIR}/data)
configure_file(data/installer.desktop.in ${_data}/${PACKAGE_APP_ID}.desktop @ONLY)
configure_file(data/installer.metainfo.xml.in ${_data}/${PACKAGE_APP_ID}.metainfo.xml @ONLY)

# The PNG sizes of the icon, rendered from the SVG.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ICON_SIZES 16 24 32 48 64 128 256 512)
set(_pngs "")
foreach(size ${ICON_SIZES})
  set(png ${_data}/icons/${size}/${PACKAGE_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_data}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/data/icon.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/data/icon.svg VERBATIM)
  list(APPEND _pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${_pngs})

install(TARGETS recomp-installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_data}/${PACKAGE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_data}/${PACKAGE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${PACKAGE_APP_ID}.svg)
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/recomp-installer)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME recomp-installer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${PACKAGE_OWNER}")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_OWNER} <${PACKAGE_HOMEPAGE}/issues>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer that builds the native port of ${PACKAGE_TITLE}")
set(CPACK_PACKAGE_DESCRIPTION
  "It turns your own copy of ${PACKAGE_TITLE} into a native build of the statically recompiled game: it finds the game, downloads the port's sources, runs their setup and makes shortcuts for the result. Nothing of the game is downloaded or shared.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PACKAGE_HOMEPAGE}")
# The libraries' packages, from what the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What it starts: the folder dialog and the opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog, xdg-utils, xdg-user-dirs")
include(CPack)
