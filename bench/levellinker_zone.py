#!/usr/bin/env python3
"""Zone description of the whole-program benchmark of levellinker: a part of
200 x 200 mm, 50 levels 1 mm apart, 20 contours per level (four groups of five
concentric rings one lateral step apart), a flat end mill of radius 5 at a
lateral step of 4; levellinker derives its grid step (1 mm) from the tool.
Prints the JSON that tests/fixtures/llzone.py lays out.
"""
import json

CENTRES = [(50, 50), (150, 50), (50, 150), (150, 150)]
RADII = [22, 18, 14, 10, 6]


def main():
    contours = [{"circle": [cx, cy, r]} for cx, cy in CENTRES for r in RADII]
    desc = {
        "tool": 21,
        "params": {"2": 21, "3": 0, "4": 5, "7": 4, "18": 10, "19": 1, "20": 2, "42": 3,
                   "79": 0, "105": 2},
        "box": [0, 200, 0, 200, -50, 0],
        "per": [100, 100, 0],
        "levels": [{"z": -float(k), "g": 1, "contours": contours} for k in range(1, 51)],
    }
    print(json.dumps(desc))


if __name__ == "__main__":
    main()
