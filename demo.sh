#!/usr/bin/env bash
# Runs levellinker on the example zone of examples/pocket (a pocket with a
# round island, four levels): builds the program when needed, lays the zone
# into a fresh temporary directory, runs it there, prints a summary of the
# toolpath it wrote, replays the toolpath over the floor of every level and
# draws it as an SVG picture beside the toolpath. Ends with status 1 when a
# level leaves floor uncut that the cutter could reach.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build=${ZMT_BUILD:-build}
tool=tests/fixtures/toolpath.py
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
cd "$root"

toolpath="$work/zone/outil7.res"
picture="$work/zone/outil7.svg"
echo
echo "Zone:     $work/zone"
echo "Toolpath: $toolpath"
python3 "$tool" summary "$toolpath" | sed 's/^/  /'
python3 "$tool" svg "$toolpath" "$picture" --zone "$work/zone"
echo "Picture:  $picture"
echo "Floor left uncut where the cutter reaches (replay on a grid of 0.25 mm):"
status=0
python3 "$tool" floor "$toolpath" --zone "$work/zone" --levels "$work/zone/tmp/ugv.bin" |
  sed 's/^/  /' || status=$?
if [[ $status -ne 0 ]]; then
  echo "The toolpath leaves part of the pocket's floor uncut." >&2
fi
exit "$status"
