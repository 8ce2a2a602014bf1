#!/usr/bin/env python3
"""Builds Kelm5 logbooks (the nine files) from the published file layouts, with no help from the
program's own code, and writes what the program must make of each one into a manifest.

    make_logbooks.py OUTDIR
    make_logbooks.py --corpus CORPUSDIR   (seeds for the fuzz target)

OUTDIR/<case>/ holds the nine files of a case; OUTDIR/<case>/expect.../ holds files the program must
produce; OUTDIR/manifest.json lists the cases and their expected outcomes.

Standard library only. The CRC-32 of the logbook (polynomial 0x04C11DB7, most significant bit first,
initial value all ones, no reflection, no final XOR, over little-endian 32-bit words) is computed by a
plain bitwise routine that is checked on start against the published CRC-32/MPEG-2 check value.
"""

import json
import os
import struct
import sys

FILES = [
    "DeviceLogInfo.bin", "LogDataAccessTbl.bin", "LogDataStorage.bin", "UserStatic.bin",
    "UserDynamic.bin", "Favorites.bin", "LogStrokeInfo.bin", "StrokeDataAccessTbl.bin",
    "StrokeDataStorage.bin",
]

POLY = 0x04C11DB7


def crc32_mpeg2(data, crc=0xFFFFFFFF):
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ POLY) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


assert crc32_mpeg2(b"123456789") == 0x0376E6E7, "CRC routine does not give the CRC-32/MPEG-2 check value"


def word_crc(le_bytes):
    """CRC of little-endian words: each word's bytes are taken most significant first."""
    assert len(le_bytes) % 4 == 0
    be = b"".join(le_bytes[i:i + 4][::-1] for i in range(0, len(le_bytes), 4))
    return crc32_mpeg2(be)


assert word_crc(b"\0" * 4) == 0xC704DD7B
assert word_crc(struct.pack("<3I", 0x12345678, 0x9ABCDEF0, 0)) == 0x1E75363F


def bsum(data):
    return sum(data) & 0xFFFF


def pack_date(y, m, d):
    return ((y - 2000) << 9) | (d << 4) | m


def pack_time(h, mi):
    return (h << 8) | mi


def sort_key(date, time):
    return ((date >> 9) << 25) | ((date & 15) << 21) | (((date >> 4) & 31) << 16) | (((time >> 8) & 31) << 8) | (time & 63)


# Regions of the device memory ("DeviceLogInfo.bin" words 4 to 11).
ACCESS_BASE, ACCESS_SIZE = 0x00010000, 0x00020000
STROKE_TBL_BASE, STROKE_TBL_SIZE = 0x00030000, 0x00010000
STORAGE_BASE, STORAGE_SIZE = 0x00100000, 0x00100000
STROKE_BASE, STROKE_SIZE = 0x00200000, 0x00100000


def device_log_info():
    words = [0] * 32
    words[1:4] = [0x4B4C3541, 0x00000102, 0x20240601]
    words[4:12] = [ACCESS_BASE, ACCESS_SIZE, STROKE_TBL_BASE, STROKE_TBL_SIZE, STORAGE_BASE, STORAGE_SIZE,
                   STROKE_BASE, STROKE_SIZE]
    for i in range(12, 32):
        words[i] = (0x01010101 * i) ^ 0x5A5AA5A5
    body = struct.pack("<31I", *words[1:])
    return struct.pack("<I", word_crc(body)) + body


# ---------------------------------------------------------------------------------------------
# Workout records (big-endian)
# ---------------------------------------------------------------------------------------------

