# The Windows build's tests, run under Wine (scripts/test-windows.sh).
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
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
windows_test(registry_windows_test SOURCES tests/game/registry_windows_test.cpp)
# The folder dialog's command, with the same stand-in for PowerShell.
windows_test(pick_folder_windows_test SOURCES tests/game/pick_folder_windows_test.cpp)
add_dependencies(pick_folder_windows_test fake_powershell)
windows_test(alert_windows_test SOURCES tests/app/alert_windows_test.cpp)
# The executable's resource: built into a test program that reads it back.
windows_test(resource_windows_test SOURCES tests/app/resource_windows_test.cpp ${CMAKE_SOURCE_DIR}/src/installer.rc)
