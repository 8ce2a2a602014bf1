#!/usr/bin/env python3
"""Reads a CSV export with Python's csv module and checks its shape.

Usage: check_csv.py FILE DELIMITER EXPECT_JSON
EXPECT_JSON: [{"name": ..., "workouts": n, "bike": bool}, ...] for the users in file order.
"""
import csv
import json
import re
import sys


def fail(msg):
    print(msg)
    sys.exit(1)


path, delim, expect = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
with open(path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, delimiter=delim))

if rows[0] != ["Velmarix Zurevid - Version 7.14.0"]:
    fail(f"title row {rows[0]!r}")
i = 1
date = re.compile(r"^\d{4}-\d\d-\d\d$")
for user in expect:
    name = user["name"]
    if rows[i] != ["Log Data for:", name]:
        fail(f"row {i}: expected the block of {name!r}, got {rows[i]!r}")
    section = rows[i + 1]
    if len(section) != 17 or section[5] != "Total Workout Results" or section[9] != "Split or Work Interval Results" \
            or section[13] != "Results Calculated by Formulas" or section[16] != "Interval Rest Results":
        fail(f"section row {section!r}")
    i += 2
    if user["workouts"] == 0:
        if rows[i:i + 2] != [[], []]:
            fail(f"row {i}: no workouts expected, got {rows[i:i + 2]!r}")
        i += 2
        continue
    columns = rows[i]
    if len(columns) != 19 or columns[0] != "" or columns[1] != "Name":
        fail(f"column row {columns!r}")
    if columns[13] != ("/1000m" if user["bike"] else "/500m") or columns[7] != ("Avg RPM" if user["bike"] else "Avg SPM"):
        fail(f"column names {columns!r}")
    i += 1
    summaries = 0
    while i < len(rows):
        row = rows[i]
        i += 1
        if row == []:
            # An empty line comes before every workout; the one not followed by a workout ends the block.
            if i < len(rows) and len(rows[i]) >= 16 and rows[i][:2] == ["", name]:
                continue
            break
        if row[0] != "" or row[1] != name or not date.match(row[2]) or not re.match(r"^\d\d:\d\d$", row[3]):
            fail(f"row {i - 1}: {row!r}")
        if len(row) == 16 and row[5] != "":
            summaries += 1
            if any(row[k] for k in (9, 10, 11, 12)):
                fail(f"summary with interval columns {row!r}")
        elif len(row) == 16:
            if any(row[k] for k in (5, 6, 7, 8)) or not row[9]:
                fail(f"split or interval row {row!r}")
        elif len(row) == 18:
            if any(row[5:17]) or not row[17]:
                fail(f"fixed-interval rest row {row!r}")
        elif len(row) == 19:
            if any(row[5:16]) or not row[16]:
                fail(f"variable-interval rest row {row!r}")
        else:
            fail(f"row of {len(row)} fields: {row!r}")
    if summaries != user["workouts"]:
        fail(f"{name!r}: {summaries} workouts instead of {user['workouts']}")
if i < len(rows) and any(rows[i:]):
    fail(f"trailing rows {rows[i:]!r}")
print("ok")
