# The Windows build, cross-compiled with MinGW-w64 (cmake/mingw-w64.cmake): settings and the
# libraries, static, from the prefix scripts/windows-deps.sh builds (INSTALLER_WINDOWS_DEPS).
enable_language(RC)

# CreatePseudoConsole is declared only for Windows 10 1809 (NTDDI 0x0A000006) and later.
add_compile_definitions(_WIN32_WINNT=0x0A00 NTDDI_VERSION=0x0A000006 WIN32_LEAN_AND_MEAN NOMINMAX
  UNICODE _UNICODE)
# Without -static every program needs libwinpthread-1.dll and libstdc++ beside it.
add_link_options(-static)
# The same commit builds the same .exe: no build folder in its strings, no link time in its
# header; nothing exported (the static libraries mark their functions for a DLL of their own).
# Subsystem 10.0: the program calls functions that Windows 10 brought (pseudo consoles).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
add_link_options(-Wl,--no-insert-timestamp -Wl,--exclude-all-symbols
  -Wl,--major-subsystem-version,10 -Wl,--minor-subsystem-version,0
  -Wl,--major-os-version,10 -Wl,--minor-os-version,0)
# A program exports nothing, so it needs no import library beside it (CMake's rule asks for one).
string(REPLACE " -Wl,--out-implib,<TARGET_IMPLIB>" "" CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")
string(REPLACE " -Wl,--out-implib,<TARGET_IMPLIB>" "" CMAKE_C_LINK_EXECUTABLE "${CMAKE_C_LINK_EXECUTABLE}")

set(INSTALLER_WINDOWS_DEPS "" CACHE PATH
  "the prefix of the Windows libraries: the last line of scripts/windows-deps.sh")
if(NOT EXISTS "${INSTALLER_WINDOWS_DEPS}/lib/pkgconfig")
  message(FATAL_ERROR "set INSTALLER_WINDOWS_DEPS to the prefix that scripts/windows-deps.sh prints")
endif()
add_compile_options(-ffile-prefix-map=${INSTALLER_WINDOWS_DEPS}/=windows-deps/)

# pkg-config reads the prefix alone, and its static flags: the private libraries of each library
# are linked too.
set(ENV{PKG_CONFIG_LIBDIR} "${INSTALLER_WINDOWS_DEPS}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
find_package(PkgConfig REQUIRED)
# pkg-config's answers are cached: a new prefix (the libraries rebuilt) must be asked again, or the
# build goes on linking the old one.
set(_modules SDL2:sdl2 CAIRO:cairo FREETYPE:freetype2 HARFBUZZ:harfbuzz CURL:libcurl ZIP:libzip
  RE2:re2 UTF8PROC:libutf8proc)
if(NOT INSTALLER_WINDOWS_DEPS STREQUAL _INSTALLER_WINDOWS_DEPS_ASKED)
  foreach(_dep ${_modules})
    string(REGEX REPLACE ":.*" "" _name "${_dep}")
    unset(__pkg_config_checked__${_name} CACHE)
  endforeach()
  set(_INSTALLER_WINDOWS_DEPS_ASKED "${INSTALLER_WINDOWS_DEPS}" CACHE INTERNAL "the prefix pkg-config was asked about")
endif()
# The program has its own main, so SDL's (SDL2main, main renamed SDL_main) stays out; so does
# -mwindows: only the installer executables are window programs, tests keep their console.
set(_not_ours -Dmain=SDL_main -lSDL2main -lmingw32 -mwindows)
foreach(_dep ${_modules})
  string(REPLACE ":" ";" _dep "${_dep}")
  list(GET _dep 0 _name)
  list(GET _dep 1 _module)
  pkg_check_modules(_${_name} REQUIRED QUIET ${_module})
  set(_cflags ${_${_name}_STATIC_CFLAGS_OTHER})
  set(_libs ${_${_name}_STATIC_LDFLAGS})
  list(REMOVE_ITEM _cflags ${_not_ours})
  list(REMOVE_ITEM _libs ${_not_ours})
  add_library(PkgConfig::${_name} INTERFACE IMPORTED)
  set_target_properties(PkgConfig::${_name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_${_name}_STATIC_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${_cflags}"
    INTERFACE_LINK_LIBRARIES "${_libs}")
endforeach()
target_compile_definitions(PkgConfig::SDL2 INTERFACE SDL_MAIN_HANDLED)
target_compile_definitions(PkgConfig::CAIRO INTERFACE CAIRO_WIN32_STATIC_BUILD)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${INSTALLER_WINDOWS_DEPS}/include")
