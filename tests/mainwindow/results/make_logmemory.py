#!/usr/bin/env python3
"""Builds a Kelm5 log memory whose workout ring has wrapped, and what a reading of it must give,
from the published log memory map alone (no help from the program's code).

    make_logmemory.py OUTDIR

OUTDIR/logmemory.bin     the 4 MiB log memory (offset 0 = monitor address 0x30000000)
OUTDIR/userdynamic.bin   the 0x2000-byte user-dynamic area (records 0-3 written, 4 on erased)
OUTDIR/favorites.bin     the 0x1000-byte favourites area
OUTDIR/expect/<name>     the arrays a reading must fill: DeviceLogInfo.bin, LogDataAccessTbl.bin,
                         LogDataStorage.bin, LogStrokeInfo.bin, UserDynamic.bin, Favorites.bin,
                         UserStatic.bin, and spiLogCopy.bin (0xFF wherever nothing is read)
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


def word_crc(le):
    return crc32_mpeg2(b"".join(le[i:i + 4][::-1] for i in range(0, len(le), 4)))


assert crc32_mpeg2(b"123456789") == 0x0376E6E7

SIZE = 0x400000
STROKE, STROKE_LEN = 0x1000, 0x1000
TABLE, TABLE_LEN = 0x2000, 0x8000
DIAG_TABLE, DIAG_TABLE_LEN = 0xA000, 0x4000
REGION, REGION_LEN = 0xE000, 0x372000
DIAG, DIAG_LEN = 0x380000, 0x80000


def filler(n, seed):
    # Bytes that differ from 0xFF often and from place to place.
    return bytes(((i * 131 + (i >> 9) * 7 + seed) % 251) for i in range(n))


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "expect"), exist_ok=True)
    words = [0, 0, STROKE, STROKE_LEN, TABLE, TABLE_LEN, DIAG_TABLE, DIAG_TABLE_LEN, REGION, REGION_LEN, DIAG,
             DIAG_LEN] + [0] * 20
    body = struct.pack("<31I", *words[1:])
    crc = word_crc(body)
    assert crc == 0xCB66FB85
    header = struct.pack("<I", crc) + body

    mem = bytearray(filler(SIZE, 3))
    mem[0:128] = header
    mem[128:STROKE] = b"\xFF" * (STROKE - 128)
    table = bytearray(b"\xFF" * TABLE_LEN)
    # Entries (offset @16, length @24, sequence @26): seq 5 at 0x20000, seq 9 at 0x10000 (the
    # newest, before the oldest: the ring has wrapped), seq 7 at 0x30000.
    for i, (offset, length, seq) in enumerate([(0x20000, 0x100, 5), (0x10000, 0x80, 9), (0x30000, 0x40, 7)]):
        e = bytearray(filler(32, 40 + i))
        e[0] = 0x80
        e[16:20] = struct.pack("<I", offset)
        e[24:26] = struct.pack("<H", length)
        e[26:28] = struct.pack("<H", seq)
        table[32 * i:32 * i + 32] = e
    mem[TABLE:TABLE + TABLE_LEN] = table

    storage = bytearray(b"\xFF" * REGION_LEN)
    first = 0x10000 + 0x80 - REGION
    storage[0:first] = mem[REGION:REGION + first]
    storage[0x20000 - REGION:] = mem[0x20000:REGION + REGION_LEN]
    assert first == 0x2080 and 0x20000 - REGION == 0x12000

    copy = bytearray(b"\xFF" * SIZE)
    copy[0:128] = header
    copy[STROKE:STROKE + STROKE_LEN] = mem[STROKE:STROKE + STROKE_LEN]
    copy[TABLE:TABLE + TABLE_LEN] = table
    copy[REGION:REGION + REGION_LEN] = storage

    dynamic = bytearray(b"\xFF" * 0x2000)
    for r in range(4):
        dynamic[256 * r:256 * r + 222] = filler(222, 60 + r)
        dynamic[256 * r:256 * r + 2] = b"\x00\x02"
    favorites = filler(0x1000, 90)
    user_static = bytes([0x11, 0x00]) + b"Kelm5 Memory" + bytes(58 - 14)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(data))

    write("logmemory.bin", mem)
    write("userdynamic.bin", dynamic)
    write("favorites.bin", favorites)
    for name, data in [("DeviceLogInfo.bin", header), ("LogDataAccessTbl.bin", table),
                       ("LogDataStorage.bin", storage), ("LogStrokeInfo.bin", mem[STROKE:STROKE + STROKE_LEN]),
                       ("UserDynamic.bin", dynamic), ("Favorites.bin", favorites),
                       ("UserStatic.bin", user_static), ("spiLogCopy.bin", copy)]:
        write(os.path.join("expect", name), data)


if __name__ == "__main__":
    main()
