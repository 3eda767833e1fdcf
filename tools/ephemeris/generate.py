#!/usr/bin/env python3
"""Writes the tabulated ephemeris files of the outer planets, Chiron and the
four asteroids, and the reference values the tests compare against.

Source: the Swiss Ephemeris command-line tool `swetest` (Debian package
swetest) over the compressed JPL data of Debian's swe-standard-data (CC0).
Every position is heliocentric, geometric (no light time), referred to the
mean ecliptic and equinox of date (no nutation), at dates in TT.

Run through generate.sh, which installs the two packages first.
"""

import os
import random
import re
import struct
import subprocess
import sys
from pathlib import Path

EPHE_PATH = "/usr/share/libswe/ephe"
ROOT = Path(__file__).resolve().parents[2]
OUT = ROOT / "resources" / "ephemeris"
TEST_DATA = ROOT / "tests" / "calc" / "astro" / "data"

# The outer-planet files hold 1250 records 80 days apart per block of
# 100000 days; blocks 19 and 27 are shipped so that every date of blocks
# 20 to 26 finds the two neighbouring records on each side.
BLOCKS = range(19, 28)
RECORDS_PER_BLOCK = 1250
STEP = 80
# The source restricts Chiron to this first day; earlier records of its
# file carry a no-data mark that the reader refuses.
CHIRON_FIRST_JD = 1967601.5
NO_DATA = -(2**31)

PLANETS = [(6, "Jupiter"), (7, "Saturn"), (8, "Uranus"), (9, "Neptune"), (10, "Pluto")]
CHIRON = (19, "Chiron")
ASTEROIDS = [(20, "Ceres", "F"), (21, "Pallas", "G"), (22, "Juno", "H"), (23, "Vesta", "I")]

ASTEROID_FIRST_JD = 2263880.5
ASTEROID_STEP = 40
ASTEROID_RECORDS = 5628  # records 0 to 5627; the reader never goes beyond

BAD_OUTPUT = re.compile(r"moshier|not found|warning|error|restricted", re.IGNORECASE)


def swetest(args):
    """Runs swetest on the Swiss Ephemeris files only and returns its rows.

    Any sign of a fallback to the analytic Moshier theory, a missing file or
    an out-of-range date ends the generator: the data must come from the
    JPL-based files throughout."""
    env = dict(os.environ, SE_EPHE_PATH=EPHE_PATH)
    cmd = ["swetest", "-eswe", f"-edir{EPHE_PATH}", "-head"] + args
    res = subprocess.run(cmd, capture_output=True, text=True, env=env, check=False)
    text = res.stdout + res.stderr
    if res.returncode != 0 or BAD_OUTPUT.search(text):
        sys.exit(f"swetest failed or fell back to another theory: {' '.join(cmd)}\n{text[:2000]}")
    rows = []
    for line in res.stdout.splitlines():
        parts = line.split()
        if not parts:
            continue
        rows.append((parts[0], [float(v) for v in parts[1:]]))
    return rows


def heliocentric(jd, n, step, planets):
    """Rows of (name, jd, longitude, distance, x, y, z) for n dates."""
    rows = swetest([f"-bj{jd:.6f}", f"-n{n}", f"-s{step}", f"-p{planets}",
                    "-hel", "-true", "-nonut", "-fPJlrX"])
    expected = n * len(planets)
    if len(rows) != expected:
        sys.exit(f"swetest gave {len(rows)} rows instead of {expected} at JD {jd}")
    return rows


def check_row(row, name, jd, tol=1e-6):
    got_name, vals = row
    if got_name != name or abs(vals[0] - jd) > tol:
        sys.exit(f"unexpected row {row} for {name} at {jd}")
    if not vals[2] > 0.0:
        sys.exit(f"no position for {name} at {jd}")
    return vals


def encode(lon, dist, z):
    return struct.pack(">iii", round(lon * 3600000.0), round(dist * 1e7), round(z * 1e7))


def block_name(prefix, block):
    return f"{prefix}{block}" if block >= 0 else f"{prefix}M{-block}"


def write_outer_files(grid_sample):
    for block in BLOCKS:
        first = block * 100000 + 0.5
        rows = heliocentric(first, RECORDS_PER_BLOCK, STEP, "56789")
        lrz = bytearray()
        for n in range(RECORDS_PER_BLOCK):
            jd = first + STEP * n
            for k, (code, name) in enumerate(PLANETS):
                vals = check_row(rows[n * len(PLANETS) + k], name, jd)
                lrz += encode(vals[1], vals[2], vals[5])
                if n in (0, 1, 625, 1248, 1249):
                    grid_sample.append((code, jd, vals[1], vals[2], vals[5]))
        (OUT / block_name("LRZ5_", block)).write_bytes(lrz)

        covered = 0
        while first + STEP * covered < CHIRON_FIRST_JD:
            covered += 1
        chi = bytearray(struct.pack(">iii", NO_DATA, NO_DATA, NO_DATA) * covered)
        if covered < RECORDS_PER_BLOCK:
            start = first + STEP * covered
            rows = heliocentric(start, RECORDS_PER_BLOCK - covered, STEP, "D")
            for i, row in enumerate(rows):
                n = covered + i
                jd = first + STEP * n
                vals = check_row(row, CHIRON[1], jd)
                chi += encode(vals[1], vals[2], vals[5])
                if n in (0, 1, 625, 1248, 1249) or i == 0:
                    grid_sample.append((CHIRON[0], jd, vals[1], vals[2], vals[5]))
        (OUT / block_name("CHI_", block)).write_bytes(chi)
        print(f"block {block}: Chiron from record {covered}", flush=True)


