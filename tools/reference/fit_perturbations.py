#!/usr/bin/env python3
"""Fits the periodic perturbation terms of Mercury, Venus, the Earth and Mars.

The program's inner-planet theory is a Kepler orbit of date (mean elements of
the classic theories, mean equinox of date) plus periodic terms
    amplitude * cos(longitude phase - (i*Mp + j*M))   in longitude (arc seconds)
    k * cos(radius phase - (i*Mp + j*M))              in log10 r (1e-9)
with Mp the mean anomaly of a perturbing planet (fixed linear table) and M the
mean anomaly of the perturbed planet.  A few classic terms are given; the rest
are fitted here by linear least squares to the residuals against heliocentric
geometric positions (mean ecliptic and equinox of date, no nutation) from
Debian's swetest over the Swiss Ephemeris files (swe-standard-data, CC0, from
JPL DE), 1780-2220.  From a generous grid of (perturbing planet, i, j) the
strongest terms are kept, up to the number of terms each planet's table holds,
and refitted.  Mars is fitted to its longitude seen from the Earth as well
(linearised about the reference geometry, with the Earth's remaining error):
near opposition its heliocentric error is enlarged about three times.
Output: the C++ table rows for calc/astro/planet_theory.cpp.
"""
import math
import os
import subprocess
import sys

import numpy as np

EPHE = os.environ.get("SE_EPHE_PATH", "/usr/share/libswe/ephe")
DEG = math.pi / 180.0

# mean elements: a, period, L0, rate/day, L T^2, L T^3, p0, p1, p2, p3, e0, e1, e2,
# k0, k1, k2, k3, i0, i1, i2  (rates in arc seconds per Julian century)
ELEMENTS = {
    "earth": (1.00000023, 365.2563604, 99.696678, 0.9856473354, 1.089, 0, 101.220833, 6189.03, 1.63, 0.012,
              0.01675104, -4.18e-05, -1.26e-07, 0, 0, 0, 0, 0, 0, 0),
    "moon": (0.0025955307, 27.321661, 270.4337361, 13.17639654, -5.86, 0.0068, 334.329556, 14648522.52, -37.17,
             -0.045, 0.054900489, 0, 0, 259.183275, -6962911.23, 7.48, 0.008, 5.145388889, 0, 0),
    "mercury": (0.3870986, 87.969252, 178.179078, 4.092377023, 1.084, 0, 75.89969722, 5599.76, 1.061, 0,
                0.20561421, 2.046e-05, -3e-08, 47.14594444, 4266.75, 0.626, 0, 7.002880555, 6.699, -0.066),
    "venus": (0.72333162, 224.700726, 342.767053, 1.602168704, 1.1148, 0, 130.1638333, 5068.93, -3.515, 0,
              0.00682069, -4.774e-05, 9.1e-08, 75.77964722, 3239.46, 1.476, 0, 3.393630556, 3.621, 0.0035),
    "mars": (1.523691462, 686.9296097, 293.7476278, 0.5240711638, 1.1184, 0, 334.2182028, 6626.73, 0.4675,
             -0.0043, 0.0933129, 9.2064e-05, -7.7e-08, 48.78644167, 2775.57, -0.005, -0.0192, 1.85033333, -2.43,
             0.0454),
}

# perturbing mean anomalies: value at 1850.0 (degrees), degrees per year
ANOMALIES = [
    (114.5, 585.17493), (109.856, 191.39977), (148.031, 30.34583), (284.716, 12.21794),
    (114.508, 585.17656), (-0.56, 359.99213), (148.03, 30.34743), (284.72, 12.2196),
    (248.07, 1494.726615), (359.44, 359.993595), (109.86, 191.402867), (148.02, 30.34893),
    (114.503, 585.173715), (359.444, 359.989285), (148.021, 30.34462), (284.716, 12.21669),
]

