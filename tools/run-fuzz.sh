#!/usr/bin/env bash
# Builds every libFuzzer target (one per fuzz/*.cpp, named fuzz_<file>) with
# clang, address and undefined-behaviour sanitizers that stop at the first
# report, and runs each for a short bounded time. Each run starts from a
# fresh temporary corpus, seeded from fuzz/corpus/<target>/ when that exists
# (either fuzz/corpus/fuzz_<file>/ or fuzz/corpus/<file>/), so the seeds in
# the repository are never written to. Exits non-zero when any target fails
# to build or finds a fault; the crashing inputs are kept in
# build-fuzz/fuzz-artifacts/.
#
#   BRISEL_FUZZ_SECONDS  run time per target (default 20)
#   BRISEL_FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${BRISEL_FUZZ_SECONDS:-20}
build=${BRISEL_FUZZ_BUILD:-$here/build-fuzz}

shopt -s nullglob
sources=(fuzz/*.cpp)
if [ ${#sources[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in fuzz/"
  exit 0
fi
names=()
for src in "${sources[@]}"; do
  names+=("$(basename "$src" .cpp)")
done

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRISEL_FUZZ=ON -DBRISEL_TESTS=OFF -DBRISEL_BENCH=OFF
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
ninja -C "$build" "${targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/brisel-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for name in "${names[@]}"; do
  target=fuzz_$name
  corpus=$work/$target
  mkdir -p "$corpus"
  for seeds in "fuzz/corpus/$target" "fuzz/corpus/$name"; do
    if [ -d "$seeds" ]; then cp -R "$seeds/." "$corpus/"; fi
  done
  log=$work/$target.log
  echo "== $target (${seconds}s)"
  # The outer timeout only guards against a fuzzer that ignores its own limit.
  if timeout --kill-after=10 $((seconds + 120)) "$build/fuzz/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" >"$log" 2>&1; then
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$log" | tail -n 2 || true
  else
    echo "!! $target failed:"
    tail -n 60 "$log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "run-fuzz: failed: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
echo "run-fuzz: all ${#names[@]} targets ran clean"
