#!/usr/bin/env bash
# One run of levellinker on the benchmark zone under perf, with the samples
# split into the cutter sweeps (the carving of the stock grid), the height
# queries (stock grid and path base), the formatting of the toolpath lines
# and the rest (flattening, ordering, linking).
#   bench/levellinker_profile.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
profile_name=levellinker
# shellcheck source=bench/profile_frame.sh
source bench/profile_frame.sh
python3 bench/levellinker_zone.py > "$root/zone.json"
python3 tests/fixtures/llzone.py zone "$root" "$root/zone.json"
profile_program levellinker -F 2000
perf report -i "$root/perf.data" --no-children --sort symbol --stdio 2>/dev/null |
  awk '/%/ && $1 ~ /%$/ {
         share = $1 + 0; line = $0
         if (line ~ /geom::.*(sweep|rasteri|scan_|stamp|nudge|facing|set_raster|extrude|paint|raster_|sort_triangle|zbuf_grid|GeneralBatch|order_pair|Placement|index_beyond|first_beyond|tile_|box_at|cell_box|level_plane|polyline_segment|Painter)/) sweeps += share
         else if (line ~ /zbuf_max|toolz|collect|height_at|segcross|zcross|readpoly/) queries += share
         else if (line ~ /printf|_IO_|mpn_|hack_digit|strchrnul|fputs|fwrite|to_chars|CLineBuffer|put_coordinate|put_integer|ryu|d2fixed/) output += share
         else rest += share
       }
       END {
         printf "sweeps: %.1f %%\nheight queries: %.1f %%\ntoolpath output: %.1f %%\nrest: %.1f %%\n",
                sweeps, queries, output, rest
       }'
