#!/usr/bin/env bash
# Builds everything and runs every test. --sanitize does the same in a
# separate build directory with the address and undefined-behaviour sanitizers.
# The benchmarks under bench/ are built by the plain build and never run here.
set -euo pipefail
cd "$(dirname "$0")"
build=build
flags=(-DZMT_BENCH=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build-sanitize
  flags=(-DZMT_SANITIZE=ON)
fi
jobs=$(nproc)
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
