#!/usr/bin/python3
"""Checks a JSON file written by the program against a schema and the text rules of the record.

    validate_json.py SCHEMA FILE [--compact | --indented]

Beside the schema: every object's members are in ascending key order (as the program writes
them), every "date" is a real local date and time, and the text is compact (no line break) or
indented by four blanks. Prints each fault and exits 1 when there is any.
"""
import datetime
import json
import sys

import jsonschema

faults = []


def pairs(items):
    keys = [k for k, _ in items]
    if keys != sorted(keys):
        faults.append("members not in key order: %s" % keys)
    out = dict(items)
    if "date" in out and isinstance(out["date"], str):
        try:
            datetime.datetime.strptime(out["date"], "%Y-%m-%d %H:%M:%S")
        except ValueError:
            faults.append("not a date: %r" % out["date"])
    return out


def main():
    schema_path, data_path = sys.argv[1], sys.argv[2]
    mode = sys.argv[3] if len(sys.argv) > 3 else ""
    with open(schema_path) as f:
        schema = json.load(f)
    with open(data_path, "rb") as f:
        raw = f.read()
    data = json.loads(raw.decode("utf-8"), object_pairs_hook=pairs)
    if mode == "--compact" and b"\n" in raw.rstrip(b"\n"):
        faults.append("not compact")
    if mode == "--indented" and not raw.startswith(b"{\n    \"") and raw.strip() != b"{\n}":
        faults.append("not indented by four blanks")
    validator = jsonschema.Draft7Validator(schema)
    for error in sorted(validator.iter_errors(data), key=lambda e: list(e.absolute_path)):
        faults.append("%s: %s" % ("/".join(str(p) for p in error.absolute_path), error.message))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