class Workout:
    """One workout: its record (without the previous-record link) and its access-table entry."""

    def __init__(self, kind, wtype, date, time, n, seed, counted=True, interval_kind=0, status=0x80):
        self.kind, self.type, self.date, self.time, self.n = kind, wtype, date, time, n
        self.seed, self.counted, self.interval_kind, self.status = seed, counted, interval_kind, status
        self.build()

    def b(self, i):
        return (self.seed * 37 + i * 11) & 0xFF

    def log_header(self, previous):
        ident = 0x15 | (0x40 if not self.counted else 0) | 0x80
        return struct.pack(">BBBBIHHHI", ident, self.type, 0x00, 0x01, 0x10000000 + self.seed,
                           self.date, self.time, 0x0001, previous)

    def build(self):
        s = self.seed
        n = self.n
        if self.kind == "fixed":
            split = 500
            self.total_time = 1000 + 123 * s + n * 1200
            self.total_dist = split * n if n else 2000 + s
            body = struct.pack(">BBIIBBHHBBIH8s", 22, self.b(1), self.total_time, self.total_dist, 24,
                               n | 0x40, split, 0x1234 + s, 140, self.b(2), 300 + s, 250 + s,
                               bytes(self.b(10 + i) for i in range(8)))
            items = b""
            for i in range(n):
                items += struct.pack(">HBBB5s6HI6s", 1000 + i * 7 + s, 150, 25, 110, bytes(self.b(20 + i + k) for k in range(5)),
                                     *[(s * 100 + i * 10 + k) & 0xFFFF for k in range(6)], 0x01000000 + i,
                                     bytes(self.b(40 + i + k) for k in range(6)))
            self.body = body + items
            self.value4 = 0x22000000 + s
        elif self.kind == "fixedinterval":
            size = 5000 if self.interval_kind != 0x80 else 500
            self.interval_size = size
            self.total6 = 4000 + 17 * s
            self.rest_dist = 100 + s
            self.cal_dist = 3000 + s
            body = struct.pack(">BBHHIHBBBBHIHI6s", 24, n, size, 60, self.total6, self.rest_dist,
                               self.interval_kind, 150, 120, self.b(3), 0x2222 + s, 400 + s, 310 + s, self.cal_dist,
                               bytes(self.b(50 + k) for k in range(6)))
            items = b""
            for i in range(n):
                items += struct.pack(">HBBB7s6HI4s", 2000 + i + s, 160, 110, 26,
                                     bytes(self.b(60 + i + k) for k in range(7)),
                                     *[(s * 50 + i * 5 + k) & 0xFFFF for k in range(6)], 1500 + 10 * i + s,
                                     bytes(self.b(80 + i + k) for k in range(4)))
            self.body = body + items
            # For type 7 the entry's value is the header's total (record offset 24).
            self.value4 = self.total6 if self.type == 7 else 0x33000000 + s
        else:
            self.total_time = 6000 + 31 * s
            self.total_dist = 1500 + 13 * s
            body = struct.pack(">BBIIB3sHIH12s", 26, n, self.total_time, self.total_dist, 145,
                               bytes(self.b(90 + k) for k in range(3)), 0x3333 + s, 500 + s, 420 + s,
                               bytes(self.b(100 + k) for k in range(12)))
            items = b""
            self.rest_dists = []
            for i in range(n):
                rd = 50 + 10 * i + s
                self.rest_dists.append(rd)
                items += struct.pack(">BBIIBBHHB7s6H11sB", self.b(110 + i), 27, 1200 + i, 400 + i + s, 150, 100, 60, rd,
                                     0x80 if i % 2 else 0x00, bytes(self.b(120 + i + k) for k in range(7)),
                                     *[(s * 30 + i * 3 + k) & 0xFFFF for k in range(6)],
                                     bytes(self.b(130 + i + k) for k in range(11)), 0x00)
            self.body = body + items
            self.value4 = 0x44000000 + s
        self.size = 18 + len(self.body)

    def record(self, previous):
        return self.log_header(previous) + self.body

    def entry(self, address, sequence, size=None, status=None):
        size = self.size if size is None else size
        status = self.status if status is None else status
        e = bytearray(struct.pack("<BBHI8sI4sHH", 0xFF, self.type, 0x5A00 + self.seed, self.value4,
                                  bytes(self.b(140 + k) for k in range(8)), address,
                                  bytes(self.b(150 + k) for k in range(4)), size, sequence))
        e += struct.pack("<I", word_crc(bytes(e)))
        e[0] = status
        return bytes(e)

    # Contribution to the dynamic record (by the rules the monitor applies).
    def dyn_values(self, divisor):
        t = self.type
        hdr = self
        if self.kind == "fixed":
            return hdr.total_dist, hdr.total_time, 0
        if self.kind == "fixedinterval":
            k = self.interval_kind & 0xC0
            if k == 0x40:
                return self.cal_dist, self.total6, self.rest_dist
            if k == 0x80:
                return self.interval_size * self.n, self.total6, self.rest_dist
            return self.total6, self.interval_size * self.n, self.rest_dist
        assert t in (8, 9)
        return self.total_dist, self.total_time, sum(self.rest_dists)


def month_of(date):
    return date & 15


def year_of(date):
    return date >> 9


