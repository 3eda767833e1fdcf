#!/usr/bin/env python3
"""Builds the fixed-star catalogue fixstern.dtx and the chart's default star
list fix_graf.dtx from sefstars.txt.

Source: sefstars.txt of the Debian package swe-basic-data (CC0). The stars
kept are those with a proper name down to magnitude MAX_MAGNITUDE, plus the
classic astrological stars at any magnitude. Their planet natures are the
traditional ones of Ptolemy's Tetrabiblos as tabulated by Robson (1923),
both public domain.

The chart's star list holds the brightest classic stars of the catalogue
(magnitude below CHART_MAGNITUDE), one name per star, as catalogue records in
the catalogue's order: the file the chart's star dialog writes when these
stars are chosen from the catalogue.

Record (88 bytes): name (length byte + 30), scientific name (length byte +
20), right ascension, declination and magnitude as 6-byte reals, the
equinox year (int16 LE), the colouring (length byte + 15). Texts in OEM 850.

Usage: make_fixstern.py [sefstars.txt] [output folder]; without a source
file the package is fetched with apt-get download into a temporary folder.
"""
import glob
import math
import os
import struct
import subprocess
import sys
import tempfile

MAX_MAGNITUDE = 4.0
CHART_MAGNITUDE = 1.5

# Natures of the classic stars (Ptolemy, after Robson's tables).
NATURES = {
    "Achernar": "Ju", "Acubens": "Sa/Me", "Aculeus": "Ma/Mo", "Acumen": "Ma/Mo",
    "Agena": "Ve/Ju", "Albireo": "Ve/Me", "Alcyone": "Mo/Ma", "Aldebaran": "Ma",
    "Alderamin": "Sa/Ju", "Algenib": "Ma/Me", "Algol": "Sa/Ju", "Algorab": "Ma/Sa",
    "Alhena": "Me/Ve", "Alkes": "Ve/Me", "Almach": "Ve", "Alnilam": "Ju/Sa",
    "Alphard": "Sa/Ve", "Alphecca": "Ve/Me", "Alpheratz": "Ju/Ve", "Altair": "Ma/Ju",
    "Antares": "Ma/Ju", "Arcturus": "Ma/Ju", "Baten Kaitos": "Sa", "Bellatrix": "Ma/Me",
    "Betelgeuse": "Ma/Me", "Canopus": "Sa/Ju", "Capella": "Ma/Me", "Castor": "Me",
    "Dabih": "Sa/Ve", "Deneb": "Ve/Me", "Deneb Algedi": "Sa/Ju", "Deneb Kaitos": "Sa",
    "Denebola": "Sa/Ve", "Dschubba": "Ma/Sa", "Dubhe": "Ma", "El Nath": "Ma",
    "Elnath": "Ma", "Fomalhaut": "Ve/Me", "Graffias": "Sa/Ma", "Acrab": "Sa/Ma",
    "Hamal": "Ma/Sa", "Kaus Australis": "Ju/Ma", "Lesath": "Me/Ma", "Markab": "Ma/Me",
    "Menkalinan": "Ma/Me", "Menkar": "Sa", "Mintaka": "Sa/Me", "Mirach": "Ve",
    "Mirfak": "Ju/Sa", "Nashira": "Sa/Ju", "Nunki": "Ju/Me", "Phact": "Me/Ve",
    "Polaris": "Sa/Ve", "Pollux": "Ma", "Procyon": "Me/Ma", "Propus": "Me/Ve",
    "Ras Algethi": "Ma/Ve", "Rasalgethi": "Ma/Ve", "Ras Alhague": "Sa/Ve",
    "Rasalhague": "Sa/Ve", "Regulus": "Ma/Ju", "Rigel": "Ju/Sa", "Rigil Kentaurus": "Ve/Ju",
    "Toliman": "Ve/Ju", "Sabik": "Sa/Ve", "Sadalmelik": "Sa/Me", "Sadalsuud": "Sa/Me",
    "Scheat": "Ma/Me", "Schedar": "Sa/Ve", "Sharatan": "Ma/Sa", "Sirius": "Ju/Ma",
    "Spica": "Ve/Ma", "Tejat": "Me/Ve", "Unukalhai": "Sa/Ma", "Vega": "Ve/Me",
    "Vindemiatrix": "Sa/Me", "Wasat": "Sa", "Zavijava": "Me/Ma", "Zosma": "Sa/Ve",
    "Zuben Elgenubi": "Ju/Ma", "Zubenelgenubi": "Ju/Ma", "Zuben Eschamali": "Ju/Me",
    "Zubeneschamali": "Ju/Me", "Acrux": "Ju", "Alkaid": "Mo/Ma", "Benetnash": "Mo/Ma",
    "Prima Hyadum": "Sa/Me", "Giedi": "Ve/Ma", "Algedi": "Ve/Ma", "Castra": "Ju/Sa",
    "Armus": "Ma/Me", "Ras Elased Australis": "Sa/Ma", "Labrum": "Ve/Me",
    "Khambalia": "Me/Ma", "Princeps": "Me/Sa", "Alphirk": "Sa/Ju", "Facies": "Su/Ma",
    "Manubrium": "Su/Ma", "Mebsuta": "Me/Ve", "Alkalurops": "Ve/Sa",
}

