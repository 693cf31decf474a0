#!/bin/sh
# Cross-builds px6.dll, its import library, the example and the tests for
# 32-bit Windows with mingw-w64, into build-win/ (or $1):
#   sh scripts/build-windows.sh [BUILD-DIR]
# First builds (or finds cached) the static codec libraries, see
# scripts/build-windows-deps.sh. Packages: scripts/install-deps.sh.
set -e
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${PX6_JOBS:-8}
deps=${PX6_WIN_DEPS_PREFIX:-${HOME:-/root}/.cache/px6/win32-deps}
PX6_JOBS=$jobs sh scripts/build-windows-deps.sh "$deps"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DPX6_WIN_DEPS_PREFIX="$deps" -DPX6_BUILD_BENCH=OFF -DPX6_WERROR=ON
cmake --build "$build" -j "$jobs"
echo "px6.dll: $build/bin/px6.dll (import library $build/libpx6.dll.a, exports $build/px6.def)"