def dynamic_copy(workouts, divisor, byte3, chain_start):
    """One 74-byte copy (big-endian) of the dynamic record computed from the workouts, oldest first,
    all of them in the access table as valid entries."""
    dist = rest = tim = count = 0
    mdist = [0] * 12
    mtime = [0] * 12
    newest = workouts[-1]
    nm, ny = month_of(newest.date), year_of(newest.date)
    too_old = False
    for w in reversed(workouts):
        if not w.counted:
            continue
        m, y = month_of(w.date), year_of(w.date)
        if (((nm - m) + (ny - y) * 12) & 0xFFFF) >= 12:
            too_old = True
        count += 1
        d, t, r = w.dyn_values(divisor)
        dist = (dist + d) & 0xFFFFFFFF
        tim = (tim + t) & 0xFFFFFFFF
        rest = (rest + r) & 0xFFFFFFFF
        if not too_old and 1 <= m <= 12:
            mdist[m - 1] = min(0xFFFF, mdist[m - 1] + d // divisor)
            mtime[m - 1] = min(0xFFFF, mtime[m - 1] + t // 100)
    if divisor == 100:
        byte3 = word_crc(struct.pack("<12H", *mdist)) & 0xFF
    body = struct.pack(">BBIIIHHH12H12HI", 0x02, byte3, dist, rest, tim, count, workouts[0].date, newest.date,
                       *mdist, *mtime, chain_start)
    return struct.pack(">H", bsum(body)) + body


# ---------------------------------------------------------------------------------------------
# Favourites
# ---------------------------------------------------------------------------------------------

DEFAULTS = [
    (0x93, 6, 0, 30, 30, 0, 0, [], 0),
    (0x93, 8, 7, 60, 60, 0, 0, [(120, 120), (180, 180), (240, 240), (180, 180), (120, 120), (60, 60)], 0),
    (0x93, 8, 4, 180, 2000, 0, 0x80, [(1500, 180), (1000, 180), (500, 180)], 0x80),
    (0x93, 8, 9, 20, 100, 0, 0, [(100, 20)] * 3 + [(100, 120)] + [(100, 20)] * 4, 0),
    (0x93, 3, 0, 0, 42195, 2000, 0x80, [], 0),
]


def fav_header(ident, wtype, count, rest, work, split, timeflag, pointer, value8=0, byte13=0, word14=b"\0\0"):
    return struct.pack(">BBBBIHHBB2sI", ident, wtype, count, rest, work, value8, split, timeflag, byte13, word14, pointer)


def fav_interval(ident, kindbyte, work, rest, value8, kind, byte11, word12, nxt):
    return struct.pack(">BBIBBHBB2sI", ident, kindbyte, work, rest, 0, value8, kind, byte11, word12, nxt)


def finish_favorites(fav, header_pad):
    fav[4:18] = struct.pack("<IIIH", 0x3080, 0x3FFF, 0x00800000, 0x0400)
    fav[18:128] = header_pad
    fav[2:4] = struct.pack("<H", bsum(fav[128:4096]))
    fav[0:2] = struct.pack(">H", bsum(fav[2:128]))


def favorites_from(slots, header_pad, no_record_pointer=0xFFFFFF):
    """slots: (header fields, list of interval tuples); records packed from 1024 in slot order."""
    fav = bytearray(b"\xFF" * 4096)
    off = 1024
    for i, (h, recs) in enumerate(slots):
        ident, wtype, count, rest, work, split, timeflag, value8, byte13, word14 = h
        pointer = (0x3000 + off) if recs else no_record_pointer
        fav[128 + 20 * i:148 + 20 * i] = fav_header(ident, wtype, count, rest, work, split, timeflag, pointer,
                                                    value8, byte13, word14)
        for j, r in enumerate(recs):
            nxt = 0x3000 + off + 18 if j + 1 < len(recs) else 0xFFFFFF
            fav[off:off + 18] = fav_interval(*r, nxt)
            off += 18
    finish_favorites(fav, header_pad)
    return fav


HEADER_PAD = bytes((i * 7 + 3) & 0xFF for i in range(110))


def canonical_favorite_slots():
    def recs(n, base):
        return [(0x94, 0x01, base + 10 * k, 30 + k, 0x100 + k, 0x80 if k % 2 else 0x40, 0x11, bytes([k, 0x22]))
                for k in range(n - 1)]
    # 84 interval records: more than the first 50 that a plain conversion would cover.
    return [
        ((0x93, 8, 31, 45, 300, 0, 0, 9, 0x22, b"\x00\x01"), recs(31, 600)),
        ((0x93, 1, 0, 0, 2000, 500, 0x80, 7, 0x21, b"\x12\x34"), []),
        ((0x93, 8, 25, 30, 400, 0, 0, 0, 0x23, b"\x00\x02"), recs(25, 5000)),
        ((0x93, 4, 0, 0, 1800, 300, 0, 0, 0x24, b"\x00\x03"), []),
        ((0x93, 8, 31, 60, 250, 0, 0x80, 1, 0x25, b"\x00\x04"), recs(31, 9000)),
    ]


def default_slots(fit=True):
    out = []
    for ident, wtype, count, rest, work, split, timeflag, recs, kind in DEFAULTS:
        out.append(((ident, wtype, count, rest, work, split, timeflag, 0, 0, b"\0\0"),
                    [(0x94, 0, w, r, 0, kind, 0, b"\0\0") for (w, r) in recs]))
    return out


# ---------------------------------------------------------------------------------------------
# A logbook
# ---------------------------------------------------------------------------------------------

NAME = b"Ana Kovac"


def user_static(name=NAME, pad=0x00):
    """The name, its terminating zero (when shorter than 20 bytes), then `pad` to the end of the
    20-byte name area: a monitor's logbook writer starts the record as 0xFF and copies only the
    name and its zero."""
    area = name + (b"\0" + bytes([pad]) * (19 - len(name)) if len(name) < 20 else b"")
    rec = struct.pack(">BB20sII2sI6sHI2sI4s", 0x11, 0x5C, area, 0x00C0FFEE, 123456,
                      b"\x01\x02", 0x0A0B0C0D, b"\x03\x04\x05\x06\x07\x08", 0x0E0F, 0x10111213, b"\x30\x31",
                      0x14151617, b"\x18\x19\x1A\x1B")
    assert len(rec) == 58
    return rec


def canonical_workouts():
    """Oldest first; covers every record kind, a workout not counted in the totals, a workout more
    than twelve months older than the newest, and all three fixed-interval kinds."""
    d = pack_date
    return [
        Workout("fixed", 0, d(2024, 3, 9), pack_time(7, 5), 4, 1),                       # too old for months
        Workout("fixed", 1, d(2025, 1, 15), pack_time(18, 30), 0, 2),
        Workout("fixedinterval", 7, d(2025, 2, 2), pack_time(6, 45), 3, 3, interval_kind=0x00, status=0xA0),
        Workout("variable", 8, d(2025, 2, 20), pack_time(19, 0), 4, 4),
        Workout("fixedinterval", 6, d(2025, 3, 1), pack_time(8, 10), 2, 5, interval_kind=0x80),
        Workout("fixed", 3, d(2025, 3, 5), pack_time(9, 0), 2, 6, counted=False, status=0xD0),
        Workout("fixedinterval", 12, d(2025, 4, 11), pack_time(17, 20), 5, 7, interval_kind=0x40),
        Workout("fixed", 10, d(2025, 5, 30), pack_time(12, 0), 3, 8),
    ]


class Logbook:
    def __init__(self, workouts, divisor=10, favorites=None):
        self.workouts = workouts
        self.files = {}
        storage = bytearray()
        table = bytearray()
        previous = 0xFFFFFF
        last_record = 0
        for seq, w in enumerate(workouts, start=1):
            addr = STORAGE_BASE + len(storage)
            w.address = addr
            last_record = len(storage)
            storage += w.record(previous)
            table += w.entry(addr, seq)
            previous = addr
        table += b"\xFF" * 32
        n = len(workouts)
        self.files["DeviceLogInfo.bin"] = device_log_info()
        self.files["LogDataAccessTbl.bin"] = bytes(table)
        self.files["LogDataStorage.bin"] = bytes(storage)
        self.files["UserStatic.bin"] = user_static()
        copy = dynamic_copy(workouts, divisor, 0x00, previous)
        self.files["UserDynamic.bin"] = copy * 3
        fav = favorites if favorites is not None else favorites_from(canonical_favorite_slots(), HEADER_PAD)
        self.files["Favorites.bin"] = bytes(fav)
        words = [0] * 12
        words[1] = ACCESS_BASE + 32 * n
        words[2] = ACCESS_BASE + 32 * (n - 1)
        words[3] = STORAGE_BASE + len(storage)
        words[4] = STORAGE_BASE + last_record
        words[5] = words[6] = STROKE_TBL_BASE
        words[7] = words[8] = STROKE_BASE
        words[9] = 0xBEEF0000 | (n + 1)
        words[10], words[11] = 0x00000077, 0x12345678
        body = struct.pack("<11I", *words[1:])
        self.files["LogStrokeInfo.bin"] = struct.pack("<I", word_crc(body)) + body
        self.files["StrokeDataAccessTbl.bin"] = bytes((i * 13 + 1) & 0xFF for i in range(96))
        self.files["StrokeDataStorage.bin"] = bytes((i * 29 + 5) & 0xFF for i in range(512))


def wrapped_ring_workouts(count):
    """count small workouts, oldest first, one every 7 hours 13 minutes from 2025-01-02 06:00."""
    days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    out = []
    for i in range(count):
        minutes = 6 * 60 + i * (7 * 60 + 13)
        day, rest = divmod(minutes, 24 * 60)
        y, m, d = 2025, 1, 2 + day
        while d > days[m - 1]:
            d -= days[m - 1]
            m, y = (1, y + 1) if m == 12 else (m + 1, y)
        date, time = pack_date(y, m, d), pack_time(rest // 60, rest % 60)
        kind = i % 3
        if kind == 0:
            out.append(Workout("fixed", 1, date, time, 3, i % 200))
        elif kind == 1:
            out.append(Workout("fixedinterval", 6, date, time, 2, i % 200, interval_kind=0x80))
        else:
            out.append(Workout("variable", 8, date, time, 2, i % 200))
    return out


def wrapped_ring_files(workouts):
    """The files of a monitor's logbook whose record region (the whole region, as a reading from
    the monitor gives it) has wrapped after the older half of the workouts: a record never
    straddles the end of the region."""
    files = dict(Logbook(workouts).files)
    storage = bytearray(b"\xFF" * STORAGE_SIZE)
    at = STORAGE_SIZE - sum(w.size for w in workouts[: len(workouts) // 2])
    table = bytearray()
    previous = 0xFFFFFF
    for seq, w in enumerate(workouts, start=1):
        if at + w.size > STORAGE_SIZE:
            at = 0
        w.address = STORAGE_BASE + at
        storage[at: at + w.size] = w.record(previous)
        table += w.entry(w.address, seq)
        previous = w.address
        at += w.size
    assert workouts[-1].address < workouts[0].address
    files["LogDataStorage.bin"] = bytes(storage)
    files["LogDataAccessTbl.bin"] = bytes(table)
    files["UserDynamic.bin"] = dynamic_copy(workouts, 10, 0x00, previous) * 3
    return files


def dynamic_flag(files, valid_in_table_order, divisor=10):
    """The flag the dynamic record check raises when the stored record differs from the one the
    check computes from the entries that remain valid, in table order."""
    stored = files["UserDynamic.bin"][:74]
    chain = struct.unpack(">I", stored[70:74])[0]
    calc = dynamic_copy(valid_in_table_order, divisor, stored[3], chain)
    return ["dynamic_info_error"] if calc != stored else []


def write_case(out, name, files, subdir=None):
    path = os.path.join(out, name, subdir) if subdir else os.path.join(out, name)
    os.makedirs(path, exist_ok=True)
    for fname, data in files.items():
        with open(os.path.join(path, fname), "wb") as f:
            f.write(data)


def relink_storage(records):
    """records: list of (workout, previous address) laid end to end; returns storage and addresses."""
    storage = bytearray()
    addrs = []
    for w, prev in records:
        addrs.append(STORAGE_BASE + len(storage))
        storage += w.record(prev)
    return storage, addrs


IMAGE_ORDER = [
    "DeviceLogInfo.bin", "Favorites.bin", "LogDataAccessTbl.bin", "LogDataStorage.bin", "LogStrokeInfo.bin",
    "StrokeDataAccessTbl.bin", "StrokeDataStorage.bin", "UserDynamic.bin", "UserStatic.bin",
]


def write_corpus(cases_dir, manifest, corpus):
    """One fuzz seed per case (files of at most 65535 bytes): a control byte, the u16 offset of the
    dynamic record, then each file as a u16 length and its bytes, in the image's order."""
    os.makedirs(corpus, exist_ok=True)
    for c in manifest["cases"]:
        control = (1 if c["from_monitor"] else 0) | (2 if c["divisor"] == 100 else 0)
        blob = bytearray([control]) + struct.pack("<H", c["dynamic_offset"])
        too_big = False
        for name in IMAGE_ORDER:
            with open(os.path.join(cases_dir, c["name"], name), "rb") as f:
                data = f.read()
            if len(data) > 0xFFFF:
                too_big = True
                break
            blob += struct.pack("<H", len(data)) + data
        if not too_big:
            with open(os.path.join(corpus, "seed-" + c["name"]), "wb") as f:
                f.write(blob)


def main():
    if sys.argv[1] == "--corpus":
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            sys.argv[1] = tmp
            main()
            with open(os.path.join(tmp, "manifest.json")) as f:
                write_corpus(tmp, json.load(f), sys.argv[2])
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cases = []

    def case(name, files, **expect):
        write_case(out, name, files)
        entry = {"name": name, "from_monitor": expect.pop("from_monitor", False),
                 "divisor": expect.pop("divisor", 10), "dynamic_offset": expect.pop("dynamic_offset", 0)}
        entry.update(expect)
        cases.append(entry)

    canon = Logbook(canonical_workouts())
    n = len(canon.workouts)
    counted = {"entries": n + 1, "deleted": 0, "workouts": n}
    # Slot 4's records are the 55th to the 84th of the interval area.
    case("canonical", canon.files, result=True, modified=False, flags=[], write="same",
         interval_probe={"slot": 4, "index": 20, "work": 9000 + 10 * 20}, **counted)
    case("canonical_monitor", canon.files, from_monitor=True, result=True, modified=False, flags=[], write="same",
         **counted)
    # Unchanged logbooks of users with names of 0, 1, 19 and 20 characters give every file back.
    for name in (b"", b"A", b"Nineteen characters", b"Twenty characters ok"):
        for pad in (0xFF, 0x00):
            named = dict(canon.files)
            named["UserStatic.bin"] = user_static(name, pad)
            case("name_%d_pad_%02x" % (len(name), pad), named, result=True, modified=False, flags=[],
                 write="same", **counted)
    canon100 = Logbook(canonical_workouts(), divisor=100)
    case("canonical_div100", canon100.files, divisor=100, result=True, modified=False, flags=[], write="same",
         **counted)

    # A monitor whose record ring has wrapped, read from its memory: a full access table of 1024
    # workouts, oldest first; the older half lies at the end of the record region, the newer half
    # from its start again. Every workout is read, none is taken for damage.
    ring = wrapped_ring_workouts(1024)
    case("wrapped_ring_monitor", wrapped_ring_files(ring), from_monitor=True, result=True, modified=False,
         flags=[], entries=len(ring), deleted=0, workouts=len(ring))

    # Rorudur record stale: recomputed for both divisors on the way through the repair.
    stale = dict(canon.files)
    dyn = bytearray(stale["UserDynamic.bin"])
    for c in range(3):
        dyn[74 * c + 5] ^= 0x01  # total distance off by 65536 in every copy
        dyn[74 * c + 0:74 * c + 2] = struct.pack(">H", bsum(dyn[74 * c + 2:74 * c + 74]))
    stale["UserDynamic.bin"] = bytes(dyn)
    for div, ref in ((10, canon), (100, canon100)):
        case("dynamic_stale_div%d" % div, stale, divisor=div, result=True, modified=True,
             flags=["dynamic_info_error"], write="expect", **counted)
        write_case(out, "dynamic_stale_div%d" % div, ref.files, "expect")

    # Access table out of order, with one workout deleted on the monitor: sorted, packed and relinked.
    ws = canonical_workouts()
    order = [ws[3], ws[0], ws[5], ws[1], ws[7], ws[2], ws[4], ws[6]]
    deleted_w = Workout("fixed", 2, pack_date(2025, 4, 1), pack_time(10, 0), 1, 9, status=0x00)
    order.insert(4, deleted_w)
    storage = bytearray()
    table = bytearray()
    prev = 0xFFFFFF
    for seq, w in enumerate(order, start=1):
        addr = STORAGE_BASE + len(storage)
        storage += w.record(prev)
        table += w.entry(addr, seq)
        prev = addr
    table += b"\xFF" * 32
    scrambled = dict(canon.files)
    scrambled["LogDataAccessTbl.bin"] = bytes(table)
    scrambled["LogDataStorage.bin"] = bytes(storage)
    valid = [w for w in order if w is not deleted_w]
    case("repair_order", scrambled, result=True, modified=True, flags=dynamic_flag(scrambled, valid), write="expect",
         entries=len(order) + 1, deleted=1, workouts=n)
    write_case(out, "repair_order", Logbook(canonical_workouts()).files, "expect")

    # Two entries naming the same record: the older entry is dropped.
    ws = canonical_workouts()
    lb = Logbook(ws)
    t = bytearray(lb.files["LogDataAccessTbl.bin"])
    last = ws[-1]
    dup = last.entry(last.address, n)  # the same record as the newest, one entry older
    t = t[:32 * (n - 1)] + dup + t[32 * (n - 1):]
    # Sequence numbers of a monitor's table only grow; the newest gets n + 1.
    t[32 * n:32 * n + 32] = last.entry(last.address, n + 1)
    d = dict(lb.files)
    d["LogDataAccessTbl.bin"] = bytes(t)
    case("duplicate_address", d, result=True, modified=True, flags=["corrupted_records"] + dynamic_flag(d, ws),
         write="expect",
         entries=n + 2, deleted=1, workouts=n)
    # The newest entry survives and the twin is gone: the canonical logbook again.
    write_case(out, "duplicate_address", Logbook(canonical_workouts()).files, "expect")

    # An entry whose size disagrees with its record: that workout is discarded.
    ws = canonical_workouts()
    lb = Logbook(ws)
    t = bytearray(lb.files["LogDataAccessTbl.bin"])
    k = 3  # the variable-interval workout
    w = ws[k]
    t[32 * k:32 * k + 32] = w.entry(w.address, k + 1, size=w.size - 48)
    d = dict(lb.files)
    d["LogDataAccessTbl.bin"] = bytes(t)
    case("size_mismatch", d, result=True, modified=True,
         flags=["corrupted_records"] + dynamic_flag(d, [x for i, x in enumerate(ws) if i != k]), write="expect",
         entries=n + 1, deleted=0, workouts=n - 1)
    write_case(out, "size_mismatch", Logbook([x for i, x in enumerate(canonical_workouts()) if i != k]).files,
               "expect")

    # The newest entry's record reaches past the end of the storage file: discarded.
    ws = canonical_workouts()
    lb = Logbook(ws)
    d = dict(lb.files)
    d["LogDataStorage.bin"] = lb.files["LogDataStorage.bin"][:-10]
    case("record_past_file", d, result=True, modified=True,
         flags=["corrupted_records"] + dynamic_flag(d, ws[:-1]), write="expect",
         entries=n + 1, deleted=0, workouts=n - 1)
    write_case(out, "record_past_file", Logbook(canonical_workouts()[:-1]).files, "expect")

    # A workout header whose identifier does not fit its type: that workout is discarded.
    ws = canonical_workouts()
    lb = Logbook(ws)
    st = bytearray(lb.files["LogDataStorage.bin"])
    st[ws[1].address - STORAGE_BASE + 18] = 23
    d = dict(lb.files)
    d["LogDataStorage.bin"] = bytes(st)
    case("bad_body_identifier", d, result=True, modified=True,
         flags=["corrupted_record_identifier"] + dynamic_flag(d, [x for i, x in enumerate(ws) if i != 1]),
         write="expect", entries=n + 1, deleted=0, workouts=n - 1)
    write_case(out, "bad_body_identifier", Logbook([x for i, x in enumerate(canonical_workouts()) if i != 1]).files,
               "expect")

    # Type-7 workout whose entry and record disagree on the work time: the record takes the entry's.
    ws = canonical_workouts()
    lb = Logbook(ws)
    d = dict(lb.files)
    st = bytearray(d["LogDataStorage.bin"])
    w = ws[2]
    off = w.address - STORAGE_BASE + 24
    st[off:off + 4] = struct.pack(">I", w.total6 + 1)
    d["LogDataStorage.bin"] = bytes(st)
    case("worktime_mismatch", d, result=True, modified=True, flags=["corrupted_records"], write="same_as",
         same_as="canonical", **counted)

    # An entry of a workout type that does not exist, next to a workout deleted on the monitor: the
    # rebuild leaves both out and repeats no other workout in their place.
    t = bytearray(canon.files["LogDataAccessTbl.bin"])
    unknown = bytearray(b"\x80\x0D" + b"\x00" * 14 + b"\xFF" * 4 + b"\x00" * 12)
    gone = bytearray(b"\x00\x01" + b"\x00" * 14 + b"\xFF" * 4 + b"\x00" * 12)
    t = t[:32 * (n - 1)] + unknown + gone + t[32 * (n - 1):]
    d = dict(canon.files)
    d["LogDataAccessTbl.bin"] = bytes(t)
    case("unknown_type_entry", d, result=True, modified=True, write="same_as", same_as="canonical",
         log="**invalid workout type**", entries=n + 3, deleted=1, workouts=n)

    # Favourites: erased file of a defined user, every slot becomes its default.
    d = dict(canon.files)
    d["Favorites.bin"] = b"\xFF" * 4096
    exp_read = favorites_from(default_slots(), b"\xFF" * 110, no_record_pointer=0)
    exp_write = favorites_from(default_slots(), b"\xFF" * 110, no_record_pointer=0xFFFFFF)
    case("favorites_erased", d, result=True, modified=True, flags=["custom_workout_error"], write="favorites",
         **counted)
    write_case(out, "favorites_erased", {"Favorites.bin": bytes(exp_read)}, "expect_read")
    write_case(out, "favorites_erased", {"Favorites.bin": bytes(exp_write)}, "expect")

    # Favourites whose only fault is the header sum: only the header is rewritten.
    d = dict(canon.files)
    fav = bytearray(d["Favorites.bin"])
    fav[0] ^= 0x5A
    d["Favorites.bin"] = bytes(fav)
    case("favorites_header_sum", d, result=True, modified=True, flags=["custom_workout_error"], write="same_as",
         same_as="canonical", **counted)
    write_case(out, "favorites_header_sum", {"Favorites.bin": canon.files["Favorites.bin"]}, "expect_read")

    # Favourites: a slot asking for 10 intervals when 9 places are left; it becomes its default.
    def recs(cnt, base):
        return [(0x94, 0x02, base + k, 10 + (k % 50), 0x200 + k, 0x80 if k % 3 else 0x00, 0x33, bytes([k & 0xFF, 0x44]))
                for k in range(cnt - 1)]
    many = [
        ((0x93, 8, 63, 40, 1000, 0, 0, 0, 0x31, b"\0\x01"), recs(63, 10000)),
        ((0x93, 8, 63, 41, 1100, 0, 0, 0, 0x32, b"\0\x02"), recs(63, 20000)),
        ((0x93, 8, 18, 42, 1200, 0, 0, 0, 0x33, b"\0\x03"), recs(18, 30000)),
        ((0x93, 8, 10, 43, 1300, 0, 0, 0, 0x34, b"\0\x04"), recs(10, 40000)),
        ((0x93, 2, 0, 0, 5000, 1000, 0x80, 0, 0x35, b"\0\x05"), []),
    ]
    fav_in = favorites_from(many[:3] + [(many[3][0], [])] + many[4:], HEADER_PAD)
    # The fourth slot's records cannot be placed: its header names the (erased) area behind slot 3's.
    hdr = bytearray(fav_in[128 + 60:148 + 60])
    hdr[16:20] = struct.pack(">I", 0x3000 + 1024 + 18 * 141)
    fav_in[128 + 60:148 + 60] = hdr
    finish_favorites(fav_in, HEADER_PAD)
    fixed_slots = many[:3] + [default_slots()[3]] + many[4:]
    exp_read = favorites_from(fixed_slots, HEADER_PAD)
    d = dict(canon.files)
    d["Favorites.bin"] = bytes(fav_in)
    case("favorites_too_many", d, result=True, modified=True, flags=["custom_workout_error"], write=None,
         log="** Too many intervals to fit.  Only have space for 9 intervals",
         **counted)
    write_case(out, "favorites_too_many", {"Favorites.bin": bytes(exp_read)}, "expect_read")

    # ---------------- hostile files ----------------
    def hostile(name, files, **expect):
        expect.setdefault("result", False)
        expect.setdefault("modified", False)
        expect.setdefault("write", None)
        case(name, files, **expect)

    d = dict(canon.files); d["DeviceLogInfo.bin"] = canon.files["DeviceLogInfo.bin"][:127]
    hostile("short_device_log_info", d)
    d = dict(canon.files); b = bytearray(canon.files["DeviceLogInfo.bin"]); b[40] ^= 1; d["DeviceLogInfo.bin"] = bytes(b)
    hostile("bad_crc_device_log_info", d)
    d = dict(canon.files); d["LogDataAccessTbl.bin"] = canon.files["LogDataAccessTbl.bin"][:31]
    hostile("short_access_table", d)
    d = dict(canon.files); d["LogStrokeInfo.bin"] = canon.files["LogStrokeInfo.bin"][:47]
    hostile("short_stroke_info", d)
    d = dict(canon.files); d["UserStatic.bin"] = canon.files["UserStatic.bin"][:20]
    hostile("short_user_static", d)
    d = dict(canon.files); d["UserDynamic.bin"] = canon.files["UserDynamic.bin"][:100]
    hostile("short_user_dynamic", d)
    hostile("dynamic_offset_beyond_file", dict(canon.files), dynamic_offset=1000)
    d = dict(canon.files); d["Favorites.bin"] = b""
    hostile("empty_favorites_monitor", d, from_monitor=True, result=True, modified=False, flags=[], **counted)
    d = dict(canon.files); b = bytearray(canon.files["LogStrokeInfo.bin"]); b[4] ^= 0x20; d["LogStrokeInfo.bin"] = bytes(b)
    hostile("bad_crc_stroke_info", d, result=True, modified=True, flags=["corrupted_records"], write="same_as",
            same_as="canonical", **counted)
    hostile("bad_crc_stroke_info_monitor", d, from_monitor=True, result=True, modified=False, flags=[], **counted)
    # An entry naming an address outside the storage region: the read stops.
    ws = canonical_workouts(); lb = Logbook(ws)
    t = bytearray(lb.files["LogDataAccessTbl.bin"]); w = ws[4]
    t[32 * 4:32 * 5] = w.entry(STORAGE_BASE + STORAGE_SIZE + 64, 5)
    d = dict(lb.files); d["LogDataAccessTbl.bin"] = bytes(t)
    hostile("address_outside_region", d)
    # More than 4096 entries.
    t = bytearray(canon.files["LogDataAccessTbl.bin"][:-32])
    while len(t) < 32 * 4097:
        t += b"\xFF" * 32
    d = dict(canon.files); d["LogDataAccessTbl.bin"] = bytes(t)
    # The favourites need their header rewritten too: a read that stops still leaves nothing marked.
    fav = bytearray(canon.files["Favorites.bin"]); fav[1] ^= 0x01; d["Favorites.bin"] = bytes(fav)
    hostile("too_many_entries", d)
    # A workout dated month 13: an invalid date (no automatic repair), and no write past the monthly sums.
    ws = canonical_workouts()
    ws[-1].date = (ws[-1].date & ~15) | 13
    hostile("month_13", Logbook(ws).files, flags_include=["invalid_date"])

    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump({"files": FILES, "cases": cases}, f, indent=1)


if __name__ == "__main__":
    main()