# Entries of the source that are no stars: reference points of its own
# tests and frames, the poles of the Sun and of the galaxy.
NOT_STARS = {
    "Test", "GCRS00", "Zero2000", "ZerL2000", "AA11_page_B73", "Sun Pole",
    "Gal.Pole", "Gal.Pole IAU1958", "Gal.Plane Pole",
}

GREEK = {
    "al": "alf", "be": "bet", "ga": "gam", "de": "del", "ep": "eps", "ze": "zet",
    "et": "eta", "th": "tet", "io": "iot", "ka": "kap", "la": "lam", "mu": "mu",
    "nu": "nu", "xi": "xi", "omi": "omi", "pi": "pi", "rh": "rho", "si": "sig",
    "ta": "tau", "up": "ups", "ph": "phi", "ch": "chi", "ps": "psi", "ome": "ome",
}


def real48(value):
    """The 6-byte real nearest to value (exponent bias 129, 39 fraction bits)."""
    if value == 0:
        return bytes(6)
    sign = 0x80 if value < 0 else 0
    m, e = math.frexp(abs(value))  # abs = m * 2^e, 0.5 <= m < 1
    frac = round((m * 2 - 1) * (1 << 39))
    if frac == 1 << 39:
        frac = 0
        e += 1
    exp = e - 1 + 129
    if not 1 <= exp <= 255:
        raise ValueError(value)
    b = bytes([exp]) + frac.to_bytes(5, "little")
    return b[:5] + bytes([b[5] | sign])


def short_string(text, width):
    raw = text.encode("cp850")[:width]
    return bytes([len(raw)]) + raw + bytes(width - len(raw))


def scientific(nomenclature):
    """"alLeo" -> "alf leo", "ta-2Aqr" -> "tau2 aqr"."""
    con = nomenclature[-3:]
    head = nomenclature[:-3]
    index = ""
    if "-" in head:
        head, index = head.split("-", 1)
    greek = GREEK.get(head, head)
    return (greek + index + " " + con).lower().strip()


def record(name, wiss, ra, dec, mag, equinox, nature):
    r = short_string(name, 30) + short_string(wiss, 20)
    r += real48(ra) + real48(dec) + real48(mag) + struct.pack("<h", equinox)
    r += short_string(nature, 15)
    assert len(r) == 88
    return r


def find_source():
    tmp = tempfile.mkdtemp()
    subprocess.run(["apt-get", "download", "swe-basic-data"], cwd=tmp, check=True)
    deb = glob.glob(os.path.join(tmp, "*.deb"))[0]
    subprocess.run(["dpkg-deb", "-x", deb, os.path.join(tmp, "x")], check=True)
    return glob.glob(os.path.join(tmp, "x", "**", "sefstars.txt"), recursive=True)[0]


def chart_stars(stars):
    """The brightest classic stars, each under its first name by magnitude
    and name (the source lists some stars under several names)."""
    chosen = []
    designations = set()
    for ra, name, wiss, dec, mag, source_mag in sorted(stars, key=lambda s: (s[5], s[1])):
        if source_mag >= CHART_MAGNITUDE or name not in NATURES or wiss in designations:
            continue
        designations.add(wiss)
        chosen.append((ra, name, wiss, dec, mag, source_mag))
    return sorted(chosen)


def write_records(path, stars):
    with open(path, "wb") as f:
        for ra, name, wiss, dec, mag, _ in stars:
            # ICRS positions at epoch J2000, taken as equinox 2000.
            f.write(record(name, wiss, ra, dec, mag, 2000, NATURES.get(name, "")))


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else find_source()
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(__file__), "..", "..", "resources", "fixstars")
    stars = []
    seen_names = set()
    with open(src, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            p = [x.strip() for x in line.split(",")]
            if len(p) < 14 or p[2] != "ICRS" or not p[0]:
                continue
            name = p[0]
            if name in seen_names or name in NOT_STARS:
                continue
            try:
                mag = float(p[13])
            except ValueError:
                continue
            if mag > MAX_MAGNITUDE and name not in NATURES:
                continue
            # The record reads a negative magnitude as unknown; the few stars
            # brighter than 0 are kept at 0.
            source_mag = mag
            mag = max(mag, 0.0)
            ra = 15 * (float(p[3]) + float(p[4]) / 60 + float(p[5]) / 3600)
            sign = -1 if p[6].startswith("-") else 1
            dec = sign * (abs(float(p[6])) + float(p[7]) / 60 + float(p[8]) / 3600)
            seen_names.add(name)
            stars.append((ra, name, scientific(p[1]), dec, mag, source_mag))
    # In order of right ascension, as star catalogues are.
    stars.sort()
    out = os.path.join(folder, "fixstern.dtx")
    write_records(out, stars)
    named = sum(1 for s in stars if s[1] in NATURES)
    print(f"{len(stars)} stars, {named} with natures -> {out}")
    chart = chart_stars(stars)
    out = os.path.join(folder, "fix_graf.dtx")
    write_records(out, chart)
    print(f"{len(chart)} stars for charts -> {out}: " + ", ".join(s[1] for s in chart))


if __name__ == "__main__":
    main()