# terms fixed by the classic theory: (i, j, k, index, radius phase, longitude phase, amplitude)
FIXED = {
    "earth": [(-1, 1, 2359, 0, 209.08, 299.1, 4.838), (-2, 2, 6842, 0, 58.32, 148.31, 5.526),
              (-1, 1, 28, 8, 335, 243, 0.013)],
    "mercury": [(1, -1, 491, 4, 305.28, 35.47, 0.711)],
    "venus": [(1, -1, 2246, 9, 29.11, 119.11, 4.889)],
    "mars": [(-1, 3, 556, 12, 32.06, 57.6, 6.368), (2, -1, 1661, 15, 302.51, 32.5, 1.768)],
}
TOTAL = {"earth": 86, "mercury": 24, "venus": 22, "mars": 62}
# candidate grid: (index, max |i|, max |j|) and the highest frequency kept (cycles per year)
GRID = {
    "earth": ([(8, 3, 4), (0, 8, 13), (1, 8, 10), (2, 5, 5), (3, 3, 3)], 8.0),
    "mercury": ([(4, 6, 6), (5, 4, 4), (6, 3, 3), (7, 2, 2)], 30.0),
    "venus": ([(8, 3, 4), (9, 6, 8), (10, 4, 4), (11, 3, 3)], 10.0),
    "mars": ([(12, 5, 8), (13, 10, 14), (14, 8, 8), (15, 4, 4)], 8.0),
}
LETTER = {"earth": "C", "mercury": "2", "venus": "3", "mars": "4"}
FIRST, LAST = 2371190.5, 2531901.5  # 1780 .. 2220
SLOW_PERIOD = 40.0  # years
# weight of the error seen from the Earth (longitude, arc seconds) beside the
# heliocentric one: near opposition a heliocentric error of Mars is seen
# enlarged about three times, and there the Earth's own remaining error adds
# to it, so Mars is fitted to both
GEO_WEIGHT = {"mars": 1.0}
LAWSON = {"mars": 20}
ARCSEC = 180.0 / math.pi * 3600.0
EARTH_FIT = {}  # the Earth's reference and remaining residuals, for GEO_WEIGHT


def fold(x):
    return x - np.floor(x / 360.0) * 360.0


def elements(name, t):
    a, per, L0, rate, c2, c3, p0, p1, p2, p3, e0, e1, e2, k0, k1, k2, k3, i0, i1, i2 = ELEMENTS[name]
    d = t + 18262.0
    T = d / 36525.0
    L = fold(L0 + rate * d + (c2 * T ** 2 + c3 * T ** 3) / 3600.0)
    peri = fold(p0 + (p1 * T + p2 * T ** 2 + p3 * T ** 3) / 3600.0)
    e = e0 + e1 * T + e2 * T ** 2
    node = fold(k0 + (k1 * T + k2 * T ** 2 + k3 * T ** 3) / 3600.0)
    inc = i0 + (i1 * T + i2 * T ** 2) / 3600.0
    M = fold(L - peri)
    return dict(T=T, L=L, peri=peri, e=e, node=node, inc=inc, M=M, a=a)


def sind(x):
    return np.sin(x * DEG)


def cosd(x):
    return np.cos(x * DEG)


