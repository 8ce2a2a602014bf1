#!/usr/bin/env python3
"""Builds card images and Kelm5 logbook files from the record layouts alone, laid out the way a
written-back card or logbook is laid out (records packed oldest first, links, checksums, CRC-32),
plus a JSON file with what the model should read from them.

Usage: make_fixtures.py OUTDIR
"""
import json
import os
import random
import struct
import sys
import zlib

rnd = random.Random(20091205)
NO_RECORD = 0x00FFFFFF


def rb():
    return rnd.randrange(256)


def rbytes(n):
    return bytes(rnd.randrange(256) for _ in range(n))


def pack_date(y, m, d):
    return ((d & 31) << 4) | (m & 15) | ((y - 2000) << 9)


def pack_time(h, mi):
    return ((h & 31) << 8) | (mi & 63)


def byte_sum(data):
    return sum(data) & 0xFFFF


def rev8(b):
    return int(f"{b:08b}"[::-1], 2)


def rev32(x):
    return int(f"{x:032b}"[::-1], 2)


def crc_mpeg2(data):
    """CRC-32/MPEG-2 obtained from zlib's (reflected) CRC-32 by bit reversal."""
    return rev32(zlib.crc32(bytes(rev8(b) for b in data)) ^ 0xFFFFFFFF)


def crc_words_le(data):
    """The logbook CRC over little-endian words: MPEG-2 over each word's bytes, most significant first."""
    assert len(data) % 4 == 0
    swapped = b"".join(data[i:i + 4][::-1] for i in range(0, len(data), 4))
    return crc_mpeg2(swapped)


# ------------------------------------------------------------------------------------------------
# Card
# ------------------------------------------------------------------------------------------------

def card_workouts(slot, count_seed):
    """Workouts of one card user, oldest first: (type, body bytes after the log header, items, summary)."""
    out = []
    # Fixed distance with 500 m splits: 2000 m in 4500 tenths.
    splits = b"".join(struct.pack(">HBB", t, 140 + i, 24 + i) for i, t in enumerate([1120, 1130, 1125, 1125]))
    out.append((3, struct.pack(">BBIHBBHBB", 0x06, rb(), 4500, 2000, 25, 0x84, 500, 150, rb()) + splits,
                "QuilletFixedWorkout", 4, 4500, 2000))
    # Fixed time with 6-minute splits: 30 minutes.
    splits = b"".join(struct.pack(">HBB", d, 0 if i == 1 else 150, 20) for i, d in enumerate([1500, 1510, 1490, 1505, 1495]))
    out.append((5, struct.pack(">BBIHBBHBB", 0x06, rb(), 18000, 7500, 20, 0x05, 3600, 0, rb()) + splits,
                "QuilletFixedWorkout", 5, 18000, 7500))
    # Just row without splits.
    out.append((0, struct.pack(">BBIHBBHBB", 0x06, 0, 6000, 1400, 22, 0x00, 0, 0, 0), "QuilletFixedWorkout", 0,
                6000, 1400))
    # Fixed distance intervals: 8 x 500 m with 1:00 rest (12 units).
    ints = b"".join(struct.pack(">HBBBB", 1100 + i, 160, 110, 28, rb()) for i in range(8))
    out.append((7, struct.pack(">BBHHIH", 0x08, 0x88, 500, 12, 9000, 0) + ints, "QuilletFixedIntervalWorkout", 8,
                9000, 4000))
    # Fixed time intervals: 4 x 2:00 with 1:00 rest.
    ints = b"".join(struct.pack(">HBBBB", 500 + i, 150, 100, 26, 0) for i in range(4))
    out.append((6, struct.pack(">BBHHIH", 0x08, 0x44, 1200, 12, 2004, 120) + ints, "QuilletFixedIntervalWorkout", 4,
                4800, 2004))
    # Variable intervals: a distance interval, a time interval, another distance interval.
    ints = struct.pack(">BBIIBBHH", 0x80, 26, 1050, 500, 165, 120, 12, 100)
    ints += struct.pack(">BBIIBBHH", 0x00, 24, 1200, 480, 160, 0, 6, 50)
    ints += struct.pack(">BBIIBBHH", 0x80 | 0x05, 30, 2100, 1000, 170, 125, 0, 0)
    out.append((8, struct.pack(">BBII", 0x0A, 0x03, 4350, 1980) + ints, "QuilletVariableIntervalWorkout", 3, 4350,
                1980))
    return out[: count_seed]


