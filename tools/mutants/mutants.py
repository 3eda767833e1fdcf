#!/usr/bin/env python3
"""Breaks one C++ source on purpose, one small change at a time, and tells
which changes the tests let pass.

    tools/mutants/mutants.py SOURCE --target test_calc [--filter 'Aspect*']
                             [--max 60] [--build build] [--seed 1]

Every mutant is one rule applied at one place: a comparison or arithmetic
operator swapped, && and || exchanged, the condition of an if negated, a
number changed, or a statement deleted. Each one is written over SOURCE,
the test program is built (with ccache and -j3 only that target) and run
with the filter; the source is put back after each. A mutant that does not
build is left out of the count. A surviving mutant is either a behaviour no
test looks at or code that makes no difference; the list says which places
to look at.

A change to a calculation, a file format or a parser ends with a short run
on each source file it touched (say --max 12 with a seed of your own, and the
filter of that file's tests). Each survivor that alters what a user sees or
what a file holds gets a test that fails with the change made by hand; one
that alters nothing (an equivalent change) is noted with the reason. The run
writes over the source in place: start it only in a tree of your own, with
nothing else building there.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Binary operators with a blank on each side, as the sources are formatted;
# templates (std::vector<int>) and arrows are never written so.
SWAPS = [
    (" == ", " != "), (" != ", " == "),
    (" < ", " <= "), (" <= ", " < "), (" > ", " >= "), (" >= ", " > "),
    (" && ", " || "), (" || ", " && "),
    (" + ", " - "), (" - ", " + "), (" * ", " / "), (" / ", " * "),
]
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d+|\d+)(?![\w.])")
STATEMENT = re.compile(r"^\s*(?!return\b|case\b|default\b|break\b|continue\b|else\b)"
                       r"[A-Za-z_][\w:.\->\[\]]*\s*(\(|=|\+=|-=|\*=|/=|\|=|&=|\+\+|--).*;\s*$")


def code_part(line):
    """The line without a trailing // comment, and whether to skip it."""
    stripped = line.strip()
    if not stripped or stripped.startswith(("//", "#", "*", "/*")):
        return None
    at = line.find("//")
    return line if at < 0 else line[:at]


def outside_strings(code, index):
    """True when index does not lie inside a string or character literal."""
    quote = None
    i = 0
    while i < index:
        c = code[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        i += 1
    return quote is None


def negate_if(code):
    """Each `if (cond)` of the line with its condition negated."""
    out = []
    for m in re.finditer(r"\bif \(", code):
        start = m.end()
        depth = 1
        i = start
        while i < len(code) and depth:
            depth += {"(": 1, ")": -1}.get(code[i], 0)
            i += 1
        if depth == 0:
            cond = code[start:i - 1]
            out.append((code[:start] + "!(" + cond + ")" + code[i - 1:], "negated if (" + cond + ")"))
    return out


def mutants_of(lines):
    found = []
    for number, line in enumerate(lines):
        code = code_part(line)
        if code is None:
            continue
        rest = line[len(code):]
        for old, new in SWAPS:
            start = 0
            while True:
                at = code.find(old, start)
                if at < 0:
                    break
                start = at + 1
                if outside_strings(code, at):
                    found.append((number, code[:at] + new + code[at + len(old):] + rest,
                                  f"'{old.strip()}' -> '{new.strip()}'"))
        for m in NUMBER.finditer(code):
            if not outside_strings(code, m.start()):
                continue
            text = m.group(1)
            value = float(text) if "." in text else int(text)
            for replacement in ({value + 1, 0} - {value}):
                shown = f"{replacement:g}" if isinstance(replacement, float) else str(replacement)
                if "." in text and "." not in shown:
                    shown += ".0"
                found.append((number, code[:m.start()] + shown + code[m.end():] + rest,
                              f"{text} -> {shown}"))
        for mutated, what in negate_if(code):
            found.append((number, mutated + rest, what))
        if STATEMENT.match(code) and not code.rstrip().endswith(("{", ",")):
            indent = code[:len(code) - len(code.lstrip())]
            found.append((number, indent + ";  // deleted\n", "statement deleted"))
    return found


def run(command, timeout, cwd=None):
    try:
        done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                                        QT_FONT_DPI="96"))
        return done.returncode, done.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source")
    parser.add_argument("--target", required=True, help="test program to build and run, e.g. test_calc")
    parser.add_argument("--filter", default="*", help="gtest filter of the tests to run")
    parser.add_argument("--max", type=int, default=60, help="at most this many mutants")
    parser.add_argument("--build", default="build")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=300, help="seconds for one test run")
    args = parser.parse_args()

    source = os.path.abspath(args.source)
    with open(source, encoding="utf-8") as f:
        original = f.read()
    lines = original.splitlines(keepends=True)
    candidates = mutants_of(lines)
    random.Random(args.seed).shuffle(candidates)
    chosen = sorted(candidates[:args.max], key=lambda c: c[0])
    binary = os.path.join(args.build, "tests", args.target)
    build = ["cmake", "--build", args.build, "--parallel", str(args.jobs), "--target", args.target]

    code, output = run(build, 1800)
    if code != 0:
        sys.exit("the unchanged source does not build:\n" + output[-3000:])
    code, output = run([binary, f"--gtest_filter={args.filter}"], args.timeout)
    if code != 0:
        sys.exit("the tests fail on the unchanged source:\n" + output[-3000:])

    backup = os.path.join(tempfile.gettempdir(), "mutants-" + os.path.basename(source) + ".orig")
    shutil.copyfile(source, backup)
    print(f"{len(candidates)} mutants by the rules, {len(chosen)} tried; original kept in {backup}",
          flush=True)
    results = {"killed": 0, "survived": 0, "no build": 0, "timeout": 0}
    survivors = []
    try:
        for index, (number, mutated, what) in enumerate(chosen, 1):
            changed = lines[:number] + [mutated] + lines[number + 1:]
            with open(source, "w", encoding="utf-8") as f:
                f.write("".join(changed))
            started = time.time()
            code, _ = run(build, 1800)
            if code != 0:
                verdict = "no build"
            else:
                code, _ = run([binary, f"--gtest_filter={args.filter}"], args.timeout)
                verdict = "timeout" if code is None else ("survived" if code == 0 else "killed")
            results[verdict] += 1
            print(f"[{index}/{len(chosen)}] {verdict:8} line {number + 1}: {what}"
                  f"  ({time.time() - started:.0f} s)", flush=True)
            if verdict == "survived":
                survivors.append((number + 1, what, lines[number].strip(), mutated.strip()))
    finally:
        with open(source, "w", encoding="utf-8") as f:
            f.write(original)
        run(build, 1800)
    print("\n" + ", ".join(f"{k}: {v}" for k, v in results.items()))
    for number, what, before, after in survivors:
        print(f"SURVIVED line {number}: {what}\n    {before}\n    {after}")


if __name__ == "__main__":
    main()
