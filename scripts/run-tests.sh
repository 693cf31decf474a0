#!/bin/sh
# Builds and runs the whole test suite twice: a normal Release build, then
# an ASan+UBSan build; then the Windows build (px6.dll) and its tests under Wine.
set -e
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPX6_SANITIZE=address -DPX6_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
sh scripts/test-install.sh build
sh scripts/build-windows.sh build-win
sh scripts/test-windows.sh build-win build
