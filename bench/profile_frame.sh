# Shared frame of the profile scripts, sourced from the top of the tree with
# `build` and `profile_name` set: a fresh temporary directory for the zone
# (removed at exit, also when a step fails), the environment of a run, and
# one timed run followed by one run recorded under perf.
root=$(mktemp -d "${TMPDIR:-/tmp}/$profile_name-profile.XXXXXX")
trap 'rm -rf "$root"' EXIT
top=$(pwd)

run() {
  (cd "$root/work" &&
    env -i ZMTZONE="$root/zone" ZMTTMPDIR="$root/zone/tmp" ZMTUNITS=mm ZMTLANG=ang "$@" > /dev/null)
}

# profile_program PROGRAM PERF-RECORD-OPTIONS...: prints the time of one run,
# then records another in $root/perf.data.
profile_program() {
  local program="$top/$build/bin/$1"
  shift
  local start end
  start=$(date +%s.%N)
  run "$program"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "run time: %.2f s\n", b - a }'
  run perf record -q -o "$root/perf.data" "$@" "$program" 2>/dev/null
}
