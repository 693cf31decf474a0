#!/bin/sh
# Installs a Linux build into a staging folder and builds the example from
# the installed files twice, with pkg-config and with find_package(px6), and
# runs both.
#   sh scripts/test-install.sh [BUILD-DIR]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
stage=$(mktemp -d "${TMPDIR:-/tmp}/px6-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" > /dev/null
test -L "$stage/usr/lib/libpx6.so.6" || { echo "no libpx6.so.6"; exit 1; }
export LD_LIBRARY_PATH="$stage/usr/lib"

PKG_CONFIG_PATH="$stage/usr/lib/pkgconfig"
export PKG_CONFIG_PATH
cc -o "$stage/example-pc" examples/example.c $(pkg-config --cflags --libs px6)
"$stage/example-pc" > "$stage/pc.out"

cmake -S examples -B "$stage/build-example" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" > /dev/null
cmake --build "$stage/build-example" > /dev/null
"$stage/build-example/px6_example" > "$stage/cmake.out"
# Same output but for the time stamps of the error list.
sed "s/([0-9:]*)//" "$stage/pc.out" > "$stage/pc.txt"
sed "s/([0-9:]*)//" "$stage/cmake.out" > "$stage/cmake.txt"
cmp "$stage/pc.txt" "$stage/cmake.txt"
echo "install: the example builds and runs from the installed copy with pkg-config and with find_package"