def card_custom(slot):
    """Five custom headers and their interval records for a card user slot."""
    defs = [
        (0x06, 0x00, 6, 30, 0, 0, []),
        (0x08, 0x03, 12, 60, 0, 0, [(120, 24), (180, 36)]),
        (0x08, 0x84, 36, 2000, 0, 0, [(1500, 36), (1000, 36), (500, 36)]),
        (0x07, 0x00, 4, 100, 7, 9, []),
        (0x03, 0x80, 0, 42195, 0, 2000, []),
    ]
    return defs


def build_card(path, slots, revision=(1, 3), names=None):
    """slots: list of user slot indices (0-4) that hold a defined user, in slot order."""
    img = bytearray(b"\xff" * 32768)
    offset = 3948
    expect_users = []
    for s in slots:
        name = names[s]
        status = 0x81
        static = bytes([status, rb()]) + name.encode("latin-1")[:20].ljust(20, b"\0")
        ranking = 1000 + s
        static += struct.pack(">II", ranking, 3000 * s)
        static += bytes([rb(), rb()]) + struct.pack(">H", rnd.randrange(65536)) + rbytes(6)
        static += struct.pack(">H", 175) + struct.pack(">I", rnd.randrange(1 << 32)) + rbytes(12)
        assert len(static) == 58
        img[48 + 58 * s: 48 + 58 * s + 58] = static

        # Custom workouts and their interval records, packed in the slot's own area.
        run = 1848 + 420 * s
        for j, (wtype, countb, rest, size, value, split, ints) in enumerate(card_custom(s)):
            first = NO_RECORD
            records = []
            for k, (work, irest) in enumerate(ints):
                records.append((run, work, irest))
                run += 14
            if records:
                first = records[0][0]
            hdr = struct.pack(">BBBBIHHI", 0x83, wtype, countb, rest, size, value, split, first)
            img[1448 + 80 * s + 16 * j: 1448 + 80 * s + 16 * j + 16] = hdr
            for k, (at, work, irest) in enumerate(records):
                nxt = records[k + 1][0] if k + 1 < len(records) else NO_RECORD
                kind = 0x80 if countb & 0xC0 == 0x80 else 0x00
                rec = struct.pack(">BBIBBHI", 0x84, kind, work, irest, rb(), rnd.randrange(65536), nxt)
                img[at: at + 14] = rec

        # Workouts, oldest first, each linked to the one written before it.
        workouts = card_workouts(s, 6 if s == slots[0] else 3)
        previous = NO_RECORD
        expected = []
        for i, (wtype, body, cls, items, wtime, wdist) in enumerate(workouts):
            y, mo, d, h, mi = 2009, 3 + s, 1 + 3 * i, 6 + i, 7 * i
            ident = 0x05 if i % 2 else 0x85
            header = struct.pack(">BBHHHI", ident, wtype, pack_date(y, mo, d), pack_time(h, mi),
                                 ((s + 1) << 12) | rb(), previous)
            rec = header + body
            img[offset: offset + len(rec)] = rec
            previous = offset
            offset += len(rec)
            expected.append({"class": cls, "type": wtype, "date": f"{y:04d}-{mo:02d}-{d:02d}",
                             "time": f"{h:02d}:{mi:02d}", "items": items, "workTime": wtime, "workDistance": wdist,
                             "uploaded": ident & 0x80 == 0})
        chain = previous

        copy = bytes([0x02, rb()]) + struct.pack(">IIIH", 52000 + s, 4000, 987654, len(workouts))
        copy += struct.pack(">HH", pack_date(2009, 3, 1), pack_date(2009, 12, 24))
        copy += b"".join(struct.pack(">H", rnd.randrange(65536)) for _ in range(24))
        copy += struct.pack(">I", chain)
        copy = struct.pack(">H", byte_sum(copy)) + copy
        assert len(copy) == 74
        img[338 + 222 * s: 338 + 222 * s + 222] = copy * 3
        expected.reverse()  # the model lists the newest first
        expect_users.append({"name": name, "rankingID": ranking, "workouts": expected})

    info = bytes([1, revision[0], revision[1], 0]) + struct.pack(">HII", 1, offset, 3948)
    info = struct.pack(">H", byte_sum(info)) + info
    img[0:48] = info * 3
    with open(path, "wb") as f:
        f.write(img)
    return {"users": expect_users, "logDataUsed": offset - 3948}


