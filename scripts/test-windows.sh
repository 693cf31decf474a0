#!/bin/sh
# Runs the Windows build's tests (scripts/build-windows.sh) under 32-bit Wine
# through ctest, one test per process, in a fresh Wine prefix that is removed
# afterwards. Needs no display.
# With the Linux build's folder as second argument, the GDI cases are also
# compared between the stand-in and Wine's gdi32 (scripts/gdi-diff.sh).
#   sh scripts/test-windows.sh [BUILD-DIR [LINUX-BUILD-DIR]]
set -e
cd "$(dirname "$0")/.."
build=${1:-build-win}
linuxBuild=$2
jobs=${PX6_JOBS:-8}

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/px6-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko installers (they would ask through a window), no display.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

start=$(date +%s)
# Once per prefix; the wineserver then stays up for the whole run, so that
# each test starts quickly.
timeout 300 wineboot --init > /dev/null 2>&1
wineserver -p > /dev/null 2>&1 || true
# The prefix's background processes (services, explorer) start with the
# first program that needs them and inherit its output: started here with
# /dev/null, not with the pipe through which ctest reads a test list (it
# would wait for them to end, that is for the server to end).
timeout 120 wine cmd /c exit > /dev/null 2>&1 || true
echo "wine prefix ready in $(($(date +%s) - start)) s"

# A test whose Wine process dies is run again, up to three runs: on a heavily
# loaded machine Wine sometimes kills a test process at exit after the test
# has passed (seen on tests that only skip, and twice in a row once); ctest
# shows every run, and a real failure fails all three.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:3
# The example from an installed copy, with pkg-config and with find_package,
# run beside the installed px6.dll.
stage="$WINEPREFIX/px6-stage"
cmake --install "$build" --prefix "$stage" > /dev/null
i686-w64-mingw32-gcc-posix -o "$stage/bin/example-pkgconfig.exe" examples/example.c \
  $(PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig" pkg-config --cflags --libs px6)
cmake -S examples -B "$stage/build-example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" -Dpx6_DIR="$stage/lib/cmake/px6" > /dev/null
cmake --build "$stage/build-example" > /dev/null
cp "$stage/build-example/px6_example.exe" "$stage/bin/example-cmake.exe"
for example in example-pkgconfig example-cmake; do
  (cd "$stage/bin" && timeout 60 wine "./$example.exe" > "$stage/$example.out")
  grep -q '^library version: ' "$stage/$example.out"
done
echo "install: the example builds from the installed px6.dll with pkg-config and with find_package and runs"

if [ -n "$linuxBuild" ]; then
  sh scripts/gdi-diff.sh "$linuxBuild/tests/gdi_diff_cases" "$build/bin/gdi_diff_cases.exe"
fi
echo "windows tests: $(($(date +%s) - start)) s under wine"
