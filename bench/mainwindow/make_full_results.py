#!/usr/bin/env python3
"""Builds the full sources of the results transfer benchmark from the published layouts, with the
record builders of the card and logbook test scripts (no help from the program's code).

    make_full_results.py OUTDIR

OUTDIR/card.bin                 a full 32 KB card (every byte of its log area holds a record)
OUTDIR/<ring>/logmemory.bin     a Kelm5 log memory (offset 0 = monitor address 0x30000000) whose
                                access table is full: 1024 live entries, sequence 1 at index 0
OUTDIR/<ring>/userdynamic.bin   the user-dynamic area: record 0 holds the three copies that match
                                the workouts, record 1 is erased
OUTDIR/<ring>/favorites.bin     the favourites area
OUTDIR/expect.json              users and workout counts of the card and the logbook, and per ring
                                the byte ranges a reading moves

<ring> is "straight" (records packed from the start of the record region) or "wrapped" (the ring
has wrapped: the oldest record lies behind the newest, so the region is read in two pieces).
"""

import json
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "cardimage", "image"))
sys.path.insert(0, os.path.join(ROOT, "tests", "cardimage", "logbook"))

import make_card_images as cards  # noqa: E402
import make_logbooks as logbooks  # noqa: E402

MEMORY = 0x400000
STROKE, STROKE_LEN = 0x1000, 0x1000
TABLE, TABLE_LEN = 0x2000, 0x8000
DIAG_TABLE, DIAG_TABLE_LEN = 0xA000, 0x4000
REGION, REGION_LEN = 0xE000, 0x372000
DIAG, DIAG_LEN = 0x380000, 0x80000
DYNAMIC_AREA, FAVORITES_AREA = 0x2000, 0x1000
ENTRIES = TABLE_LEN // 32


def header():
    words = [0, 0x4B4C3541, STROKE, STROKE_LEN, TABLE, TABLE_LEN, DIAG_TABLE, DIAG_TABLE_LEN, REGION, REGION_LEN,
             DIAG, DIAG_LEN] + [0] * 20
    body = struct.pack("<31I", *words[1:])
    return struct.pack("<I", logbooks.word_crc(body)) + body


def workouts():
    """1024 workouts, oldest first, one every 7 hours 13 minutes from 2025-01-02: a mix of fixed
    workouts with up to 30 splits and interval workouts with up to 20 intervals."""
    rng = random.Random(1024)
    out = []
    minute = 0
    for i in range(ENTRIES):
        total = 6 * 60 + minute
        day, rest = divmod(total, 24 * 60)
        y, m, d = 2025, 1, 2
        days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
        d += day
        while d > days[m - 1]:
            d -= days[m - 1]
            m += 1
            if m > 12:
                m, y = 1, y + 1
        date, time = logbooks.pack_date(y, m, d), logbooks.pack_time(rest // 60, rest % 60)
        minute += 7 * 60 + 13
        pick = i % 6
        if pick in (0, 1, 2):
            w = logbooks.Workout("fixed", [1, 3, 5][pick], date, time, rng.randrange(4, 31), i % 200)
        elif pick == 3:
            w = logbooks.Workout("fixedinterval", 7, date, time, rng.randrange(2, 21), i % 200,
                                 interval_kind=0x00)
        elif pick == 4:
            w = logbooks.Workout("fixedinterval", 6, date, time, rng.randrange(2, 21), i % 200,
                                 interval_kind=0x80)
        else:
            w = logbooks.Workout("variable", 8, date, time, rng.randrange(2, 17), i % 200)
        out.append(w)
    return out


def log_memory(ws, wrapped):
    """The log memory and the region offsets of the oldest and newest records."""
    total = sum(w.size for w in ws)
    assert total < REGION_LEN
    # Straight: packed from the region start. Wrapped: the oldest half sits at the end of the
    # region (after the place where the monitor wrapped), the newest half from the region start.
    start = REGION_LEN - sum(w.size for w in ws[: ENTRIES // 2]) - 4096 if wrapped else 0
    at = start
    previous = 0xFFFFFF
    memory = bytearray(b"\xff" * MEMORY)
    memory[0:128] = header()
    table = bytearray()
    for seq, w in enumerate(ws, start=1):
        if at + w.size > REGION_LEN:
            at = 0  # a record never straddles the end of the region
        w.address = REGION + at
        memory[w.address: w.address + w.size] = w.record(previous)
        table += w.entry(w.address, seq)
        previous = w.address
        at += w.size
    assert len(table) == TABLE_LEN
    memory[TABLE: TABLE + TABLE_LEN] = table
    words = [0] * 12
    words[1] = words[2] = TABLE + 32 * (ENTRIES - 1)
    words[3] = REGION + at
    words[4] = ws[-1].address
    body = struct.pack("<11I", *words[1:])
    memory[STROKE: STROKE + 48] = struct.pack("<I", logbooks.word_crc(body)) + body
    oldest, newest = ws[0].address - REGION, ws[-1].address - REGION
    return memory, oldest, newest


def reading_ranges(ws, oldest, newest):
    """The byte ranges (offset, length) a reading of the log memory moves, in its order."""
    end = newest + ws[-1].size
    ranges = [(0, 128), (TABLE, TABLE_LEN)]
    if newest >= oldest:
        ranges.append((REGION, end))
    else:
        ranges.append((REGION, end))
        ranges.append((REGION + oldest, REGION_LEN - oldest))
    ranges.append((STROKE, STROKE_LEN))
    return ranges


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    card = cards.full_card()
    image = card.build()
    assert len(image) == 32768
    with open(os.path.join(out, "card.bin"), "wb") as f:
        f.write(image)
    users = []
    for slot in sorted(card.users):
        name = card.users[slot][0]
        count = sum(1 for w in card.workouts if w.user == card.user_number(slot))
        users.append({"name": name, "workouts": count, "bike": False})

    ws = workouts()
    dynamic = bytearray(b"\xff" * DYNAMIC_AREA)
    favorites = bytes(logbooks.favorites_from(logbooks.canonical_favorite_slots(), logbooks.HEADER_PAD))
    expect = {"card": users, "logbook": [{"name": "Kelm5 Memory", "workouts": len(ws), "bike": False}],
              "recordBytes": sum(w.size for w in ws)}
    for ring in ("straight", "wrapped"):
        memory, oldest, newest = log_memory(ws, ring == "wrapped")
        assert (newest < oldest) == (ring == "wrapped")
        copy = logbooks.dynamic_copy(ws, 10, 0x00, ws[-1].address)
        dynamic[0:222] = copy * 3
        folder = os.path.join(out, ring)
        os.makedirs(folder, exist_ok=True)
        for name, data in (("logmemory.bin", memory), ("userdynamic.bin", dynamic), ("favorites.bin", favorites)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bytes(data))
        expect[ring] = {"ranges": reading_ranges(ws, oldest, newest)}
    with open(os.path.join(out, "expect.json"), "w") as f:
        json.dump(expect, f, indent=1)


if __name__ == "__main__":
    main()
