#!/usr/bin/env bash
# One run of airtrim on the benchmark zone under perf with call graphs, the
# time split by where it is spent: the escape probes around the last kept
# point, the other stock queries (the air and approach heights under the
# profiles, the collision disc and the link heights), the cuts of the stock,
# the toolpath output, and the rest (reading, resampling, the point table).
#   bench/airtrim_profile.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
profile_name=airtrim
# shellcheck source=bench/profile_frame.sh
source bench/profile_frame.sh
# shellcheck disable=SC2046
python3 tests/fixtures/atzone.py roughing "$root/zone.json" $(cat bench/airtrim_zone.args)
python3 tests/fixtures/atzone.py zone "$root" "$root/zone.json"
profile_program airtrim -F 1000 --call-graph dwarf
# Inclusive shares of the routines that split the run.
perf report -i "$root/perf.data" --children --sort symbol --stdio 2>/dev/null |
  awk 'function keep(name) { if (share > part[name]) part[name] = share }
       /%/ && $1 ~ /%$/ {
         share = $1 + 0; line = $0
         if (line ~ /Trimmer::escape_direction/) keep("escape")
         else if (line ~ /Trimmer::handle_point/) keep("handle")
         else if (line ~ /air::zbuf_cut/) keep("cut")
         else if (line ~ /data::ecores/) keep("output")
         else if (line ~ /run_airtrim/) keep("total")
       }
       END {
         printf "escape probes: %.1f %%\nother queries: %.1f %%\ncuts: %.1f %%\ntoolpath output: %.1f %%\nrest: %.1f %%\n",
                part["escape"], part["handle"] - part["escape"] - part["cut"] - part["output"], part["cut"],
                part["output"], part["total"] - part["handle"]
       }'
