#!/bin/sh
# Builds the library in Release and runs the example program.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
./build/px6_example