def kepler(name, t):
    """Kepler orbit of date with the classic corrections and start values: (lon, log10 r * 1e9 start, M)."""
    el = elements(name, t)
    T, M, e = el["T"], el["M"], el["e"]
    if name == "earth":
        M = M + (0.266 * sind(119 * T + 31.8) + 6.4 * sind(20.2 * T + 231.19)
                 + (1.882 - 0.016 * T) * sind(150.27 * T + 57.24)) / 3600.0
    if name == "mars":
        M = M + (0.606 * sind(119.051 * T + 212.87) + 52.49 * sind(19.771 * T + 47.48)
                 + 0.319 * sind(773.444 * T + 116.88) + 0.13 * sind(163 * T + 74)
                 + 0.28 * sind(40.8 * T + 300) - (13.5 * T + 37.05)) / 3600.0
    Mr = M * DEG
    E = Mr.copy()
    for _ in range(50):
        E = E + (e * np.sin(E) + Mr - E) / (1 - e * np.cos(E))
    r = el["a"] * (1 - e * np.cos(E))
    v = 2 * np.arctan(np.sqrt((1 + e) / (1 - e)) * np.tan(E / 2)) / DEG
    u = fold(v + el["peri"] - el["node"])
    inc = el["inc"]
    if inc[0] == 0 if hasattr(inc, "__len__") else inc == 0:
        lon = u
    else:
        lon = np.arctan(np.tan(u * DEG) * np.cos(inc * DEG)) / DEG
        lon = np.where((u > 90) & (u < 270), lon + 180, lon)
    lon = fold(lon + el["node"])
    lr, ll = np.zeros_like(lon), np.zeros_like(lon)
    if name == "venus":
        ll = (2.761 - 0.22 * T) * sind(150.27 * T + 237.24) + 0.269 * sind(119.05 * T + 212.2) \
            - 0.208 * sind(1223.5 * T + 175.8)
    if name == "earth":
        mo = elements("moon", t)
        D = fold(mo["L"] - el["L"] + 180)
        l, Me, N, Ls = mo["M"], el["M"], mo["node"], el["L"] - 180
        lr = (13360 * cosd(D) + 30 * cosd(3 * D) + 370 * cosd(D + l) - 1330 * cosd(D - l)
              + 80 * cosd(3 * D - l) - 140 * cosd(D + Me) + 360 * cosd(D - Me) - 30 * cosd(D - l - Me)
              + 30 * cosd(2 * (Ls - N)))
        ll = (0.202 * sind(893.3 * T + 315.6) + 6.454 * sind(D) + 0.013 * sind(3 * D) + 0.177 * sind(D + l)
              - 0.424 * sind(D - l) + 0.039 * sind(3 * D - l) - 0.064 * sind(D + Me) + 0.172 * sind(D - Me)
              - 0.013 * sind(D - l - Me) - 0.013 * sind(2 * (Ls - N)))
    return lon, r, M, lr, ll


def anomaly(index, t):
    v0, rate = ANOMALIES[index]
    return fold(v0 + rate * (t + 36524.0) / 365.25)


def reference(name, step):
    jds, lon, dist = [], [], []
    jd = FIRST
    while jd < LAST:
        n = min(30000, int((LAST - jd) / step) + 1)
        cmd = ["swetest", "-bj%.5f" % jd, "-n%d" % n, "-s%.5f" % step, "-p" + LETTER[name], "-hel", "-true",
               "-nonut", "-fJlR", "-head", "-g,", "-eswe", "-edir" + EPHE]
        out = subprocess.run(cmd, check=True, capture_output=True, text=True)
        if "moshier" in (out.stdout + out.stderr).lower():
            sys.exit("swetest fell back to an analytic theory")
        for line in out.stdout.splitlines():
            f = line.split(",")
            if len(f) < 3:
                continue
            jds.append(float(f[0]))
            lon.append(float(f[1]))
            dist.append(float(f[2]))
        jd += n * step
    return np.array(jds), np.array(lon), np.array(dist)


def freq(name, index, i, j):
    rate_body = ELEMENTS[name][3] / ELEMENTS[name][1] * 0 + 360.0 / ELEMENTS[name][1] * 365.25
    return abs(i * ANOMALIES[index][1] + j * rate_body) / 360.0


