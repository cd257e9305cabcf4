#!/usr/bin/env python3
"""An independent model of the planar-face creation, for the expected files of
the creation cases whose bytes depend on the precision of each step.

Single precision is emulated by rounding every operation of two floats to the
nearest float (exact for +, -, *, / and sqrt of floats); numbers are read from
their decimal text straight to the nearest float. The plane's normal and
centroid, the point transform and the height direction are floats; the
projection onto the plane is double and stored as a float.

    planar_oracle.py CASE_FOLDER            the file the case must write
    planar_oracle.py CASE_FOLDER --wrong    the file of the wrong precision
                                            (double transform, float
                                            projection), which must differ
Standard library only.
"""
import math
import struct
import sys
from fractions import Fraction
from pathlib import Path


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def float_of_text(text):
    """The float nearest to the decimal text, ties to even."""
    q = Fraction(text)
    if q == 0:
        return 0.0
    sign = -1 if q < 0 else 1
    q = abs(q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    while Fraction(2) ** e > q:
        e -= 1
    while Fraction(2) ** (e + 1) <= q:
        e += 1
    unit = Fraction(2) ** (max(e, -126) - 23)
    m = q / unit
    whole = math.floor(m)
    rest = m - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * float(whole * unit)


def scan(line):
    """A scan of four numbers: the values read before the first that is none."""
    values = []
    for word in line.split()[:4]:
        try:
            values.append(float_of_text(word))
        except (ValueError, ZeroDivisionError):
            break
    return values


def fdot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def fnormalized(v):
    norm = f32(math.sqrt(fdot(v, v)))
    return v if norm == 0 else [f32(c / norm) for c in v]


def newell(points):
    nx = ny = nz = 0.0
    for i, p in enumerate(points):
        q = points[(i + 1) % len(points)]
        nx = f32(nx + (q[2] - p[2]) * (p[1] + q[1]))
        ny = f32(ny + (q[0] - p[0]) * (p[2] + q[2]))
        nz = f32(nz + (p[0] + q[0]) * (q[1] - p[1]))
    return fnormalized([nx, ny, nz])


def centroid(points):
    sums = [0.0, 0.0, 0.0]
    for p in points:
        sums = [f32(s + c) for s, c in zip(sums, p)]
    factor = f32(1.0 / len(points))
    return [f32(s * factor) for s in sums]


def transform(m, p, wrong):
    if wrong:
        return [m[i][3] + m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] for i in range(3)]
    return [f32(f32(f32(m[i][3] + f32(m[i][0] * p[0])) + f32(m[i][1] * p[1])) + f32(m[i][2] * p[2]))
            for i in range(3)]


def point_line(p):
    return "\t".join("%8.3f" % c for c in p) + "\n"


def create(lines, surface, define_z, z, m1, m2, wrong):
    points, n, c = [], [0.0] * 3, [0.0] * 3
    found = False
    for line in lines + [None]:
        values = scan(line) if line is not None else []
        if len(values) == 3:
            points.append(values)
            continue
        if len(points) > 2:
            n, c, points = newell(points), centroid(points), []
            found = fdot(n, n) > 0.5
        if found:
            break
    if not found:
        sys.exit("no plane: this model covers creations that find one")
    if define_z:
        up = [0.0, 0.0, 1.0]
        if m1:
            up = [f32(f32(f32(m1[i][0] * 0.0) + f32(m1[i][1] * 0.0)) + f32(m1[i][2] * 1.0))
                  for i in range(3)]
        d = fnormalized(up)
        n = [x * -1.0 for x in d] if sum(a * b for a, b in zip(d, n)) < 0 else d
    out = ["2\t2\t10\t0.\n", point_line(n)] if surface else []

    def flattened(p):
        if define_z:
            if m1:
                p = [f32(x) for x in transform(m2, p, wrong)]
            p = [p[0], p[1], z]
            return [f32(x) for x in transform(m1, p, wrong)] if m1 else p
        if wrong:
            d = [f32(a - b) for a, b in zip(p, c)]
            s = fdot(d, n)
            return [f32(a - f32(b * s)) for a, b in zip(p, n)]
        s = sum((a - b) * e for a, b, e in zip(p, c, n))
        return [f32(a - b * s) for a, b in zip(p, n)]

    points = []
    for line in lines:
        values = scan(line)
        if len(values) == 3:
            points.append(values)
            continue
        out += [point_line(flattened(p)) for p in points] + [line + "\n"]
        points = []
    out += [point_line(flattened(p)) for p in points]
    return "".join(out)


def main():
    folder = Path(sys.argv[1])
    wrong = "--wrong" in sys.argv[2:]
    settings = dict(line.split() for line in (folder / "case.txt").read_text().splitlines() if line)
    m1 = m2 = None
    if "axis" in settings:
        rows = [scan(line) for line in (folder / settings["axis"]).read_text().splitlines()[1:9]]
        m1, m2 = rows[:4], rows[4:]
    lines = (folder / "curve.ccv").read_text().splitlines()
    sys.stdout.write(create(lines, settings.get("surface", "1") == "1",
                            settings.get("define_z", "0") == "1",
                            float_of_text(settings.get("z", "0")), m1, m2, wrong))


if __name__ == "__main__":
    main()
