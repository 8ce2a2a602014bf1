#!/usr/bin/env python3
"""Builds a Kelm5 log memory that holds real workouts: the model fixture's logbook (the same
record layouts, links and CRCs) placed where a monitor keeps it, the access table at 0x2000 and
the record region at 0xE000, and the user-dynamic area of 256-byte records with the fixture's
record first.

    make_kelm5_workouts.py OUTDIR

OUTDIR/logmemory.bin     the 4 MiB log memory (offset 0 = monitor address 0x30000000)
OUTDIR/userdynamic.bin   the 0x2000-byte user-dynamic area
"""

import importlib.util
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("make_fixtures", os.path.join(HERE, "../../model/make_fixtures.py"))
fixtures = importlib.util.module_from_spec(spec)
spec.loader.exec_module(fixtures)

TABLE, TABLE_LENGTH = 0x2000, 0x8000
REGION, REGION_LENGTH = 0xE000, 0x372000
STROKE_INFO, STROKE_INFO_LENGTH = 0x1000, 48


def main():
    out = sys.argv[1]
    files = os.path.join(out, "files")
    # Record addresses, links and table entries follow the places the builder is given.
    fixtures.ACCESS_BASE = TABLE
    fixtures.STORAGE_BASE = REGION
    fixtures.build_logbook(files, "Kelm5 Memory")

    def read(name):
        with open(os.path.join(files, name), "rb") as f:
            return f.read()

    header = bytearray(read("DeviceLogInfo.bin"))
    for word, value in ((2, STROKE_INFO), (3, STROKE_INFO_LENGTH), (4, TABLE), (5, TABLE_LENGTH),
                        (8, REGION), (9, REGION_LENGTH)):
        header[4 * word: 4 * word + 4] = struct.pack("<I", value)
    header[0:4] = struct.pack("<I", fixtures.crc_words_le(bytes(header[4:128])))

    memory = bytearray(b"\xff" * 0x400000)
    memory[0:128] = header
    memory[STROKE_INFO:STROKE_INFO + STROKE_INFO_LENGTH] = read("LogStrokeInfo.bin")
    table = read("LogDataAccessTbl.bin")
    memory[TABLE:TABLE + len(table)] = table
    storage = read("LogDataStorage.bin")
    memory[REGION:REGION + len(storage)] = storage
    with open(os.path.join(out, "logmemory.bin"), "wb") as f:
        f.write(memory)

    dynamic = read("UserDynamic.bin")
    area = bytearray(b"\xff" * 0x2000)
    area[0:len(dynamic)] = dynamic
    with open(os.path.join(out, "userdynamic.bin"), "wb") as f:
        f.write(area)


if __name__ == "__main__":
    main()
