#!/bin/sh
# The whole check, in the runs below:
#   1. a Release build with warnings as errors (PX6_WERROR) and every test;
#   2. an ASan+UBSan build and every test;
#   3. a TSan build and the tests labelled "threaded" (tests/CMakeLists.txt
#      says which those are and how a pooled operation's tests join them);
#   4. the fuzz smoke run: every libFuzzer harness for a few seconds
#      (scripts/run-fuzz.sh);
#   5. the example built from a staged install (scripts/test-install.sh);
#   6. the Windows build (px6.dll, scripts/build-windows.sh) and its tests
#      under Wine with the GDI comparison (scripts/test-windows.sh).
# Every run goes ahead even when an earlier one failed; the script ends with
# one summary line per run and fails when any run failed.
# PX6_JOBS sets the parallelism (default: all cores).
cd "$(dirname "$0")/.." || exit 1
jobs=${PX6_JOBS:-$(nproc)}
summary=$(mktemp)
trap 'rm -f "$summary" "$summary.rc" "$summary.log"' EXIT

# run NAME COMMAND...: runs the command, keeps its exit status and, for a
# ctest run, its closing "tests passed" line for the summary.
run() {
  name=$1
  shift
  echo "==== $name: $*"
  started=$(date +%s)
  { "$@"; echo $? >"$summary.rc"; } 2>&1 | tee "$summary.log"
  rc=$(cat "$summary.rc")
  line=$(grep -E 'tests passed|tests failed|harnesses' "$summary.log" | tail -n 1)
  [ -n "$line" ] || line="exit status $rc"
  printf '%-28s %-4s %4ss  %s\n' "$name" "$([ "$rc" -eq 0 ] && echo ok || echo FAIL)" \
    "$(($(date +%s) - started))" "$line" >>"$summary"
  return "$rc"
}

# build DIR CMAKE-ARGS...: configures and builds one tree.
build() {
  dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs"
}

failed=0
run "build (-Werror)" build build -DCMAKE_BUILD_TYPE=Release -DPX6_WERROR=ON &&
  run "tests" ctest --test-dir build --output-on-failure -j "$jobs" || failed=1

run "build ASan+UBSan" build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPX6_SANITIZE=address \
  -DPX6_BUILD_BENCH=OFF &&
  run "tests ASan+UBSan" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" || failed=1

run "build TSan" build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPX6_SANITIZE=thread \
  -DPX6_BUILD_BENCH=OFF &&
  run "threaded tests TSan" env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build-tsan -L threaded --output-on-failure -j "$jobs" || failed=1

run "fuzz smoke run" env PX6_JOBS="$jobs" sh scripts/run-fuzz.sh || failed=1

run "install and example" sh scripts/test-install.sh build || failed=1

run "build Windows" env PX6_JOBS="$jobs" sh scripts/build-windows.sh build-win &&
  run "tests Windows (Wine)" env PX6_JOBS="$jobs" sh scripts/test-windows.sh build-win build || failed=1

echo "==== summary"
cat "$summary"
exit "$failed"
