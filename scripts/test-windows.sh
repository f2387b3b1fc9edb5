#!/usr/bin/env bash
# Builds the Windows installer and its tests with MinGW-w64 and runs them under Wine, in a Wine
# prefix of their own that is removed afterwards.
# Usage: scripts/test-windows.sh [ctest arguments...]
# The build folder is $WINDOWS_BUILD, by default build/windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD:-$root/build/windows}
jobs=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/recomp-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# A message box under a display would wait for a click.
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
  # Later runs of ctest by hand go back to the build folder's own prefix.
  [ -f "$build/CMakeCache.txt" ] && cmake -S "$root" -B "$build" -UWINE_PREFIX >/dev/null 2>&1
  true
}
trap cleanup EXIT

# The end-to-end tests under Wine use programs of a native build of the same source.
native=${NATIVE_BUILD:-$root/build/test}
[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DINSTALLER_WERROR=ON >/dev/null
cmake --build "$native" -j"$jobs" --target recomp-installer fake_host_main probe

# The libraries: built once per machine (minutes), then taken from the cache.
prefix=$(bash "$root/scripts/windows-deps.sh" | tail -1)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "${launcher[@]}" \
  -DINSTALLER_WERROR=ON -DINSTALLER_WINDOWS_DEPS="$prefix" -DINSTALLER_NATIVE_BUILD="$native" -DWINE_PREFIX="$WINEPREFIX" >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
