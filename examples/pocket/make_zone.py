#!/usr/bin/env python3
"""Writes zone.json: a rectangular pocket with a round island, cut in four
z-levels by a flat end mill of radius 3 at a lateral step of 5.

Each level holds the tool-centre contours of the pocket: rectangles stepping
in from the pocket wall (3 from the wall, then 5 apart) and rings stepping
out from the island (3 from it, then 5 apart), as a level-slicing program
outside the system would hand them to levellinker. The rectangles stop where
they would come nearer the island than one step.

  python3 make_zone.py > zone.json
"""
import json
import math

WALL = (0.0, 120.0, 0.0, 100.0)     # pocket wall x0, x1, y0, y1
ISLAND = (60.0, 50.0, 10.0)         # island centre and radius
RINGS = 3                           # rings around the island
RADIUS, STEP = 3.0, 5.0
LEVELS = [-2.0, -4.0, -6.0, -8.0]


def pocket_contours():
    x0, x1, y0, y1 = WALL
    cx, cy, r = ISLAND
    radii = [r + RADIUS + k * STEP for k in range(RINGS)]
    contours = []
    inset = RADIUS
    # Rectangles while their nearest side keeps a step from the outer ring.
    while min(cx - (x0 + inset), (x1 - inset) - cx, cy - (y0 + inset), (y1 - inset) - cy) \
            - radii[-1] >= STEP:
        contours.append({"rect": [x0 + inset, y0 + inset, x1 - inset, y1 - inset]})
        inset += STEP
    # The island rings from the outside in, each one step inside the last.
    return contours + [{"circle": [cx, cy, ring]} for ring in reversed(radii)]


def main():
    desc = {
        "tool": 7,
        "params": {"2": 7, "3": 0, "4": RADIUS, "7": STEP, "18": 10, "19": 2, "20": 2,
                   "42": 3, "79": 0, "105": 1},
        "box": [0, 120, 0, 100, -10, 0],
        "window": [0, 120, 0, 100],
        "levels": [{"z": z, "g": 1, "contours": pocket_contours()} for z in LEVELS],
    }
    print(json.dumps(desc, indent=1))


if __name__ == "__main__":
    main()
