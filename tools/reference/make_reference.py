#!/usr/bin/env python3
"""Writes the reference positions CSV from swetest.

Moments: 400 dates spread over 1600-2400 (Julian days 2305447.5 to 2597641.5),
times in TT, each with its own time of day.

Geocentric rows: apparent positions as the program computes them -- light time
and annual aberration (the program's light-time term, taken from the geocentric
daily motion, contains both), nutation in longitude, mean ecliptic of date;
no gravitational light deflection (the program has none), so swetest runs with
-nodefl.  Heliocentric rows (-hel): light time from the Sun, nutation, as the
program's heliocentric flag gives them.

Columns: frame (G geocentric, H heliocentric), point code of the program,
Julian day TT, longitude, latitude (degrees), distance (AU), longitude speed
(degrees per day).
"""
import math
import os
import subprocess
import sys

EPHE = os.environ.get("SE_EPHE_PATH", "/usr/share/libswe/ephe")

# swetest body letter -> point code of the program
GEO = [("0", 1), ("1", 2), ("2", 3), ("3", 4), ("4", 5), ("5", 6), ("6", 7),
       ("7", 8), ("8", 9), ("9", 10), ("m", 11), ("t", 15), ("D", 19),
       ("F", 20), ("G", 21), ("H", 22), ("I", 23)]
# heliocentric: the Earth stands for code 1 (the Sun's code in the program)
HEL = [("C", 1), ("1", 2), ("2", 3), ("3", 4), ("4", 5), ("5", 6), ("6", 7),
       ("7", 8), ("8", 9), ("9", 10), ("D", 19), ("F", 20), ("G", 21),
       ("H", 22), ("I", 23)]

FIRST, LAST, COUNT = 2305447.5, 2597641.5, 400
GOLDEN = (math.sqrt(5.0) - 1.0) / 2.0


def moments():
    step = (LAST - FIRST) / COUNT
    for k in range(COUNT):
        frac = (k * GOLDEN) % 1.0
        yield round(FIRST + step * (k + frac), 4)


def run(jd, bodies, extra):
    letters = "".join(b for b, _ in bodies)
    cmd = ["swetest", "-bj%.4f" % jd, "-p" + letters, "-fPJlbRs", "-eswe",
           "-edir" + EPHE, "-head", "-g,"] + extra
    out = subprocess.run(cmd, check=True, capture_output=True, text=True)
    text = out.stdout + out.stderr
    low = text.lower()
    # never accept an analytic fallback (missing data files)
    for bad in ("moshier", "warning", "error", "not found", "illegal"):
        if bad in low:
            sys.exit("swetest complained at JD %.4f: %s" % (jd, text))
    lines = [l for l in out.stdout.splitlines() if l.strip()]
    if len(lines) != len(bodies):
        sys.exit("unexpected swetest output at JD %.4f:\n%s" % (jd, text))
    rows = []
    for (_, code), line in zip(bodies, lines):
        f = [x.strip() for x in line.split(",")]
        lon, lat, dist, speed = (float(x) for x in f[2:6])
        rows.append((code, lon, lat, dist, speed))
    return rows


def main():
    dest = sys.argv[1]
    with open(dest, "w") as out:
        out.write("frame,code,jd_tt,lon,lat,dist_au,speed\n")
        for jd in moments():
            for frame, bodies, extra in (("G", GEO, ["-nodefl"]), ("H", HEL, ["-hel"])):
                for code, lon, lat, dist, speed in run(jd, bodies, extra):
                    out.write("%s,%d,%.4f,%.7f,%.7f,%.9f,%.7f\n"
                              % (frame, code, jd, lon, lat, dist, speed))


if __name__ == "__main__":
    main()
