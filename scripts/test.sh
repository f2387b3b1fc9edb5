#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the same tests under
# AddressSanitizer+UBSan and under ThreadSanitizer, and the Windows units under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)

run_suite() {  # name, cmake options...
  local dir=build/$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest -j"$jobs" --output-on-failure --timeout 300)
}

run_suite test
# TSan's shadow memory needs the address space laid out without the kernel's full randomisation.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite asan -DINSTALLER_SANITIZE=address -DINSTALLER_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 setarch "$(uname -m)" -R \
  bash -c "$(declare -f run_suite); jobs=$jobs; run_suite tsan -DINSTALLER_SANITIZE=thread -DINSTALLER_BENCH=OFF"
bash scripts/test-windows.sh
