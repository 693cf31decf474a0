#!/bin/sh
# The fuzz smoke run: builds every libFuzzer harness (fuzz/*_fuzz.cpp) with
# clang in build-fuzz and runs each for a few seconds over a copy of its seed
# corpus fuzz/corpus/<name>/ (the fuzzer adds the inputs it finds to the
# copy; the committed corpus stays as it is). Fails when a harness does not
# build or finds a crash, a leak, a timeout or undefined behaviour; the
# input that did it is kept in build-fuzz/artifacts/.
#   PX6_FUZZ_SECONDS  time per harness (default 5)
#   PX6_JOBS          build parallelism (default: all cores)
#   scripts/run-fuzz.sh [name...]  only these harnesses (e.g. dib_fuzz)
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
jobs=${PX6_JOBS:-$(nproc)}
seconds=${PX6_FUZZ_SECONDS:-5}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPX6_BUILD_FUZZ=ON \
  -DPX6_BUILD_TESTS=OFF -DPX6_BUILD_BENCH=OFF || exit 1
cmake --build build-fuzz -j "$jobs" --target px6_fuzz || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/artifacts
names=$*
[ -n "$names" ] || names=$(for f in fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
total=0
failed=""
for name in $names; do
  total=$((total + 1))
  corpus=fuzz/corpus/${name%_fuzz}
  mkdir "$work/$name"
  if [ -d "$corpus" ]; then
    cp "$corpus"/* "$work/$name"/ 2>/dev/null
  else
    echo "warning: $name has no seed corpus ($corpus)"
  fi
  echo "---- $name: ${seconds}s over $(ls "$work/$name" | wc -l) seed inputs"
  if ! "$root/build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/artifacts/$name-" "$work/$name" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    failed="$failed $name"
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' "$work/$name.log"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: $total harnesses, failed:$failed"
  exit 1
fi
echo "fuzz: $total harnesses, none failed"