# ------------------------------------------------------------------------------------------------
# Kelm5 logbook
# ------------------------------------------------------------------------------------------------

ACCESS_BASE, STROKE_TABLE_BASE, STORAGE_BASE, STROKE_STORAGE_BASE = 0x00080000, 0x000A0000, 0x00100000, 0x00200000


def kelm5_log_header(wtype, machine, byte3, date, time, previous):
    return struct.pack(">BBBBIHHHI", 21 | (0x40 if rnd.random() < 0.3 else 0), wtype, machine, byte3,
                       rnd.randrange(1 << 32), date, time, rb(), previous)


def kelm5_fixed(count_byte, n, calories):
    header = struct.pack(">BBIIBBHHBBIH", 22, rb(), 4500 + n, 2000 + n, 24, count_byte, 500, rnd.randrange(65536),
                         150, rb(), calories, rnd.randrange(65536)) + rbytes(8)
    splits = b""
    for i in range(n):
        third = rnd.randrange(1 << 20)
        splits += struct.pack(">HBBB", 1100 + i, 140 + i, 25, 100 + i) + rbytes(5)
        splits += b"".join(struct.pack(">H", rnd.randrange(65536)) for _ in range(6))
        splits += struct.pack(">I", third) + rbytes(6)
    return header, splits


def kelm5_fixed_interval(type_byte, n):
    calorie = type_byte & 0xC0 == 0x40
    header = struct.pack(">BBHHIHBBBBHIHI", 24, n | 0x40, 20 if calorie else 1200, 60, 5000 + n, 300, type_byte,
                         150, 110, rb(), rnd.randrange(65536), 0 if rnd.random() < 0.5 else 250,
                         rnd.randrange(65536), 4000 if calorie else rnd.randrange(1 << 32)) + rbytes(6)
    ints = b""
    for i in range(n):
        ints += struct.pack(">HBBBB", 600 + i, 150, 100, 27, rb()) + rbytes(6)
        ints += b"".join(struct.pack(">H", rnd.randrange(65536)) for _ in range(6))
        ints += struct.pack(">I", 1000 + i if calorie else rnd.randrange(1 << 32)) + rbytes(4)
    return header, ints


def kelm5_variable(n, machines):
    header = struct.pack(">BBIIBBBBHIH", 26, n, 9000, 3000, 155, rb(), rb(), rb(), rnd.randrange(65536), 0,
                         rnd.randrange(65536)) + rbytes(12)
    ints = b""
    for i in range(n):
        kind = [0x80, 0x00, 0x40, 0xC0][i % 4]
        ints += struct.pack(">BBIIBBHH", rb(), 24, 2000 + 100 * i, 500 + 250 * i, 160, 110, 60, 100)
        ints += bytes([kind | (rb() & 0x3F)]) + rbytes(7)
        ints += b"".join(struct.pack(">H", rnd.randrange(65536)) for _ in range(6))
        ints += rbytes(11) + bytes([machines[i % len(machines)]])
    return header, ints


