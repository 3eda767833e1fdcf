#!/usr/bin/env python3
"""Prints the yearly Delta T table 1637-2000 (hundredths of a second) for
calc/astro/delta_t.cpp.

Source: the classic yearly table of the astronomical almanacs, as carried by
Debian's python3-ephem (ephem.delta_t at 1 January of each year).  The
program's table is an older edition of the same table: it keeps its own values
at 1637, 1650, 1995 and 2000; between those years and their neighbours in the
almanac table the difference to ephem's values is spread linearly (1637-1700
and 1990-2000), so that the rows join the almanac values without a step.
Run: tools/reference/make_reference.sh delta-t
"""
import ephem

OWN = {1637: 6780, 1650: 4800, 1995: 6050, 2000: 6300}
# years where the edition and ephem agree again
ANCHORS = [1637, 1650, 1700, 1990, 1995, 2000]


def almanac(year):
    return ephem.delta_t(ephem.Date("%d/1/1" % year)) * 100.0


def offset(year):
    known = {y: (OWN[y] - almanac(y)) if y in OWN else 0.0 for y in ANCHORS}
    for a, b in zip(ANCHORS, ANCHORS[1:]):
        if a <= year <= b:
            return known[a] + (known[b] - known[a]) * (year - a) / (b - a)
    return 0.0


def main():
    values = [int(round(almanac(y) + offset(y))) for y in range(1637, 2001)]
    for y in OWN:
        assert values[y - 1637] == OWN[y]
    for i in range(0, len(values), 10):
        row = ", ".join("%d" % v for v in values[i:i + 10])
        print("    %s,  // %d" % (row, 1637 + i))


if __name__ == "__main__":
    main()