def fit(name):
    grid, fmax = GRID[name]
    step = 1.0 / (3.0 * fmax) * 365.25
    jd, rlon, rdist = reference(name, step)
    t = jd - 2433282.0
    lon, r, M, lr, ll = kepler(name, t)
    fixed = FIXED[name]
    for (i, j, k, idx, pr, pl, amp) in fixed:
        arg = i * anomaly(idx, t) + j * M
        ll = ll + amp * cosd(pl - arg)
        lr = lr + k * cosd(pr - arg)
    res_l = ((rlon - (lon + ll / 3600.0) + 180) % 360 - 180) * 3600.0
    res_r = (np.log10(rdist) - np.log10(r)) * 1e9 - lr
    fixed_keys = {(i, j, idx) for (i, j, _, idx, _, _, _) in fixed}
    fixed_keys |= {(-i, -j, idx) for (i, j, idx) in list(fixed_keys)}
    cands = [(0, 0, grid[0][0])]
    for j in range(1, 7):
        cands.append((0, j, grid[0][0]))
    for (idx, imax, jmax) in grid:
        for i in range(1, imax + 1):
            for j in range(-jmax, jmax + 1):
                if (i, j, idx) in fixed_keys or freq(name, idx, i, j) > fmax:
                    continue
                cands.append((i, j, idx))
    # slow combinations of a high multiple of a perturbing anomaly with a low
    # multiple of the body's own: over the fitted span they take up the slow
    # drift of the old mean elements against the modern ephemeris
    rate = 360.0 / ELEMENTS[name][1] * 365.25
    for (idx, _, _) in grid:
        for j in range(1, 13):
            for i in range(-1000, 1001):
                if abs(i * ANOMALIES[idx][1] + j * rate) < 360.0 / SLOW_PERIOD and (i, j, idx) not in cands:
                    cands.append((i, j, idx))

    def design(cs):
        cols = []
        for (i, j, idx) in cs:
            arg = (i * anomaly(idx, t) + j * M) * DEG
            cols.append(np.cos(arg))
            cols.append(np.sin(arg))
        return np.stack(cols, axis=1)

    # geometry of the view from the Earth: the longitude seen from the Earth
    # changes by ga x (heliocentric longitude error) + gb x (log r error) +
    # the Earth's own errors, cg (reference minus the Earth's fitted theory)
    g = GEO_WEIGHT.get(name, 0.0)
    ga = gb = np.zeros_like(t)
    target = np.zeros_like(t)
    if g > 0:
        ea = EARTH_FIT
        if not np.array_equal(ea["jd"], jd):
            sys.exit("the Earth was not fitted at the same moments")
        rho, rE = rdist, ea["dist"]
        gx = rho * cosd(rlon) - rE * cosd(ea["lon"])
        gy = rho * sind(rlon) - rE * sind(ea["lon"])
        delta = np.hypot(gx, gy)
        lam = np.arctan2(gy, gx) / DEG
        ln10 = math.log(10.0) * 1e-9 * ARCSEC
        ga = rho * cosd(rlon - lam) / delta
        gb = rho * sind(rlon - lam) / delta * ln10
        ce = -rE * cosd(ea["lon"] - lam) / delta * ea["el"] - rE * sind(ea["lon"] - lam) / delta * ln10 * ea["er"]
        target = ga * res_l + gb * res_r + ce

    # greedy forward selection: each step takes the candidate that removes
    # most of what is left (longitude in arc seconds, log r weighted as the
    # angle it amounts to, and for GEO_WEIGHT the longitude seen from the
    # Earth), then all chosen terms are refitted together
    W = 4.75e-4
    A = design(cands)
    nl = np.sqrt((A * A).T @ (1 + g * g * ga * ga)) + 1e-30
    nr = np.sqrt((A * A).T @ (W * W + g * g * gb * gb)) + 1e-30
    keep = []
    el, er, eg = res_l.copy(), res_r.copy(), target.copy()

    gw = np.ones_like(t)

    def refit(cols):
        B = A[:, [c for n in cols for c in (2 * n, 2 * n + 1)]]
        g2 = g * g * gw
        if g == 0:
            cl, *_ = np.linalg.lstsq(B, res_l, rcond=None)
            cr, *_ = np.linalg.lstsq(B, res_r, rcond=None)
            return cl, cr, res_l - B @ cl, res_r - B @ cr, target
        # normal equations of the three sets of rows (heliocentric longitude,
        # log r, longitude seen from the Earth)
        wl, wr = 1 + g2 * ga * ga, W * W + g2 * gb * gb
        cross = B.T @ ((g2 * ga * gb)[:, None] * B)
        N = np.block([[B.T @ (wl[:, None] * B), cross], [cross.T, B.T @ (wr[:, None] * B)]])
        rhs = np.concatenate([B.T @ (res_l + g2 * ga * target), B.T @ (W * W * res_r + g2 * gb * target)])
        c = np.linalg.solve(N, rhs)
        cl, cr = c[:B.shape[1]], c[B.shape[1]:]
        return cl, cr, res_l - B @ cl, res_r - B @ cr, target - ga * (B @ cl) - gb * (B @ cr)

    for _ in range(TOTAL[name] - len(fixed)):
        gl = (A.T @ (el + g * g * ga * eg)) / nl
        gr = (A.T @ (W * W * er + g * g * gb * eg)) / nr
        gain = gl[0::2] ** 2 + gl[1::2] ** 2 + gr[0::2] ** 2 + gr[1::2] ** 2
        for n in keep:
            gain[n] = -1
        best = int(np.argmax(gain))
        keep.append(best)
        cl, cr, el, er, eg = refit(keep)
    # the test is the largest error, not the mean square: Lawson's reweighting
    # of the rows seen from the Earth pulls the fit towards the minimax
    for _ in range(LAWSON.get(name, 0) if g > 0 else 0):
        gw = gw * np.abs(eg)
        gw = gw / np.mean(gw)
        cl, cr, el, er, eg = refit(keep)
    keep = [cands[n] for n in keep]
    rows = []
    for n, (i, j, idx) in enumerate(keep):
        amp = math.hypot(cl[2 * n], cl[2 * n + 1])
        pl = math.degrees(math.atan2(cl[2 * n + 1], cl[2 * n])) % 360.0
        k = math.hypot(cr[2 * n], cr[2 * n + 1])
        pr = math.degrees(math.atan2(cr[2 * n + 1], cr[2 * n])) % 360.0
        rows.append((i, j, int(round(k)), idx, round(pr, 2), round(pl, 2), round(amp, 3)))
    # residual after rounding
    fl = np.zeros_like(t)
    fr = np.zeros_like(t)
    for (i, j, k, idx, pr, pl, amp) in rows:
        arg = i * anomaly(idx, t) + j * M
        fl += amp * cosd(pl - arg)
        fr += k * cosd(pr - arg)
    el = res_l - fl
    er = res_r - fr
    sys.stderr.write("%s: %d samples, longitude residual max %.3f\" rms %.3f\", log r max %.0f rms %.0f (1e-9)\n"
                     % (name, len(t), np.max(np.abs(el)), np.sqrt(np.mean(el ** 2)), np.max(np.abs(er)),
                        np.sqrt(np.mean(er ** 2))))
    if g > 0:
        eg = target - ga * fl - gb * fr
        inner = (jd >= 2378496.5) & (jd <= 2524593.5)
        sys.stderr.write("%s: seen from the Earth, longitude residual max %.3f\" (1800-2200: %.3f\") rms %.3f\"\n"
                         % (name, np.max(np.abs(eg)), np.max(np.abs(eg[inner])), np.sqrt(np.mean(eg ** 2))))
    if name == "earth":
        EARTH_FIT.update(jd=jd, lon=rlon, dist=rdist, el=el, er=er)
    return fixed + sorted(rows, key=lambda r: (r[3], r[0], r[1]))


def main():
    arrays = {"earth": "kEarthTerms", "mercury": "kMercuryTerms", "venus": "kVenusTerms", "mars": "kMarsTerms"}
    for name in ("earth", "mercury", "venus", "mars"):
        rows = fit(name)
        print("// %s: %d terms, generated by tools/reference/fit_perturbations.py" % (name, len(rows)))
        print("constexpr TPerturbationTerm %s[] = {" % arrays[name])
        for (i, j, k, idx, pr, pl, amp) in rows:
            print("    {%d, %d, %d, %d, %.2f, %.2f, %.3f}," % (i, j, k, idx, pr, pl, amp))
        print("};")


if __name__ == "__main__":
    main()
