#!/usr/bin/env bash
# Installs what is missing, builds the installer and starts it with the given flags.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DINSTALLER_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target recomp-installer
exec build/release/recomp-installer "$@"
