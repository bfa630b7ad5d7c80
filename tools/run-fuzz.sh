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

# One fuzzer per two cores at a time: each is single-threaded, and the whole
# run has to fit CI's time with many targets.
parallel=${BRISEL_FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$parallel" -ge 1 ] || parallel=1

run_one() {
  local name=$1 target=fuzz_$1
  local corpus=$work/$target
  mkdir -p "$corpus"
  for seeds in "fuzz/corpus/$target" "fuzz/corpus/$name"; do
    if [ -d "$seeds" ]; then cp -R "$seeds/." "$corpus/"; fi
  done
  # The outer timeout only guards against a fuzzer that ignores its own limit.
  if timeout --kill-after=10 $((seconds + 120)) "$build/fuzz/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" >"$work/$target.log" 2>&1; then
    echo ok >"$work/$target.result"
  else
    echo failed >"$work/$target.result"
  fi
}

echo "== running ${#names[@]} fuzz targets for ${seconds}s each, $parallel at a time"
running=0
for name in "${names[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=()
for name in "${names[@]}"; do
  target=fuzz_$name
  if [ "$(cat "$work/$target.result" 2>/dev/null)" = ok ]; then
    echo "== $target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | tail -n 1)"
  else
    echo "!! $target failed:"
    tail -n 60 "$work/$target.log" 2>/dev/null || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "run-fuzz: failed: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
echo "run-fuzz: all ${#names[@]} targets ran clean"
