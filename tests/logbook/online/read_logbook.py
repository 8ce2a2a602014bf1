#!/usr/bin/python3
"""Reads a local logbook file the way another program would, and prints its content as
{"<ranking id>": [[date, distance, time, id], ...]} in the file's own order, one JSON line."""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    logbook = json.load(f)
summary = {}
for key, user in logbook.items():
    summary[key] = [[w["date"], w["distance"], w["time"], w.get("id", 0)] for w in user["workouts"]]
print(json.dumps(summary, sort_keys=True))
