#!/usr/bin/env bash
# The fuzz targets of tests/fuzz, in their own build directory (build-fuzz,
# clang with -DZMT_FUZZ=ON), kept out of the builds of ./test.sh.
#
#   tests/fuzz/run.sh replay          every committed corpus, each input once
#   tests/fuzz/run.sh fuzz SECONDS    every target for SECONDS from its corpus
#   tests/fuzz/run.sh merge           adds the inputs of the last fuzz run that
#                                     reach new code to the committed corpora
#   tests/fuzz/run.sh coverage        line coverage by the corpora of the last
#                                     fuzz run (the committed ones without it)
#
# A crash, a hang (an input that runs more than 10 s), a sanitizer report or
# memory beyond 2 GB fails the run; the input is kept in
# build-fuzz/artifacts/<target>/. ZMT_FUZZ_TARGETS limits the targets (names
# without fuzz_), ZMT_FUZZ_JOBS the targets run at once (default 4).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${ZMT_FUZZ_BUILD:-build-fuzz}
corpus=tests/fuzz/corpus
jobs=${ZMT_FUZZ_JOBS:-4}
targets=(${ZMT_FUZZ_TARGETS:-recfile partbase pathbase levelstream sections tooltext messages axis
  drillpoints drillkernel airtrim flatmaker})
# Exits of the code under test are guarded (fuzzkit.h); the leaks of the
# frames such an exit skips are no finding, so leak checks are off.
options=(-timeout=10 -rss_limit_mb=2048 -detect_leaks=0 -close_fd_mask=1)
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1

build_targets() {
  local dir=$1
  shift
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DZMT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target fuzz_targets >/dev/null
}

# Runs "$@" for every target, $jobs at a time; fails when any run failed.
each_target() {
  local failed=0 running=0 pids=() names=()
  for t in "${targets[@]}"; do
    "$@" "$t" &
    pids+=($!)
    names+=("$t")
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait "${pids[0]}" || { failed=1; echo "*** fuzz_${names[0]} failed"; }
      pids=("${pids[@]:1}")
      names=("${names[@]:1}")
      running=$((running - 1))
    fi
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { failed=1; echo "*** fuzz_${names[$i]} failed"; }
  done
  return $failed
}

log_of() { echo "$build/logs/$1.log"; }

replay_one() {
  local t=$1
  "$build/bin/fuzz_$t" "${options[@]}" -runs=0 "$corpus/fuzz_$t" </dev/null >"$(log_of "$t")" 2>&1 ||
    { tail -n 40 "$(log_of "$t")"; return 1; }
  echo "fuzz_$t: $(grep -o 'INITED.*' "$(log_of "$t")" | head -n 1)"
}

# Fuzzes in rounds of at most a minute, each a fresh process on the corpus
# the rounds before grew: what the exits of the code under test leak is
# given back between rounds.
fuzz_one() {
  local seconds=$1 t=$2
  local work="$build/work/fuzz_$t" log runs=0 left=$1 round
  log=$(log_of "$t")
  mkdir -p "$work" "$build/artifacts/fuzz_$t"
  cp -n "$corpus/fuzz_$t"/* "$work"/ 2>/dev/null || true
  : >"$log"
  while [ "$left" -gt 0 ]; do
    round=$((left < 60 ? left : 60))
    "$build/bin/fuzz_$t" "${options[@]}" -max_total_time="$round" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/fuzz_$t/" "$work" </dev/null >>"$log" 2>&1 ||
      { tail -n 60 "$log"; return 1; }
    runs=$((runs + $(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')))
    left=$((left - round))
  done
  echo "fuzz_$t: $runs inputs in ${seconds}s; $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1 | grep -o 'cov: .*corp: [^ ]*')"
}

merge_one() {
  local t=$1
  "$build/bin/fuzz_$t" "${options[@]}" -merge=1 "$corpus/fuzz_$t" "$build/work/fuzz_$t" \
    </dev/null >"$(log_of "$t")" 2>&1 || { tail -n 40 "$(log_of "$t")"; return 1; }
  echo "fuzz_$t: $(ls "$corpus/fuzz_$t" | wc -l) inputs"
}

command=${1:-replay}
mkdir -p "$build/logs"
case "$command" in
  replay)
    build_targets "$build"
    each_target replay_one
    ;;
  fuzz)
    seconds=${2:-30}
    build_targets "$build"
    each_target fuzz_one "$seconds"
    ;;
  merge)
    each_target merge_one
    ;;
  coverage)
    cov="$build-coverage"
    build_targets "$cov" -DZMT_FUZZ_COVERAGE=ON
    rm -rf "$cov/profiles"
    mkdir -p "$cov/profiles"
    for t in "${targets[@]}"; do
      inputs="$corpus/fuzz_$t"
      [ -d "$build/work/fuzz_$t" ] && inputs="$build/work/fuzz_$t"
      LLVM_PROFILE_FILE="$root/$cov/profiles/$t.profraw" \
        "$cov/bin/fuzz_$t" "${options[@]}" -runs=0 "$inputs" </dev/null >/dev/null 2>&1
    done
    llvm-profdata merge -sparse "$cov"/profiles/*.profraw -o "$cov/all.profdata"
    objects=()
    for t in "${targets[@]}"; do objects+=(-object "$cov/bin/fuzz_$t"); done
    llvm-cov report "${objects[@]:1}" -instr-profile="$cov/all.profdata" \
      -ignore-filename-regex='tests/|/usr/'
    ;;
  *)
    sed -n 2,18p "$0"
    exit 2
    ;;
esac
