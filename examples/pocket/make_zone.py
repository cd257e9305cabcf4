#!/usr/bin/env python3
"""Writes zone.json: a rectangular pocket with a round island, cut in four
z-levels by a flat end mill of radius 3 at a lateral step of 3.

Each level holds the tool-centre contours of the pocket as a level-slicing
program outside the system would hand them to levellinker: the boundaries of
the region that the tool centre may reach, offset from the pocket's wall and
island by the tool radius and then by one lateral step after the other. While
an offset rectangle and its offset island ring stay apart they are two
contours; once they meet, the region splits and each piece is one contour of
rectangle sides and island arcs. A step no longer than the tool radius leaves
no floor uncut between two offsets, nor beyond the last one.

The description also carries the pocket's outline ("outline": the wall and
the island as closed polylines), which llzone.py stores as display polylines
of the part, so that the replay and the drawing of the toolpath find them.

  python3 make_zone.py > zone.json
"""
import json
import math

WALL = (0.0, 120.0, 0.0, 100.0)     # pocket wall x0, x1, y0, y1
ISLAND = (60.0, 50.0, 10.0)         # island centre and radius
RADIUS, STEP = 3.0, 3.0
LEVELS = [-2.0, -4.0, -6.0, -8.0]
TOP = 0.0                           # top of the part
ARC_PIECE = math.pi / 4             # largest arc of one cubic segment
OUTLINE_SIDES = 180                 # sides of the island's outline polygon
NEAR = 1e-9


def rect_corners(d):
    """The wall rectangle offset inwards by d, counter-clockwise."""
    x0, x1, y0, y1 = WALL
    return [(x0 + d, y0 + d), (x1 - d, y0 + d), (x1 - d, y1 - d), (x0 + d, y1 - d)]


def in_disc(p, r):
    cx, cy, _ = ISLAND
    return math.hypot(p[0] - cx, p[1] - cy) < r


def circle_crossings(a, b, r):
    """Parameters t in (0, 1) where the side a-b crosses the island circle."""
    cx, cy, _ = ISLAND
    dx, dy = b[0] - a[0], b[1] - a[1]
    fx, fy = a[0] - cx, a[1] - cy
    qa, qb, qc = dx * dx + dy * dy, 2 * (fx * dx + fy * dy), fx * fx + fy * fy - r * r
    disc = qb * qb - 4 * qa * qc
    if disc <= 0:
        return []
    root = math.sqrt(disc)
    return sorted(t for t in ((-qb - root) / (2 * qa), (-qb + root) / (2 * qa)) if NEAR < t < 1 - NEAR)


def angle_of(p):
    cx, cy, _ = ISLAND
    return math.atan2(p[1] - cy, p[0] - cx)


def arc_curves(r, start, end, start_point=None, end_point=None):
    """Cubic segments of the island circle from angle start clockwise to end;
    a whole circle when they agree and no end point is given."""
    cx, cy, _ = ISLAND
    sweep = (start - end) % (2 * math.pi) or 2 * math.pi
    pieces = max(1, math.ceil(sweep / ARC_PIECE - NEAR))
    step = -sweep / pieces
    k = 4.0 / 3.0 * math.tan(step / 4) * r
    curves = []
    for i in range(pieces):
        a0, a1 = start + i * step, start + (i + 1) * step
        p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
        p3 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
        p1 = (p0[0] - k * math.sin(a0), p0[1] + k * math.cos(a0))
        p2 = (p3[0] + k * math.sin(a1), p3[1] - k * math.cos(a1))
        curves.append([list(p0), list(p1), list(p2), list(p3)])
    # The ends exactly where the contour's neighbours meet them.
    curves[-1][-1] = list(curves[0][0]) if end_point is None else list(end_point)
    if start_point is not None:
        curves[0][0] = list(start_point)
    return curves


def region_contours(d):
    """Boundaries of the wall rectangle offset by d less the island disc
    offset by d, the region on the left of each: the rectangle runs
    counter-clockwise, the island arcs clockwise."""
    corners = rect_corners(d)
    r = ISLAND[2] + d
    # The rectangle's boundary as points in order, crossings marked.
    points = []
    for i, a in enumerate(corners):
        b = corners[(i + 1) % 4]
        points.append((a, False))
        for t in circle_crossings(a, b, r):
            points.append(((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])), True))
    crossings = [i for i, (_, crossing) in enumerate(points) if crossing]
    if not crossings and all(in_disc(c, r) for c in corners):
        return []
    if not crossings:
        contours = [[[list(corners[i]), list(corners[(i + 1) % 4])] for i in range(4)]]
        x0, y0 = corners[0]
        x1, y1 = corners[2]
        cx, cy, _ = ISLAND
        if x0 + r < cx < x1 - r and y0 + r < cy < y1 - r:
            contours.append(arc_curves(r, 0.0, 0.0))
        return contours
    n = len(points)

    def leaves_disc(i):
        """The boundary after point i runs outside the disc."""
        a, b = points[i][0], points[(i + 1) % n][0]
        return not in_disc(((a[0] + b[0]) / 2, (a[1] + b[1]) / 2), r)

    exits = [i for i in crossings if leaves_disc(i)]
    contours, used = [], set()
    for start in exits:
        if start in used:
            continue
        curves, i = [], start
        while True:
            used.add(i)
            # Along the rectangle to the crossing where it enters the disc.
            j = (i + 1) % n
            curves.append([list(points[i][0]), list(points[j][0])])
            while not points[j][1]:
                k = (j + 1) % n
                curves.append([list(points[j][0]), list(points[k][0])])
                j = k
            # Around the disc clockwise to the next crossing, where the
            # rectangle's boundary leaves it again.
            here = angle_of(points[j][0])
            i = min(exits, key=lambda e: (here - angle_of(points[e][0])) % (2 * math.pi) or 7.0)
            curves += arc_curves(r, here, angle_of(points[i][0]), points[j][0], points[i][0])
            if i == start:
                break
        contours.append(curves)
    return contours


def pocket_contours():
    contours, d = [], RADIUS
    while d < min(WALL[1] - WALL[0], WALL[3] - WALL[2]) / 2:
        level = region_contours(d)
        if not level:
            break
        contours += [{"curves": curves} for curves in level]
        d += STEP
    return contours


def outline():
    x0, x1, y0, y1 = WALL
    cx, cy, r = ISLAND
    wall = [[x0, y0], [x1, y0], [x1, y1], [x0, y1], [x0, y0]]
    island = [[cx + r * math.cos(2 * math.pi * k / OUTLINE_SIDES),
               cy + r * math.sin(2 * math.pi * k / OUTLINE_SIDES)] for k in range(OUTLINE_SIDES)]
    return [wall, island + [island[0]]]


def main():
    x0, x1, y0, y1 = WALL
    desc = {
        "tool": 7,
        "params": {"2": 7, "3": 0, "4": RADIUS, "7": STEP, "18": 10, "19": 2, "20": 2,
                   "42": 3, "79": 0, "105": 1},
        "box": [x0, x1, y0, y1, LEVELS[-1] - 2, TOP],
        "window": [x0, x1, y0, y1],
        "outline": outline(),
        "levels": [{"z": z, "g": 1, "contours": pocket_contours()} for z in LEVELS],
    }
    print(json.dumps(desc))


if __name__ == "__main__":
    main()
