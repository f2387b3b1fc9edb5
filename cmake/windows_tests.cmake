# The Windows build's tests, run under Wine (scripts/test-windows.sh).
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

set(WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "the Wine prefix the tests run in")
set(_wine_env "WINEPREFIX=${WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
# With a display, a message box would wait for a click.
set(_wine_env_mod "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")

# One Wine server for the whole run, started before the first test and ended after the last:
# otherwise every test pays for starting it.
# The server and the services wineboot starts outlive this step: they must not hold its output
# open, or ctest waits for them.
add_test(NAME wine_start COMMAND sh -c "mkdir -p \"$WINEPREFIX\" && \
  (wineserver -p || true) </dev/null >/dev/null 2>&1 && \
  wine wineboot -i </dev/null >/dev/null 2>&1")
add_test(NAME wine_stop COMMAND sh -c "wineserver -k || true")
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${_wine_env}")
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${_wine_env}")

function(windows_test name)
  cmake_parse_arguments(T "TTY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE installer GTest::gtest_main ${T_LIBS})
  if(T_TTY)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/cmake/wine-run.sh;--tty")
  endif()
  list(FILTER T_SOURCES INCLUDE REGEX "\\.cpp$")
  gtest_add_tests(TARGET ${name} SOURCES ${T_SOURCES} TEST_LIST _tests)
  set_tests_properties(${_tests} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 60
    ENVIRONMENT "${_wine_env}" ENVIRONMENT_MODIFICATION "${_wine_env_mod}")
endfunction()

# The programs the runner's tests start.
add_executable(term_child tests/term/term_child_windows.cpp)
target_link_libraries(term_child PRIVATE shell32)

windows_test(term_windows_test TTY SOURCES tests/term/term_windows_test.cpp LIBS shell32)
add_dependencies(term_windows_test term_child)
# Playing and shortcuts: launchers with the names cmd would misread, and the shortcut script's
# command and environment, with a stand-in for PowerShell.
add_executable(fake_powershell tests/play/fake_powershell_windows.cpp)
target_link_libraries(fake_powershell PRIVATE shell32)
windows_test(play_windows_test SOURCES tests/play/play_windows_test.cpp)
add_dependencies(play_windows_test fake_powershell)
windows_test(env_test SOURCES tests/base/env_test.cpp)
windows_test(files_test SOURCES tests/base/files_test.cpp)
windows_test(time_test SOURCES tests/base/time_test.cpp)
windows_test(folder_lock_test SOURCES tests/base/folder_lock_test.cpp)
windows_test(registry_windows_test SOURCES tests/game/registry_windows_test.cpp)
# Unpacking through the Win32 half of the folder walk.
windows_test(unzip_windows_test SOURCES tests/sources/unzip_windows_test.cpp tests/support/hand_zip.cpp
  LIBS PkgConfig::ZIP)
# The folder dialog's command, with the same stand-in for PowerShell.
windows_test(pick_folder_windows_test SOURCES tests/game/pick_folder_windows_test.cpp)
add_dependencies(pick_folder_windows_test fake_powershell)
windows_test(alert_windows_test SOURCES tests/app/alert_windows_test.cpp)
# A crash on purpose in a child program.
add_executable(crash_child tests/app/crash_child_windows.cpp)
target_link_libraries(crash_child PRIVATE installer)
windows_test(crash_windows_test SOURCES tests/app/crash_windows_test.cpp LIBS GTest::gmock)
add_dependencies(crash_windows_test crash_child)
set_tests_properties(Crash.AccessViolationWritesADumpBesideTheLog PROPERTIES RESOURCE_LOCK appdata)
# The executable's resource: built into a test program that reads it back.
windows_test(resource_windows_test SOURCES tests/app/resource_windows_test.cpp ${INSTALLER_RC})
target_link_libraries(resource_windows_test PRIVATE version)
target_compile_definitions(resource_windows_test PRIVATE INSTALLER_VERSION="${INSTALLER_VERSION}"
  INSTALLER_VERSION_NUMBERS=${INSTALLER_VERSION_NUMBERS})
# The release zip, packed from the installer as the release target packs it.
add_test(NAME release_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/release_test.sh $<TARGET_FILE:recomp-installer>
  ${INSTALLER_VERSION} ${INSTALLER_NOTICES} ${INSTALLER_README} ${CMAKE_SOURCE_DIR}/scripts/package-windows.sh
  ${CMAKE_BINARY_DIR})
set_tests_properties(release_e2e PROPERTIES TIMEOUT 120)

# The shared units' tests, compiled for Windows: one test per program, as Wine takes about a
# second to start one. Linux only, and why:
#   fetch_test, release_test, host_test, build_test, unzip_test, choose_test, fake_host_test: the
#     fake code host in the test is cpp-httplib with OpenSSL (wine_tls_e2e and wine_build_e2e
#     reach the native one instead);
#   app_test, fatal_test, shots_test, redraw_test: they place the configuration and temporary
#     folders and the time zone through HOME, XDG_CONFIG_HOME, TMPDIR and TZ (the shell's folder
#     and the C library on Windows; wine_build_e2e checks the state and log under AppData);
#   detect_test: symbolic links, which Wine does not make;
#   pick_folder_test, screens_start_test: stand-in zenity scripts (pick_folder_windows_test
#     runs the PowerShell command);
#   term_posix_test: fork and pty (term_windows_test); play_test, shortcuts_test: POSIX
#     launchers and desktop entries (play_windows_test); gfx_test: X11 resources; the e2e
#     drivers: xdotool.
set(shared_unit_tests base/utf8_test app/state_test app/flags_test ui/frame_test
  game/manifest_test game/glob_test run/output_test term/term_test gfx/kit_test ui/draw_test
  ui/screens_build_test ui/taskbar_test gfx/damage_test sources/part_writer_test)
set(PEER_DIR "${CMAKE_SOURCE_DIR}/../shared/peer" CACHE PATH "the shared sample files of real tools")
foreach(t ${shared_unit_tests})
  get_filename_component(name ${t} NAME)
  add_executable(${name} tests/${t}.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE installer test_game_files GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE PEER_DIR="${PEER_DIR}" TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  # They note to the one application log, in the prefix's AppData, and read it back.
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 RESOURCE_LOCK appdata
    ENVIRONMENT "${_wine_env}" ENVIRONMENT_MODIFICATION "${_wine_env_mod}")
endforeach()

# The real executables under Wine, beside programs of a native build of this source (the fake
# code host, the Linux installer, the picture probe): INSTALLER_NATIVE_BUILD names its folder.
# Those with a window run in a Wine prefix of their own, whose desktop has their X server.
set(INSTALLER_NATIVE_BUILD "" CACHE PATH "a native build of this source, for the end-to-end tests under Wine")
if(NOT INSTALLER_NATIVE_BUILD)
  return()
endif()
set(_native ${INSTALLER_NATIVE_BUILD})
set(_e2e ${CMAKE_SOURCE_DIR}/tests/e2e)
add_test(NAME wine_shots_e2e COMMAND ${_e2e}/with_xvfb.sh ${_e2e}/wine_shots_test.sh
  $<TARGET_FILE:recomp-installer> ${_native}/recomp-installer ${_native}/tests/probe)
add_test(NAME wine_build_e2e COMMAND ${_e2e}/with_xvfb.sh ${_e2e}/wine_build_test.sh
  $<TARGET_FILE:test-installer> ${_native}/tests/fake_host_main ${INSTALLER_COMMIT}
  ${CMAKE_SOURCE_DIR}/tests/fixtures/test-verge-setup.cmd $<TARGET_FILE:fake_powershell>)
add_executable(tls_windows_test tests/sources/tls_windows_test.cpp)
target_link_libraries(tls_windows_test PRIVATE installer GTest::gtest_main)
add_test(NAME wine_tls_e2e COMMAND ${_e2e}/wine_tls_test.sh $<TARGET_FILE:tls_windows_test>
  ${_native}/tests/fake_host_main)
# The shell's folder dialog, opened and closed with keys.
add_executable(folder_dialog_probe tests/game/folder_dialog_probe_windows.cpp)
target_link_libraries(folder_dialog_probe PRIVATE installer)
add_test(NAME wine_folder_dialog_e2e COMMAND ${_e2e}/with_xvfb.sh ${_e2e}/wine_folder_dialog_test.sh
  $<TARGET_FILE:folder_dialog_probe>)
# The clipboard through the window, both ways with another program.
add_executable(clipboard_windows_test tests/gfx/clipboard_windows_test.cpp)
target_link_libraries(clipboard_windows_test PRIVATE installer GTest::gtest_main)
add_test(NAME wine_clipboard_e2e COMMAND ${_e2e}/with_xvfb.sh ${_e2e}/wine_window_run.sh
  $<TARGET_FILE:clipboard_windows_test>)
set_tests_properties(wine_shots_e2e wine_build_e2e wine_tls_e2e wine_folder_dialog_e2e wine_clipboard_e2e PROPERTIES
  FIXTURES_REQUIRED wine
  TIMEOUT 300 ENVIRONMENT "${_wine_env}")
