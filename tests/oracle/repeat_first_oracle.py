#!/usr/bin/env python3
"""Compares the first occurrences of random solar repetition rules (kinds
4-7) with python-dateutil's rrule. Usage: repeat_first_oracle.py DUMP.
Exits 77 when dateutil is not installed."""
import random
import subprocess
import sys
from datetime import date, datetime, timedelta

try:
    from dateutil.rrule import rrule, MONTHLY, YEARLY, SU, MO, TU, WE, TH, FR, SA
except ImportError:
    print("python3-dateutil is not installed: skipped")
    sys.exit(77)

WEEKDAYS = [SU, MO, TU, WE, TH, FR, SA]  # 1 = Sunday
COUNT = 20000


def draw(rng):
    kind = rng.randint(4, 7)
    interval = rng.randint(1, 99)
    day = rng.randint(1, 31)
    order = rng.randint(1, 5)
    weekday = rng.randint(1, 7)
    month = rng.randint(1, 12)
    start_day = date(1950, 1, 1) + timedelta(days=rng.randint(0, (date(2100, 12, 31) - date(1950, 1, 1)).days))
    start = datetime(start_day.year, start_day.month, start_day.day, rng.randint(0, 23), rng.choice([0, 30, 59]), 0)
    ref = start_day + timedelta(days=rng.randint(0, 400))
    end = start_day + timedelta(days=rng.randint(0, 3000)) if rng.random() < 0.5 else None
    return kind, interval, day, order, weekday, month, start, ref, end


def expected(kind, interval, day, order, weekday, month, start, ref, end):
    until = datetime(end.year, end.month, end.day, 23, 59, 59) if end else None
    nth = WEEKDAYS[weekday - 1](-1 if order == 5 else order)
    if kind == 4:
        rule = rrule(MONTHLY, interval=interval, bymonthday=day, dtstart=start, until=until)
    elif kind == 5:
        rule = rrule(MONTHLY, interval=interval, byweekday=nth, dtstart=start, until=until)
    elif kind == 6:
        rule = rrule(YEARLY, interval=interval, bymonth=month, bymonthday=day, dtstart=start, until=until)
    else:
        rule = rrule(YEARLY, interval=interval, bymonth=month, byweekday=nth, dtstart=start, until=until)
    first = rule.after(datetime(ref.year, ref.month, ref.day), inc=True)
    return first.strftime("%Y-%m-%d %H:%M:%S") if first else "refused"


def main():
    rng = random.Random(20250304)
    rules = [draw(rng) for _ in range(COUNT)]
    lines = []
    for kind, interval, day, order, weekday, month, start, ref, end in rules:
        lines.append("%d %d %d %d %d %d %s %s %s" % (
            kind, interval, day, order, weekday, month, start.strftime("%Y-%m-%dT%H:%M:%S"),
            ref.isoformat(), end.isoformat() if end else "-"))
    out = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    got = out.stdout.splitlines()
    if len(got) != len(rules):
        print("the dump answered %d lines for %d rules" % (len(got), len(rules)))
        return 1
    differences = 0
    for line, rule, answer in zip(lines, rules, got):
        want = expected(*rule)
        if want != answer:
            differences += 1
            if differences <= 20:
                print("%s: ours %s, rrule %s" % (line, answer, want))
    print("%d rules, %d differences" % (len(rules), differences))
    return 0 if differences == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
