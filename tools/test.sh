#!/usr/bin/env bash
# Sets everything up, builds both targets and runs every test: the native
# suite, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets for a bounded time, and the Windows suite under Wine.
# Usage: tools/test.sh [--no-setup] [--quick]   (--quick: native suite only)
set -eu
cd "$(dirname "$0")/.."
setup=1 quick=0
for a in "$@"; do
  case $a in
    --no-setup) setup=0 ;;
    --quick) quick=1 ;;
    *) echo "unknown option $a"; exit 2 ;;
  esac
done
[ $setup = 1 ] && bash tools/setup.sh
jobs=$(nproc)
werror=-DTABMEND_WERROR=ON

step() { printf '\n=== %s\n' "$*"; }

step "native build and tests"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $werror >/dev/null
ninja -C build/native
ctest --test-dir build/native --output-on-failure -j "$jobs"
[ $quick = 1 ] && exit 0

step "native tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABMEND_SANITIZE=ON $werror >/dev/null
ninja -C build/sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE bench

if [ -n "$(ls fuzz/*/CMakeLists.txt 2>/dev/null)" ]; then
  step "fuzz targets (bounded time)"
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABMEND_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  ninja -C build/fuzz fuzzers
  bash tools/run_fuzzers.sh build/fuzz "${TABMEND_FUZZ_SECONDS:-30}"
fi

step "Windows build and tests under Wine"
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DTABMEND_NATIVE_BUILD="$PWD/build/native" \
  -DCMAKE_BUILD_TYPE=Release $werror >/dev/null
ninja -C build/windows
ctest --test-dir build/windows --output-on-failure -j "$jobs"
