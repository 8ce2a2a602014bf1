#!/usr/bin/python3
"""Reads the program's settings file (Qt's INI form) the way another program would and prints
the top-level keys, percent-decoded, with their values as one JSON object.

    read_settings.py INI_FILE
"""
import configparser
import json
import sys
from urllib.parse import unquote

parser = configparser.RawConfigParser(interpolation=None, strict=False)
parser.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    parser.read_file(f)
values = {}
if parser.has_section("General"):
    for key, value in parser.items("General"):
        values[unquote(key)] = value
print(json.dumps(values, sort_keys=True))
