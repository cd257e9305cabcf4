#!/usr/bin/env python3
"""Seed corpora of the fuzz targets, made by the independent fixture writers.

  make_corpus.py OUT      writes OUT/<target>/<seed> for every target

Each seed is laid out as its target reads the input: a selector byte where
the target has one, and the files of a multi-file input each behind a 16-bit
little-endian length (the last one without), as tests/fuzz/fuzzkit.h splits
them. The committed corpora under tests/fuzz/corpus were made by this script
and grow with the inputs that a fuzzing run adds (run.sh merge).
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
sys.path.insert(0, FIXTURES)
import llzone  # noqa: E402
import partdb  # noqa: E402
import recfile  # noqa: E402
import zonefix  # noqa: E402
import zoneinf  # noqa: E402


def pack(*files):
    """Files as fuzzkit's split cuts them: all but the last behind a length."""
    out = b""
    for data in files[:-1]:
        data = data[:0xFFFF]
        out += struct.pack("<H", len(data)) + data
    return out + files[-1]


def read(path):
    with open(path, "rb") as src:
        return src.read()


def made(write):
    """The bytes a writer leaves in a scratch file."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "f")
        write(path)
        return read(path)


def zone_files(write, names):
    with tempfile.TemporaryDirectory() as zone:
        write(zone)
        return [read(os.path.join(zone, name)) if os.path.exists(os.path.join(zone, name)) else b""
                for name in names]


def recfile_seeds():
    seq = [["I:1", "S:second"], ["R:1.5,2/I:3/S:abc~10", "C:xyz/W:-7/D:0.25/L:1"]]
    direct = [("3R", 0, ["1,2,3", "-", "4,5,6"]), ("12R", 1, ["1,2,3,4,5,6,7,8,9,10,11,12"]),
              ("2I,7R", 4, ["1,2,3,4,5,6,7,8,9"]), ("L,C,W,I,R,D", 5, ["1,a,3,4,5.5,6.25", "-"])]
    seeds = {}
    for n, records in enumerate(seq):
        for order in ("", "--big"):
            args = list(records) + ([order] if order else [])
            seeds["seq%d%s" % (n, "_big" if order else "")] = b"\0\0" + made(lambda p: recfile.write(p, "seq", list(args)))
    for layout, index, records in direct:
        seeds["direct_%s" % layout.replace(",", "")] = bytes([1, index]) + made(
            lambda p: recfile.write(p, "direct", [layout] + records))
    zone = ["EC=1.5", "CN=7", "31=     2.000   gap", "32=" + "         1" * 5 + " " * 30,
            "PJ=Job", "XCN=9", "xSU=reserved", "CB=3,4"]
    seeds["zone"] = b"\2\0" + made(lambda p: zoneinf.write(p, zone))
    seeds["zone_big"] = b"\2\0" + made(lambda p: zoneinf.write(p, zone, ">"))
    journal = ["41=  12.500   outil.zma", "PP=1,2.5,3.5,4,0", "IP=text", "CO=1,2"]
    seeds["journal"] = b"\3\0" + made(lambda p: zoneinf.write(p, journal))
    return seeds


def part_database():
    return {"block": [1, 2, 3, 4],
            "entities": [{"type": 1, "state": 1, "visu": [[0, 0, -20], [100, 100, 0]],
                          "box": [0, 100, 0, 100, -20, 0]},
                         {"type": 2, "state": 2, "visu": [[5, 5, 5]], "box": [5, 5, 5, 5, 5, 5]}]}


def partbase_seeds():
    files = zone_files(lambda z: partdb.write_db(z, part_database()),
                       ["basepart.bas", "basevisu.bas", "basedim.bas"])
    return {"two_entities": pack(*files)}


def pathbase_seeds():
    base = {"paths": [{"box": [49, 51, 0, 100, 39, 41], "entity": 10, "offset": 0.5,
                       "polylines": [{"vector": [0, 0, 1], "points": [[50, 0, 40], [50, 100, 40]]},
                                     {"vector": [0, -0.7071068, 0.7071068],
                                      "points": [[30, 30, 0], [40, 30, 0], [40, 40, 10]]}]}]}

    def write(zone):
        partdb.write_db(zone, {"entities": [{"state": 1}]})
        partdb.write_base(zone, base)
    files = zone_files(write, ["base.dim", "base.res", "basepart.bas"])
    return {"wall_and_slope": pack(*files)}


def levelstream_seeds():
    levels = [{"z": -5, "g": 2, "drill": [50, 50],
               "contours": [{"rect": [10, 10, 30, 30]}, {"circle": [60, 60, 8]},
                            {"status": -1, "open": [[0, 0], [5, 5], [9, 0]]}]},
              {"z": -7, "g": 1, "contours": [{"poly": [[10, 10], [40, 10], [25, 30]]}]}]
    seeds = {}
    for big in (False, True):
        seeds["two_levels%s" % ("_big" if big else "")] = made(
            lambda p: llzone.write_stream(p, levels, big, ["c:999,0", "x"]))
    return seeds


def sections_seeds():
    def sections(*items):
        return made(lambda p: subprocess.run(
            [sys.executable, os.path.join(FIXTURES, "sections.py"), p, "--header", "0,1"] +
            list(items), check=True))
    binary = sections("0,0,0;5,0,0;5,5,1", "end", "1,1,1;", "2,2,2;2.001,2,2;7,7,7")
    text = b"0 0 0\n5 0 0\n99999 99999 99999\n1.5 2.5 3.5\n"
    return {"read": b"\0" + binary, "distinct": b"\1" + binary, "code": b"\2" + binary,
            "text": b"\3" + text}


def tooltext_seeds():
    par = zonefix.par_text({1: 1, 2: 7, 3: 1, 4: 3, 7: 5, 28: 720, 61: "text of 61"},
                           {4: "rayon"}).encode("latin-1")
    res = zonefix.res_text(5, 0, [(0, 0, 10, -1001), (0, 0, 0, -1003), (99999, 99999, 99999, -1004),
                                  (10, 0, 0, -1003)]).encode("latin-1")
    c_res = zonefix.res_text(3, 2, [(1.5, 2.5, 3.5, -1002)], c_style=True).encode("latin-1")
    return {"par": b"\0" + par, "par_crlf": b"\0" + par.replace(b"\n", b"\r\n"),
            "res": b"\1" + res, "res_c": b"\1" + c_res}


def messages_seeds():
    table = (b"ignored before any section\n[one]\r\n  A = 1   # comment\nB = x##y\n"
             b"# whole comment\n\n//x\n/if WINDOWS\nC = win\n/else\nC = other\n/endif\n"
             b"[two\nKEY=3\nKEY = + more\n[one]\nD = 4\\nnext\n")
    environ = (b"[var]\nZMTFUZZ = value\nDATA = /data\n/if PC\nX = 1\n/endif\n"
               b"[path]\nENV = /nowhere\nTXT = /a,/b;/c\n")
    return {"table": b"\0" + table, "environ": b"\1" + environ}


def axis_seeds():
    four = made(llzone.write_mul)
    three = b"  1\n  1 0 0\n  0 1 0\n  0 0 1\n  1 0 0\n  0 1 0\n  0 0 1\n"
    turned = (b"  1\n  0 -1 0 10\n  1 0 0 20\n  0 0 1 0\n  0 0 0 1\n"
              b"  0 1 0 -20\n  -1 0 0 10\n  0 0 1 0\n  0 0 0 1\n  0.000000  100.000000\n")
    return {"identity": four, "old_form": three, "turned": turned}


TARGETS = {"fuzz_recfile": recfile_seeds, "fuzz_partbase": partbase_seeds,
           "fuzz_pathbase": pathbase_seeds, "fuzz_levelstream": levelstream_seeds,
           "fuzz_sections": sections_seeds, "fuzz_tooltext": tooltext_seeds,
           "fuzz_messages": messages_seeds, "fuzz_axis": axis_seeds}


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    for target, seeds in TARGETS.items():
        folder = os.path.join(argv[0], target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds().items():
            with open(os.path.join(folder, "seed-" + name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
