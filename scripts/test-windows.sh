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
echo "wine prefix ready in $(($(date +%s) - start)) s"

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120
if [ -n "$linuxBuild" ]; then
  sh scripts/gdi-diff.sh "$linuxBuild/tests/gdi_diff_cases" "$build/bin/gdi_diff_cases.exe"
fi
echo "windows tests: $(($(date +%s) - start)) s under wine"
