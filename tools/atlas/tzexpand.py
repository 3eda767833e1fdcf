"""Expands the rules of the IANA time-zone source (tzdata.zi) into transitions.

Only what the atlas needs: for every zone the list of (UTC second, offset in
seconds, abbreviation, is-summer-time) from its first line up to a horizon
year. The compact source form of Debian's tzdata.zi is read: abbreviated
month and weekday names, "o" for "only", "ma" for "max".
"""

import calendar
import re

MONTHS = {"ja": 1, "f": 2, "mar": 3, "ap": 4, "may": 5, "jun": 6, "jul": 7,
          "au": 8, "s": 9, "o": 10, "n": 11, "d": 12}
FULL_MONTHS = ["january", "february", "march", "april", "may", "june", "july",
               "august", "september", "october", "november", "december"]
WEEKDAYS = {"m": 0, "tu": 1, "w": 2, "th": 3, "f": 4, "sa": 5, "su": 6}
FULL_DAYS = ["monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"]


def month_of(text):
    t = text.lower()
    for i, m in enumerate(FULL_MONTHS):
        if m.startswith(t):
            return i + 1
    raise ValueError("month " + text)


def weekday_of(text):
    t = text.lower()
    for i, d in enumerate(FULL_DAYS):
        if d.startswith(t):
            return i
    raise ValueError("weekday " + text)


def hms(text):
    """'2', '-1', '0:30', '23:59:59' -> seconds."""
    if text in ("-", ""):
        return 0
    sign = 1
    if text.startswith("-"):
        sign, text = -1, text[1:]
    parts = [int(p) for p in text.split(":")]
    while len(parts) < 3:
        parts.append(0)
    return sign * (parts[0] * 3600 + parts[1] * 60 + parts[2])


def time_with_suffix(text):
    """An AT or UNTIL time: (seconds, kind) with kind 'w', 's' or 'u'."""
    kind = "w"
    if text and text[-1] in "wsugz":
        kind = {"w": "w", "s": "s", "u": "u", "g": "u", "z": "u"}[text[-1]]
        text = text[:-1]
    return hms(text), kind


def day_in_month(year, month, on):
    """Day of month of an ON field: '5', 'lastSu', 'Su>=8', 'Sa<=15'."""
    if on.startswith("last"):
        wd = weekday_of(on[4:])
        last = calendar.monthrange(year, month)[1]
        for d in range(last, last - 7, -1):
            if calendar.weekday(year, month, d) == wd:
                return year, month, d
    m = re.match(r"([A-Za-z]+)([<>]=)(\d+)", on)
    if m:
        wd = weekday_of(m.group(1))
        d = int(m.group(3))
        step = 1 if m.group(2) == ">=" else -1
        # The day may run into the next or previous month.
        for _ in range(7):
            y, mo, dd = normalise(year, month, d)
            if calendar.weekday(y, mo, dd) == wd:
                return y, mo, dd
            d += step
        raise ValueError(on)
    return year, month, int(on)


def normalise(year, month, day):
    while day > calendar.monthrange(year, month)[1]:
        day -= calendar.monthrange(year, month)[1]
        month += 1
        if month > 12:
            month, year = 1, year + 1
    while day < 1:
        month -= 1
        if month < 1:
            month, year = 12, year - 1
        day += calendar.monthrange(year, month)[1]
    return year, month, day


def local_seconds(year, month, on, secs):
    y, m, d = day_in_month(year, month, on)
    return calendar.timegm((y, m, d, 0, 0, 0)) + secs


class Rule:
    def __init__(self, f):
        # R NAME FROM TO - IN ON AT SAVE LETTER
        self.name = f[1]
        self.start = int(f[2]) if f[2] not in ("mi", "min") else -9999
        to = f[3]
        if to in ("o", "only"):
            self.end = self.start
        elif to in ("ma", "max"):
            self.end = 9999
        else:
            self.end = int(to)
        self.month = month_of(f[5])
        self.on = f[6]
        self.at, self.at_kind = time_with_suffix(f[7])
        save = f[8]
        if save and save[-1] in "sd":
            save = save[:-1]
        self.save = hms(save)
        self.letter = "" if f[9] == "-" else f[9]


class Era:
    def __init__(self, f):
        # STDOFF RULES FORMAT [UNTIL]
        self.stdoff = hms(f[0])
        self.rules = f[1]
        self.format = f[2]
        self.until = f[3:] if len(f) > 3 else None


def read_tzdata(path):
    rules, zones, links = {}, {}, {}
    current = None
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            f = line.split()
            if f[0] == "R":
                rules.setdefault(f[1], []).append(Rule(f))
                current = None
            elif f[0] == "Z":
                current = zones.setdefault(f[1], [])
                current.append(Era(f[2:]))
            elif f[0] == "L":
                links[f[2]] = f[1]
                current = None
            elif current is not None:
                current.append(Era(f))
    return rules, zones, links


