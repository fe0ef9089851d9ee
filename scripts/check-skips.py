#!/usr/bin/env python3
"""Fails when a test was skipped, unless its reason says why it cannot run
anywhere (listed below). Reads ctest's console output (tests skipped as a
whole) and ctest's full log (GoogleTest cases skipped inside a program).

usage: check-skips.py <ctest console output> <Testing/Temporary/LastTest.log>
"""
import re
import sys

# Reasons no machine can remove, each with why.
CANNOT_RUN_ANYWHERE = {
    # The offscreen platform the tests run on has no keyboard focus.
    "no focus on this platform",
}

console, log = sys.argv[1], sys.argv[2]
found = []

outputs = {}
with open(log, encoding="utf-8", errors="replace") as f:
    name, lines, inside = None, [], False
    for line in f:
        m = re.match(r"^\d+/\d+ Test: (\S+)", line)
        if m:
            name, lines, inside = m.group(1), [], False
            continue
        if line.startswith("Output:"):
            inside = True
            continue
        if line.startswith("<end of output>"):
            inside = False
            outputs[name] = lines
            continue
        if inside:
            lines.append(line.rstrip("\n"))

for test, lines in outputs.items():
    current, reason = None, []
    for line in lines:
        m = re.match(r"^\[ RUN      \] (\S+)", line)
        if m:
            current, reason = m.group(1), []
            continue
        m = re.match(r"^\[  SKIPPED \] (\S+) \(", line)
        if m and current == m.group(1):
            text = " ".join(l.strip() for l in reason if l.strip() and not l.strip().endswith(": Skipped"))
            found.append((f"{test}: {current}", text))
            current = None
            continue
        if current:
            reason.append(line)

with open(console, encoding="utf-8", errors="replace") as f:
    for line in f:
        m = re.search(r"Test\s+#\d+: (\S+) \.+\s*\*\*\*(Skipped|Not Run)", line)
        if m:
            test = m.group(1)
            text = " ".join(l.strip() for l in outputs.get(test, []) if l.strip())
            found.append((test, text or m.group(2)))

bad = [(t, r) for t, r in found if r not in CANNOT_RUN_ANYWHERE]
for t, r in found:
    mark = "skipped" if (t, r) in bad else "skipped (cannot run anywhere)"
    print(f"{mark}: {t}: {r}")
if bad:
    print(f"{len(bad)} test(s) skipped that must run here: install what they name", file=sys.stderr)
    sys.exit(1)
