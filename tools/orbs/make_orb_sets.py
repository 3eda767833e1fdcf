#!/usr/bin/env python3
"""Writes the seven shipped orb sets (resources/orbs/*.INI).

The values are the program's own choice; resources/orbs/SOURCE.md gives them
with their reasoning. Run from the source tree:  python3 tools/orbs/make_orb_sets.py
The files are plain ASCII with LF line ends, in the layout the aspect set
itself writes: sections Global, Aspekte, AspektOrben and Planetengewichtung.
"""
import os

# The nineteen aspects of the default list, in its order: name, abbreviation,
# angle (the negative kind for the mirror point).
ASPECTS = [
    ("Konjunktion", "Konj", "0"), ("Quadrat", "Quad", "90"), ("Opposition", "Opp", "180"),
    ("Trigon", "Trig", "120"), ("Sextil", "Sext", "60"), ("Semisextil", "HSex", "30"),
    ("Quinkunx", "Qukx", "150"), ("Semiquadrat", "HQua", "45"), ("Sesquiquadrat", "AHQu", "135"),
    ("Quintil", "Quin", "72"), ("Biquintil", "BiQu", "144"), ("Septil", "Sept", "51.4"),
    ("BiSeptil", "Bi_7", "102.9"), ("TriSeptil", "Tri7", "154.3"), ("Nonil", "Non", "40"),
    ("BiNonil", "Bi_9", "80"), ("Decil", "Dec", "36"), ("TriDecil", "TriD", "108"),
    ("Spiegelpunkt", "SPkt", "-1"),
]

# Orbs for two points of full weight; aspects not named are off (orb 0).
def orbs(conj, square, sextile, semisextile=0, quincunx=0, semisquare=0, quintile=0):
    return {
        "Konjunktion": conj, "Opposition": conj, "Quadrat": square, "Trigon": square,
        "Sextil": sextile, "Semisextil": semisextile, "Quinkunx": quincunx,
        "Semiquadrat": semisquare, "Sesquiquadrat": semisquare,
        "Quintil": quintile, "Biquintil": quintile,
    }


# Set name, application group, type, orbs.
SETS = [
    ("KLASSIK", "Radix", 1, orbs(10, 8, 6, 2, 3, 2, 1.5)),
    ("UHR", "Horary", 1, orbs(6, 5, 4, 1, 2, 1.5)),
    ("RHYTHMUS", "Rhythmus", 1, orbs(2, 2, 1.5, 0, 1, 1)),
    ("P_ASPEKT", "Punkt-Aspekt", 1, orbs(2, 1.5, 1, 0, 0.5, 0.5)),
    ("PAAR_ASP", "Partner", 2, orbs(7, 6, 4, 1, 2, 1.5)),
    ("RAD_ERG", "Ereignis", 2, orbs(3, 2.5, 2, 0, 1, 1)),
    ("DEUTUNG", "Deutung", 1, orbs(8, 6, 4, 1, 2, 1.5)),
]

# Weights of the points of the default planet table (positions 1 to 39), in
# percent; the factor of a pair is the product of the two weights.
WEIGHTS = [
    ("Sonne", 100), ("Mond", 100), ("Merkur", 90), ("Venus", 90), ("Mars", 90),
    ("Jupiter", 80), ("Saturn", 80), ("Uranus", 70), ("Neptun", 70), ("Pluto", 70),
    ("Rahu", 60), ("AC", 90), ("MC", 90), ("Ketu", 60), ("RahuT", 60), ("KetuT", 60),
    ("Chiron", 60), ("Ceres", 50), ("Pallas", 50), ("Juno", 50), ("Vesta", 50),
    ("Lilith", 50), ("Vertex", 50), ("Codescendent", 50), ("Erde", 100),
    ("H2", 50), ("H3", 50), ("H11", 50), ("H12", 50),
    ("Cupido", 50), ("Hades", 50), ("Zeus", 50), ("Kronos", 50), ("Apollon", 50),
    ("Admetos", 50), ("Vulkanus", 50), ("Poseidon", 50), ("Fort", 60), ("Futu", 60),
]


def number(x):
    return str(int(x)) if float(x).is_integer() else str(x)


def write(folder, name, group, kind, table):
    lines = ["[Global]", "Anwendungsgruppen=[%s]" % group, "Typ=Standard-%d" % kind, "", "[Aspekte]"]
    lines += ["%s=%s,%s" % a for a in ASPECTS]
    lines += ["", "[AspektOrben]"]
    lines += ["%s=%s" % (a[0], number(table.get(a[0], 0))) for a in ASPECTS]
    lines += ["", "[Planetengewichtung]"]
    for point, w in WEIGHTS:
        lines.append("%s=%d%%" % (point, w) if kind == 1 else "%s=%d%%,%d%%" % (point, w, w))
    with open(os.path.join(folder, name + ".INI"), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    folder = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "orbs")
    os.makedirs(folder, exist_ok=True)
    for name, group, kind, table in SETS:
        write(folder, name, group, kind, table)


if __name__ == "__main__":
    main()
