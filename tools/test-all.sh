#!/usr/bin/env bash
# Sets up and builds everything, then runs every test: the normal build, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a short bounded time. Any failure fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash tools/setup.sh
jobs=$(nproc)

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRISEL_SANITIZE=ON -DBRISEL_BENCH=OFF \
  -DBRISEL_WERROR="$werror"
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

if [ -f tools/run-fuzz.sh ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzz targets"
  bash tools/run-fuzz.sh
fi

echo "== all tests passed"