def until_local(u):
    year = int(u[0])
    month = month_of(u[1]) if len(u) > 1 else 1
    on = u[2] if len(u) > 2 else "1"
    secs, kind = time_with_suffix(u[3]) if len(u) > 3 else (0, "w")
    return local_seconds(year, month, on, secs), kind


def to_utc(local, kind, stdoff, save):
    if kind == "u":
        return local
    if kind == "s":
        return local - stdoff
    return local - stdoff - save


def abbreviation(fmt, letter, stdoff, save):
    total = stdoff + save
    if "/" in fmt:
        std, dst = fmt.split("/", 1)
        return dst if save != 0 else std
    if "%s" in fmt:
        return fmt.replace("%s", letter)
    if "%z" in fmt:
        sign = "-" if total < 0 else "+"
        a = abs(total) // 60
        h, m = divmod(a, 60)
        return fmt.replace("%z", f"{sign}{h:02d}" + (f"{m:02d}" if m else ""))
    return fmt


def expand_zone(eras, rules, horizon_year):
    """Transitions of a zone: list of (utc, offset, abbr, dst); the first one
    has utc None (in force since the beginning)."""
    out = []
    start = None  # UTC second where the era begins (None: the beginning)
    horizon = calendar.timegm((horizon_year + 1, 1, 1, 0, 0, 0))
    save, letter = 0, ""
    for era in eras:
        if era.until:
            ul, uk = until_local(era.until)
        else:
            ul, uk = horizon + 86400 * 400, "u"
        if era.rules == "-" or re.match(r"^-?\d", era.rules):
            save = 0 if era.rules == "-" else hms(era.rules)
            out.append((start, era.stdoff + save,
                        abbreviation(era.format, "", era.stdoff, save), save != 0))
            end = to_utc(ul, uk, era.stdoff, save)
        else:
            rl = rules[era.rules]
            y0 = -9999
            y1 = min(int(era.until[0]) if era.until else horizon_year, horizon_year)
            trans = []
            for r in rl:
                for y in range(max(r.start, y0, 1800), min(r.end, y1) + 1):
                    trans.append((local_seconds(y, r.month, r.on, r.at), r))
            trans.sort(key=lambda t: t[0])
            # state at the start of the era: the latest rule change before it
            save = 0
            letter = ""
            for _, r in sorted(trans, key=lambda t: t[0]):
                if r.save == 0:
                    letter = r.letter
                    break
            i = 0
            while i < len(trans):
                loc, r = trans[i]
                utc = to_utc(loc, r.at_kind, era.stdoff, save)
                if start is not None and utc <= start:
                    save, letter = r.save, r.letter
                    i += 1
                    continue
                break
            out.append((start, era.stdoff + save,
                        abbreviation(era.format, letter, era.stdoff, save), save != 0))
            while i < len(trans):
                loc, r = trans[i]
                utc = to_utc(loc, r.at_kind, era.stdoff, save)
                end_now = to_utc(ul, uk, era.stdoff, save)
                if utc >= end_now:
                    break
                save, letter = r.save, r.letter
                out.append((utc, era.stdoff + save,
                            abbreviation(era.format, letter, era.stdoff, save), save != 0))
                i += 1
            end = to_utc(ul, uk, era.stdoff, save)
        start = end
        if start > horizon:
            break
    # merge repeats and drop changes past the horizon
    merged = []
    for t in fold_early_changes(out):
        if t[0] is not None and t[0] >= horizon:
            break
        if merged and merged[-1][1] == t[1] and merged[-1][2] == t[2]:
            continue
        if merged and t[0] is not None and merged[-1][0] is not None and t[0] <= merged[-1][0]:
            merged[-1] = t
            continue
        merged.append(t)
    return merged


def fold_early_changes(changes):
    """Folds a change into the one before it when it comes, on the clock, no
    later than that one: the clock never shows the short period between
    them. This happens where a zone line ends at the very clock time at which
    a rule of the next line changes the clock; the rule's moment is worked
    out with the new line's standard offset and no summer time yet, so it
    lands a little after the line's start (Germany's change to the Soviet
    zone's midsummer time on 24.5.1945, Argentina's on 3.10.1999). The
    compiled zone files of the system are made the same way."""
    kept = []
    for t in changes:
        if len(kept) >= 2 and t[0] is not None and t[0] + kept[-1][1] <= kept[-1][0] + kept[-2][1]:
            kept[-1] = (kept[-1][0],) + tuple(t[1:])
            continue
        kept.append(t)
    return kept


def time_year(utc):
    import time
    return time.gmtime(utc).tm_year if utc > -62135596800 else 1