def build_logbook(folder, name, dynamic_offset=0):
    os.makedirs(folder, exist_ok=True)
    # (type, machine, byte3, header, items, class)
    plan = []
    h, s = kelm5_fixed(0x84, 4, 0)
    plan.append((3, 0x00, 0x01, h, s, "QuilletKelm5FixedWorkout", 4))
    h, s = kelm5_fixed(0x03, 3, 320)
    plan.append((10, 0x80, 0x11, h, s, "QuilletKelm5FixedWorkout", 3))
    h, s = kelm5_fixed(0xC2, 2, 0)
    plan.append((1, 0x00, 0x01, h, s, "QuilletKelm5FixedWorkout", 2))
    h, s = kelm5_fixed(0x85, 5, 0)
    plan.append((3, 0xC0, 0x01, h, s, "QuilletBikeFixedWorkout", 5))
    h, s = kelm5_fixed_interval(0x00, 4)
    plan.append((6, 0x00, 0x01, h, s, "QuilletKelm5FixedIntervalWorkout", 4))
    h, s = kelm5_fixed_interval(0x80, 3)
    plan.append((7, 0x10, 0x01, h, s, "QuilletKelm5FixedIntervalWorkout", 3))
    h, s = kelm5_fixed_interval(0x40, 3)
    plan.append((12, 0x00, 0x11, h, s, "QuilletKelm5FixedIntervalWorkout", 3))
    h, s = kelm5_fixed_interval(0xC0, 2)
    plan.append((6, 0xC1, 0x01, h, s, "QuilletBikeFixedIntervalWorkout", 2))
    h, s = kelm5_variable(4, [0x00])
    plan.append((8, 0x00, 0x01, h, s, "QuilletKelm5VariableIntervalWorkout", 4))
    h, s = kelm5_variable(3, [0xC0])
    plan.append((8, 0xCF, 0x01, h, s, "QuilletBikeVariableIntervalWorkout", 3))
    h, s = kelm5_variable(5, [0x00, 0xC0, 0xE2])
    plan.append((8, 0xE0, 0x09, h, s, "QuilletMultiErgWorkout", 5))

    storage = bytearray()
    table = bytearray()
    previous = NO_RECORD
    expected = []
    for i, (wtype, machine, byte3, header, items, cls, n) in enumerate(plan):
        date, time = pack_date(2021, 1 + i, 10 + i), pack_time(8 + i, 5 * i)
        record = kelm5_log_header(wtype, machine, byte3, date, time, previous) + header + items
        address = STORAGE_BASE + len(storage)
        storage += record
        previous = address
        status = 0x80 | [0x00, 0x10, 0x20, 0x40, 0x70][i % 5]
        entry = bytearray(struct.pack("<BBHI", status, wtype | (rb() & 0xE0), rnd.randrange(65536),
                                      rnd.randrange(1 << 32)) + rbytes(8) +
                          struct.pack("<I", address) + rbytes(4) + struct.pack("<HH", len(record), i + 1))
        crc_input = bytes([0xFF]) + bytes(entry[1:28])
        entry += struct.pack("<I", crc_words_le(crc_input))
        table += entry
        expected.append({"class": cls, "type": wtype, "date": f"2021-{1 + i:02d}-{10 + i:02d}",
                         "time": f"{8 + i:02d}:{5 * i:02d}", "items": n, "machineType": machine,
                         "verified": byte3 >= 16, "multiMachine": bool(byte3 & 0x08)})
    last_entry = len(table) - 32
    last_record = previous - STORAGE_BASE
    end_entry_offset = len(table)
    table += b"\xff" * 32

    dli = bytearray(rbytes(128))
    for word, value in ((4, ACCESS_BASE), (5, 0x20000), (6, STROKE_TABLE_BASE), (7, 0x20000),
                        (8, STORAGE_BASE), (9, 0x100000), (10, STROKE_STORAGE_BASE), (11, 0x100000)):
        dli[4 * word: 4 * word + 4] = struct.pack("<I", value)
    dli[0:4] = struct.pack("<I", crc_words_le(bytes(dli[4:128])))

    lsi = bytearray(rbytes(48))
    words = [end_entry_offset + ACCESS_BASE, last_entry + ACCESS_BASE, len(storage) + STORAGE_BASE,
             last_record + STORAGE_BASE, STROKE_TABLE_BASE, STROKE_TABLE_BASE, STROKE_STORAGE_BASE,
             STROKE_STORAGE_BASE]
    for k, value in enumerate(words):
        lsi[4 + 4 * k: 8 + 4 * k] = struct.pack("<I", value)
    lsi[36:38] = struct.pack("<H", len(plan) + 1)
    lsi[0:4] = struct.pack("<I", crc_words_le(bytes(lsi[4:48])))

    static = bytes([0x11, rb()]) + name.encode("latin-1")[:20].ljust(20, b"\0")
    static += struct.pack(">II", 424242, 1500) + rbytes(2) + struct.pack(">I", rnd.randrange(1 << 32)) + rbytes(6)
    static += struct.pack(">HI", 175, rnd.randrange(1 << 32)) + rbytes(2) + struct.pack(">I", rnd.randrange(1 << 32))
    static += rbytes(4)
    assert len(static) == 58

    copy = bytes([0x02, rb()]) + struct.pack(">IIIH", 123456, 700, 555555, len(plan))
    copy += struct.pack(">HH", pack_date(2021, 1, 10), pack_date(2021, 11, 20))
    copy += b"".join(struct.pack(">H", rnd.randrange(65536)) for _ in range(24))
    copy += struct.pack(">I", previous)
    copy = struct.pack(">H", byte_sum(copy)) + copy
    dynamic = rbytes(dynamic_offset) + copy * 3 + rbytes(222 if dynamic_offset else 0)

    fav = bytearray(b"\xff" * 4096)
    fav[18:128] = rbytes(110)
    fav[228:1024] = rbytes(1024 - 228)
    favdefs = [  # type, count byte, rest, size, time flag, intervals (work, rest, kind byte 10)
        (6, 0x00, 30, 30, 0, []),
        (8, 0x04, 60, 60, 0, [(120, 120, 0x00), (180, 180, 0x3F), (240, 240, 0x80)]),
        (8, 0x03, 180, 2000, 0x80, [(1500, 180, 0x80), (1000, 180, 0x40)]),
        (6, 0x02, 20, 100, 0, [(100, 20, 0xC0)]),
        (3, 0x80, 0, 42195, 0x80, []),
    ]
    run = 1024
    for j, (wtype, countb, rest, size, tflag, ints) in enumerate(favdefs):
        first = (run + 0x3000) if ints else NO_RECORD
        hdr = struct.pack(">BBBBIHHBB", 0x93, wtype, countb, rest, size, rnd.randrange(65536), 0, tflag, rb())
        hdr += rbytes(2) + struct.pack(">I", first)
        fav[128 + 20 * j: 148 + 20 * j] = hdr
        for k, (work, irest, kind) in enumerate(ints):
            nxt = (run + 18 + 0x3000) if k + 1 < len(ints) else NO_RECORD
            rec = struct.pack(">BBIBBHBB", 0x94, rb(), work, irest, rb(), rnd.randrange(65536), kind, rb())
            rec += rbytes(2) + struct.pack(">I", nxt)
            fav[run: run + 18] = rec
            run += 18
    fav[4:18] = struct.pack("<IIIH", 0x3080, 0x3FFF, 0x00800000, 0x0400)
    fav[2:4] = struct.pack("<H", byte_sum(fav[128:4096]))
    fav[0:2] = struct.pack(">H", byte_sum(fav[2:128]))

    files = {
        "DeviceLogInfo.bin": dli, "LogStrokeInfo.bin": lsi, "LogDataAccessTbl.bin": table,
        "LogDataStorage.bin": storage, "UserStatic.bin": static, "UserDynamic.bin": dynamic,
        "Favorites.bin": fav, "StrokeDataAccessTbl.bin": rbytes(64), "StrokeDataStorage.bin": rbytes(256),
    }
    for fname, data in files.items():
        with open(os.path.join(folder, fname), "wb") as f:
            f.write(bytes(data))
    expected.reverse()
    return {"name": name, "dynamicOffset": dynamic_offset, "workouts": expected,
            "customNames": [":30/:30r", "v60m/1:00r...4", "v33:20/3:00r...3", "1:40/:20r", "42195m"]}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    names = ["USER1", "J\u00f6rg Ma\u00dfmann", "Twenty Characters Ab", "Slot Four", "Slot Five"]
    expect = {
        "card": build_card(os.path.join(out, "card.bin"), [0, 1, 2], (1, 3), names),
        "skicard": build_card(os.path.join(out, "skicard.bin"), [0], (1, 2), names),
        "slot2card": build_card(os.path.join(out, "slot2card.bin"), [2], (1, 3), names),
        "logbook": build_logbook(os.path.join(out, "logbook"), "Ana;\"Q\""),
        "logbook222": build_logbook(os.path.join(out, "logbook222"), "Offset User", 222),
    }
    with open(os.path.join(out, "expected.json"), "w") as f:
        json.dump(expect, f, indent=1)


if __name__ == "__main__":
    main()
