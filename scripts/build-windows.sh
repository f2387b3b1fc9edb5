#!/usr/bin/env bash
# Builds the installer for 64-bit Windows on Debian: the libraries (scripts/windows-deps.sh,
# cached), then recomp-installer.exe with MinGW-w64, and its release archive
# recomp-installer-<version>-windows-x64.zip (scripts/package-windows.sh: the .exe, README.txt and
# NOTICES.txt; signed when SIGN_CERT and SIGN_KEY name PEM files, unsigned without them).
# Usage: scripts/build-windows.sh [cmake options...]
# The build folder is $WINDOWS_BUILD, by default build/windows-release; the release's .exe, its
# archive and its debug file are left in its folder release/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD:-$root/build/windows-release}

prefix=$(bash "$root/scripts/windows-deps.sh" | tail -1)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DINSTALLER_WINDOWS_DEPS="$prefix" -DBUILD_TESTING=OFF "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target recomp-installer
cmake --build "$build" --target release
ls "$build"/release/*
