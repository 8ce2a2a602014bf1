#!/usr/bin/env python3
"""Writes the nine default Kelm5 logbook files: a logbook with one user record and no workouts,
laid out as the monitor's log memory is (access table at 0x2000, record region at 0xE000).

    make-default-logbook.py OUTDIR

A new flash drive is set up with these files, and a missing or corrupt file of a drive's logbook is
replaced by its default copy. Standard library only. The logbook's CRC-32 (polynomial 0x04C11DB7,
most significant bit first, initial value all ones, no reflection, no final XOR, over little-endian
32-bit words) is a plain bitwise routine checked on start against the published CRC-32/MPEG-2 check
value.
"""

import os
import struct
import sys

POLY = 0x04C11DB7


def crc32_mpeg2(data, crc=0xFFFFFFFF):
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ POLY) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def word_crc(le_bytes):
    """CRC of little-endian words: each word's bytes are taken most significant first."""
    return crc32_mpeg2(b"".join(le_bytes[i:i + 4][::-1] for i in range(0, len(le_bytes), 4)))


assert crc32_mpeg2(b"123456789") == 0x0376E6E7

# Header words 2 to 11: stroke information, workout access table, stroke (diagnostic) access table,
# workout record region and stroke (diagnostic) record region, as offset and length each.
REGIONS = [0x1000, 0x1000, 0x2000, 0x8000, 0xA000, 0x4000, 0xE000, 0x372000, 0x380000, 0x80000]
ACCESS_BASE, STORAGE_BASE, STROKE_TBL_BASE, STROKE_BASE = 0x2000, 0xE000, 0xA000, 0x380000


def device_log_info():
    words = [0, 0] + REGIONS + [0] * 20
    body = struct.pack("<31I", *words[1:])
    crc = word_crc(body)
    assert crc == 0xCB66FB85, "header CRC differs from the published fixture's"
    return struct.pack("<I", crc) + body


def user_static():
    # A defined Kelm5 user (0x11) with an empty name; the set-up writes the name from byte 2.
    return bytes([0x11, 0x00]) + bytes(56)


def user_dynamic():
    # One dynamic record of three equal 74-byte copies (big-endian): byte sum, record identifier 2,
    # all totals, counts, dates and monthly sums zero, no workout chain.
    body = struct.pack(">BBIIIHHH12H12HI", 0x02, 0x00, 0, 0, 0, 0, 0, 0, *([0] * 24), 0xFFFFFF)
    copy = struct.pack(">H", sum(body) & 0xFFFF) + body
    assert len(copy) == 74
    return copy * 3


def favorites():
    # The monitor's five factory favourites: a header of 128 bytes, five 20-byte slots, interval
    # records from byte 1024 (pointers are flash addresses from 0x3000), 0xFF elsewhere.
    slots = [
        (0x93, 6, 0, 30, 30, 0, 0, [], 0),
        (0x93, 8, 7, 60, 60, 0, 0, [(120, 120), (180, 180), (240, 240), (180, 180), (120, 120), (60, 60)], 0),
        (0x93, 8, 4, 180, 2000, 0, 0x80, [(1500, 180), (1000, 180), (500, 180)], 0x80),
        (0x93, 8, 9, 20, 100, 0, 0, [(100, 20)] * 3 + [(100, 120)] + [(100, 20)] * 4, 0),
        (0x93, 3, 0, 0, 42195, 2000, 0x80, [], 0),
    ]
    fav = bytearray(b"\xFF" * 4096)
    off = 1024
    for i, (ident, wtype, count, rest, work, split, timeflag, recs, kind) in enumerate(slots):
        pointer = (0x3000 + off) if recs else 0xFFFFFF
        fav[128 + 20 * i:148 + 20 * i] = struct.pack(">BBBBIHHBB2sI", ident, wtype, count, rest, work, 0, split,
                                                    timeflag, 0, b"\0\0", pointer)
        for j, (w, r) in enumerate(recs):
            nxt = 0x3000 + off + 18 if j + 1 < len(recs) else 0xFFFFFF
            fav[off:off + 18] = struct.pack(">BBIBBHBB2sI", 0x94, 0, w, r, 0, 0, kind, 0, b"\0\0", nxt)
            off += 18
    fav[4:18] = struct.pack("<IIIH", 0x3080, 0x3FFF, 0x00800000, 0x0400)
    fav[18:128] = bytes(110)
    fav[2:4] = struct.pack("<H", sum(fav[128:4096]) & 0xFFFF)
    fav[0:2] = struct.pack(">H", sum(fav[2:128]) & 0xFFFF)
    return bytes(fav)


def log_stroke_info():
    # Every input and output pointer at the start of its region: nothing logged yet.
    words = [0] * 12
    words[1] = words[2] = ACCESS_BASE
    words[3] = words[4] = STORAGE_BASE
    words[5] = words[6] = STROKE_TBL_BASE
    words[7] = words[8] = STROKE_BASE
    words[9] = 1
    body = struct.pack("<11I", *words[1:])
    return struct.pack("<I", word_crc(body)) + body


FILES = {
    "DeviceLogInfo.bin": device_log_info(),
    "LogDataAccessTbl.bin": b"\xFF" * 0x8000,   # 1024 free entries
    "LogDataStorage.bin": b"\xFF" * 0x1000,     # erased record region
    "UserStatic.bin": user_static(),
    "UserDynamic.bin": user_dynamic(),
    "Favorites.bin": favorites(),
    "LogStrokeInfo.bin": log_stroke_info(),
    "StrokeDataAccessTbl.bin": b"\xFF" * 32,
    "StrokeDataStorage.bin": b"\xFF" * 64,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
