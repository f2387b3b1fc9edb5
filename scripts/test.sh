#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the same tests under
# AddressSanitizer+UBSan, the fuzzers for a short time each, the tests under ThreadSanitizer, and
# the Windows units under Wine; and builds the release configuration and checks its Linux
# package. Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
# Cheap, and a reason to stop before any build: no include reaches up the folders' order, and
# clang-format would change nothing.
bash scripts/check-order.sh
bash scripts/check-format.sh
jobs=$(nproc)
runner=()

# name, compiler flags, cmake options... Line tables (-g1) are enough for the stacks a failing
# test prints, and build in half the time of full debug information. Warnings are errors here.
run_suite() {
  local dir=build/$1 flags=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DINSTALLER_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && "${runner[@]}" ctest -j"$jobs" --output-on-failure --timeout 300 -LE fuzz)
}

run_suite test "-O2 -g1 -DNDEBUG"

# The repository stands alone: the tests that also check other projects' real files (label
# "peer") pass once more with PEER_DIR naming an empty folder, on this repository's fixtures.
empty=$(mktemp -d)
(cd build/test && PEER_DIR=$empty ctest -j"$jobs" --output-on-failure --timeout 300 -L peer)
rmdir "$empty"

# The release build a user makes, built only: at -O3 GCC warns about code it inlines.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DINSTALLER_WERROR=ON -DBUILD_TESTING=OFF \
  -DINSTALLER_BENCH=OFF >/dev/null
cmake --build build/release -j"$jobs"
# The Linux package made from it, its entry, metainfo and contents checked.
bash tests/package/deb_test.sh build/release

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite asan "-O1 -g1" -DINSTALLER_SANITIZE=address -DINSTALLER_BENCH=OFF -DINSTALLER_FUZZ=ON

# The fuzzers, built with the ASan suite: each runs on from its seeds for a fixed time (label
# "fuzz", INSTALLER_FUZZ_SECONDS), two at a time; an input that crashes one fails the command and
# is kept in build/asan/fuzz/runs/<fuzzer>/.
fuzz_start=$SECONDS
(cd build/asan && ctest -L fuzz -j2 --output-on-failure)
echo "fuzzers: $((SECONDS - fuzz_start)) s"

# TSan's shadow memory needs the address space laid out without the kernel's full randomisation.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
runner=(setarch "$(uname -m)" -R)
run_suite tsan "-O1 -g1" -DINSTALLER_SANITIZE=thread -DINSTALLER_BENCH=OFF
runner=()

bash scripts/test-windows.sh
