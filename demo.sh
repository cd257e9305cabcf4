#!/usr/bin/env bash
# Runs levellinker on the example zone of examples/pocket (a pocket with a
# round island, four levels): builds the program when needed, lays the zone
# into a fresh temporary directory, runs it there and prints a summary of the
# toolpath it wrote.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build=${ZMT_BUILD:-build}
if [[ ! -x "$build/bin/levellinker" ]]; then
  echo "Building levellinker in $build ..."
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target levellinker >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/levellinker-demo.XXXXXX")
python3 tests/fixtures/llzone.py zone "$work" examples/pocket/zone.json

cd "$work/work"
env -i PATH="$PATH" HOME="${HOME:-/tmp}" \
  ZMTZONE="$work/zone" ZMTTMPDIR="$work/zone/tmp" ZMTUNITS=mm ZMTLANG=ang \
  "$root/$build/bin/levellinker"

toolpath="$work/zone/outil7.res"
echo
echo "Zone:     $work/zone"
echo "Toolpath: $toolpath"
python3 "$root/tests/fixtures/llzone.py" summary "$toolpath" | sed 's/^/  /'