def write_asteroid_file():
    rows = swetest([f"-bj{ASTEROID_FIRST_JD:.6f}", f"-n{ASTEROID_RECORDS}", f"-s{ASTEROID_STEP}",
                    "-p" + "".join(a[2] for a in ASTEROIDS), "-hel", "-true", "-nonut", "-fPJX"])
    if len(rows) != ASTEROID_RECORDS * len(ASTEROIDS):
        sys.exit(f"asteroid rows: {len(rows)}")
    data = bytearray()
    for n in range(ASTEROID_RECORDS):
        jd = ASTEROID_FIRST_JD + ASTEROID_STEP * n
        for k, (_, name, _) in enumerate(ASTEROIDS):
            got_name, vals = rows[n * len(ASTEROIDS) + k]
            if got_name != name or abs(vals[0] - jd) > 1e-6:
                sys.exit(f"unexpected asteroid row {got_name} {vals}")
            if vals[1] == 0.0 and vals[2] == 0.0 and vals[3] == 0.0:
                sys.exit(f"no position for {name} at {jd}")
            data += struct.pack("<fff", vals[1], vals[2], vals[3])
    (OUT / "asteroid.dtx").write_bytes(data)


def zero_aries_crossings():
    """A date between two records where each body passes 0 Aries."""
    dates = []
    for prefix, bodies, size in (("LRZ5_", len(PLANETS), 60), ("CHI_", 1, 12)):
        for body in range(bodies):
            found = None
            for block in range(20, 27):
                data = (OUT / block_name(prefix, block)).read_bytes()
                lons = [struct.unpack_from(">i", data, n * size + 12 * body)[0] / 3600000.0
                        for n in range(RECORDS_PER_BLOCK)]
                for n in range(2, RECORDS_PER_BLOCK - 3):
                    if abs(lons[n + 1] - lons[n]) > 180.0:
                        found = block * 100000 + 0.5 + STEP * n + 37.3
                        break
                if found:
                    break
            if found:
                dates.append(found)
    return dates


def offgrid_dates():
    rnd = random.Random(20261214)
    dates = [rnd.uniform(2000200.0, 2699800.0) for _ in range(160)]
    dates += zero_aries_crossings()
    # Block boundary at 2.4 million, both sides, and Chiron's perihelia of
    # 1945 and 1996, where its motion is fastest.
    dates += [2399850.3, 2399990.25, 2400000.75, 2400100.1, 2400159.9,
              2431700.2, 2431712.8, 2450120.3, 2450128.6, 2450140.45]
    return dates


def write_offgrid_reference():
    lines = ["code,jd_tt,longitude,distance,z"]
    for jd in offgrid_dates():
        rows = heliocentric(jd, 1, 1, "56789D")
        for (code, name), row in zip(PLANETS + [CHIRON], rows):
            vals = check_row(row, name, jd, 0.006)
            lines.append(f"{code},{jd:.6f},{vals[1]:.7f},{vals[2]:.9f},{vals[5]:.9f}")
    (TEST_DATA / "outer_planets_offgrid.csv").write_text("\n".join(lines) + "\n")


def write_asteroid_reference():
    rnd = random.Random(40)
    dates = [rnd.uniform(2264160.5, 2488800.5) for _ in range(40)]
    dates += [2264160.5, 2488800.5, 2451545.0, 2451550.3]
    lines = ["code,jd_tt,longitude,latitude,distance"]
    for jd in dates:
        rows = swetest([f"-bj{jd:.6f}", "-n1", "-p" + "".join(a[2] for a in ASTEROIDS),
                        "-hel", "-true", "-nonut", "-fPJlbr"])
        for (code, name, _), (got_name, vals) in zip(ASTEROIDS, rows):
            if got_name != name:
                sys.exit(f"unexpected asteroid row {got_name}")
            lines.append(f"{code},{jd:.6f},{vals[1]:.7f},{vals[2]:.7f},{vals[3]:.9f}")
    (TEST_DATA / "asteroids_offgrid.csv").write_text("\n".join(lines) + "\n")


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    TEST_DATA.mkdir(parents=True, exist_ok=True)
    grid_sample = []
    write_outer_files(grid_sample)
    lines = ["code,jd_tt,longitude,distance,z"]
    lines += [f"{c},{jd:.1f},{lon:.7f},{dist:.9f},{z:.9f}" for c, jd, lon, dist, z in grid_sample]
    (TEST_DATA / "outer_planets_grid.csv").write_text("\n".join(lines) + "\n")
    write_asteroid_file()
    write_offgrid_reference()
    write_asteroid_reference()
    print("done")


if __name__ == "__main__":
    main()
