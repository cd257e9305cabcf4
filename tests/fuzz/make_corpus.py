#!/usr/bin/env python3
"""Seed corpora of the fuzz targets, made by the independent fixture writers.

  make_corpus.py OUT          writes OUT/<target>/<seed> for every target
  make_corpus.py --setup OUT  writes OUT/<target>/<files> for every target with
                              a set-up: the files of its zone that it needs but
                              does not fuzz, at their places under the scratch
                              directory (zone/..., zone/tmp/...)

Each seed is laid out as its target reads the input: a selector byte where
the target has one, and the files of a multi-file input each behind a 16-bit
little-endian length (the last one without), as tests/fuzz/fuzzkit.h splits
them. The committed corpora under tests/fuzz/corpus and set-ups under
tests/fuzz/setup were made by this script; the corpora grow with the inputs
that a fuzzing run adds (run.sh merge).
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
FLATMAKER_CASES = os.path.join(HERE, "..", "..", "flatmaker", "tests", "cases")
sys.path.insert(0, FIXTURES)
import atzone  # noqa: E402
import drzone  # noqa: E402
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


def laid_files(lay, desc):
    """Every file a zone writer lays under a root, by its path below the root."""
    with tempfile.TemporaryDirectory() as root:
        lay(root, desc)
        files = {}
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                files[os.path.relpath(path, root)] = read(path)
        return files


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


def drill_points_seeds():
    def segments(points):
        return [list(a) + list(b) for a, b in zip(points, points[1:])]
    square = [(0, 0, 0), (60, 0, 0), (60, 60, 0), (0, 60, 0), (0, 0, 0)]
    inner = [(20, 20, 0), (40, 20, 0), (40, 40, 0), (20, 40, 0), (20, 20, 0)]
    open_chain = [(70, 70, 0), (90, 70, 0), (90, 90, 0)]
    lim = segments(square) + segments(inner) + segments(open_chain)
    per = [[5, 5, 0], [30, 30, 0], [50, 10, -2], [80, 80, 0], [0, 0, 0]]
    files = laid_files(drzone.lay_zone, {"lim": lim, "per": per})
    return {"nested_squares": pack(files["zone/outil5.lim"], files["zone/outil5.per"]),
            "points_only": pack(b"", files["zone/outil5.per"])}


DRILL_ZONE = {"surface": {"grid": [12, 11], "window": [0, 100, 0, 100], "plane": [0.1, 0, -5]},
              "mul": {"window": [0, 100, 0, 100]}, "config": ["1.5", "0.25"]}
DRILL_FILES = ["cfg/config.zmt", "zone/basepart.bas", "zone/basedim.bas", "zone/baseusis.bas",
               "zone/baseusib.bas", "zone/base.dim", "zone/base.res"]


def drill_kernel_seeds():
    wave = [[x, 50 + 10 * (x % 20 == 0), -2.0, 0, 0, 1] for x in range(0, 101, 10)]
    curve = [[10, 10, 0], [40, 15, 1], [partdb.SEPARATOR] * 3, [60, 60, 2], [90, 80, 2]]
    mixed = {"entities": [
        {"type": 1, "state": 1, "usis": [{"section": [wave, wave[:4]]}],
         "box": [0, 100, 50, 60, -2, -2]},
        {"type": 1, "state": 1, "z": 0.5, "usib": curve, "box": [10, 90, 10, 80, 0, 2]},
        {"type": 1, "state": 1, "kind": 3, "usib": curve[:2], "box": [10, 40, 10, 15, 0, 1]}]}
    base = {"paths": [{"box": [0, 100, 0, 100, -5, 5], "entity": 10, "offset": 0.5,
                       "polylines": [{"vector": [0, 0, 1],
                                      "points": [[0, 0, -5], [100, 0, 5], [partdb.SEPARATOR] * 3,
                                                 [0, 100, -5]]}]},
                      {"box": [0, 100, 0, 100, -5, 5], "entity": 11,
                       "polylines": [{"vector": [0, 0.6, 0.8], "points": [[50, 0, 0], [50, 100, 0]]}]}]}
    seeds = {}
    for name, desc in (("plane_grid", DRILL_ZONE),
                       ("sections_and_curves", dict(DRILL_ZONE, part=mixed, base=base))):
        files = laid_files(drzone.lay_zone, desc)
        seeds[name] = pack(*[files.get(path, b"") for path in DRILL_FILES])
    return seeds


def drill_kernel_setup():
    files = laid_files(drzone.lay_zone, DRILL_ZONE)
    return {path: files[path] for path in ("zone/tmp/outil.par", "zone/outil5.mul")}


# Two levels of roughing over a small part with a small tool, so that a run
# takes milliseconds; the part and the tool are the set-up.
ROUGHING = atzone.roughing(2, [0, 40, 0, 40], 3, 10, 1, 2)
AIRTRIM_ZONE = {"box": ROUGHING["box"], "params": ROUGHING["params"]}
AIRTRIM_INPUTS = ["zone/tmp/step.dat", "zone/outil3.res", "zone/tmp/brx.res", "zone/tmp/bry.res"]
HOLDERS = {"profile": b"tool holder\n#1 4\n0 0\n3 1\n8 20\n8 60\n#2 10 50\n",
           "cylinder": b"#2 12.5 80\r\n"}


def airtrim_seeds():
    seeds = {}
    for name, stock, holder in (("roughing", {}, "profile"),
                                ("stock_sections", {"brutx": True, "step": "0.8",
                                                    "brx": ["0,0,-1.5;40,0,-1.5;40,40,-1.5"],
                                                    "bry": ["0,20,-1.5;40,20,-1.5", "end"]},
                                 "cylinder")):
        desc = dict(AIRTRIM_ZONE, moves=ROUGHING["moves"], **stock)
        files = laid_files(atzone.lay_zone, desc)
        selector = int("brutx" in stock) | int("step" in stock) << 1
        parts = [files.get(path, b"") for path in AIRTRIM_INPUTS] + [HOLDERS[holder]]
        seeds[name] = bytes([selector]) + pack(*parts)
    return seeds


def airtrim_setup():
    files = laid_files(atzone.lay_zone, dict(AIRTRIM_ZONE, no_res=True))
    return {path: data for path, data in files.items() if path.startswith("zone/")}


def flatmaker_seeds():
    seeds = {}
    for case in ("rotated_axis_define_z", "rotated_axis_older_form", "square_own_plane",
                 "curve_output_short_first_run", "crlf_input"):
        folder = os.path.join(FLATMAKER_CASES, case)
        settings = dict(line.split(None, 1) for line in read(os.path.join(folder, "case.txt"))
                        .decode().splitlines() if line.strip())
        axis = os.path.join(folder, settings.get("axis", "-").strip())
        selector = (int(settings.get("surface", "1")) << 1 | int(settings.get("define_z", "0")) << 2
                    | int(os.path.isfile(axis)) << 3)
        seeds[case] = bytes([selector]) + pack(read(os.path.join(folder, "curve.ccv")),
                                               read(axis) if os.path.isfile(axis) else b"")
    seeds["translation"] = (b"\1[RT_DIALOG_102]\ntitle = Flat face\n1003 = Create\n"
                            b"1001 = one ASCII(43) ASCII(43) two\n1017 = a ASCII(61) b\n"
                            b"1016 = Value # a comment\n[RT_DIALOG_129]\ntitle = Kind\n"
                            b"1013 = FLAT\n[RT_STRING]\n1003 = Make it\\nCreate the file\n"
                            b"Creation succeded = Done\n[RT_MENU_128]\nFile = Fichier\n300 = Aide\n"
                            b"[RT_MENU_128_File]\n100 = Ouvrir\nRecent files = Recents\n"
                            b"[RT_MENU_128_File_Recent-files]\n200 = Un\n")
    return seeds


TARGETS = {"fuzz_recfile": recfile_seeds, "fuzz_partbase": partbase_seeds,
           "fuzz_pathbase": pathbase_seeds, "fuzz_levelstream": levelstream_seeds,
           "fuzz_sections": sections_seeds, "fuzz_tooltext": tooltext_seeds,
           "fuzz_messages": messages_seeds, "fuzz_axis": axis_seeds,
           "fuzz_drillpoints": drill_points_seeds, "fuzz_drillkernel": drill_kernel_seeds,
           "fuzz_airtrim": airtrim_seeds, "fuzz_flatmaker": flatmaker_seeds}
SETUPS = {"fuzz_drillkernel": drill_kernel_setup, "fuzz_airtrim": airtrim_setup}


def write_setups(out):
    for target, setup in SETUPS.items():
        for path, data in setup().items():
            dest = os.path.join(out, target, path)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            with open(dest, "wb") as f:
                f.write(data)


def main(argv):
    if len(argv) == 2 and argv[0] == "--setup":
        write_setups(argv[1])
        return 0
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
