#!/usr/bin/env python3
"""Quillet card images for the tests, built and checked straight from the card's byte layout.

This script knows nothing of the program's code: it lays out card information, user records,
custom workouts and workout records by the card format, and it decodes and checks a card image
by the same format, so the program's reader and writer are measured against an outside view.

  make_card_images.py generate OUTDIR [--now YYYY-MM-DDTHH:MM]   fixtures + manifest.json
  make_card_images.py check IMAGE [--allow-size N]              structure report (JSON), exit 1 if bad
  make_card_images.py seeds OUTDIR                               short images for the fuzzing corpus
  make_card_images.py selftest                                   checks the script against itself

Card map (all multi-byte fields big-endian; links are 24-bit, 0xFFFFFF = none):
  0/16/32  card information copies, 16 bytes: sum16(2..15), size code, rev major, rev minor,
           byte, u16, u32 input pointer (end of records), u32 output pointer (first record)
  48       static user records 5 x 58: flags (low nibble 1 = defined), byte, name[20], u32 id,
           u32 deleted metres, ..., u16 at 40 (175 in the default record)
  338      dynamic user records 5 x 222 = three copies of 74 bytes (see dynamic_record)
  1448     custom workout headers 5 x 5 x 16
  1848     custom workout intervals 5 x 30 x 14
  3948     workout records: 12-byte log header + body
"""

import datetime
import json
import os
import random
import struct
import sys
import tempfile

FIXED_AREA = 3948
CARD_SIZES = {0: 16384, 1: 32768, 2: 65536, 3: 131072, 4: 262144}
NONE = 0xFFFFFF
FIXED_TYPES = (0, 1, 2, 3, 4, 5, 10, 11)
FIXED_INTERVAL_TYPES = (6, 7, 12)
VARIABLE_TYPES = (8, 9)
MASK = 31  # interval-count mask of a card

# Default custom workouts: (bytes 0-3, u32 at 4, u16 at 8, u16 at 10, u32 at 12).
CUSTOM_DEFAULTS = [
    (bytes([0x83, 0x06, 0x00, 0x06]), 30, 0, 0, 0),
    (bytes([0x83, 0x08, 0x07, 0x0C]), 60, 0, 0, NONE),
    (bytes([0x83, 0x08, 0x84, 0x24]), 2000, 0, 0, NONE),
    (bytes([0x83, 0x08, 0x09, 0x04]), 100, 0, 0, NONE),
    (bytes([0x83, 0x03, 0x80, 0x00]), 42195, 0, 2000, 0),
]
# Default custom intervals per default workout index: (kind byte, work, rest).
CUSTOM_INTERVAL_DEFAULTS = {
    1: [(0x00, w, r) for w, r in ((120, 24), (180, 36), (240, 48), (180, 36), (120, 24), (60, 12))],
    2: [(0x80, w, 36) for w in (1500, 1000, 500)],
    3: [(0x00, 100, 4)] * 8,
}


def sum16(data):
    return sum(data) & 0xFFFF


def u16(b, o):
    return struct.unpack_from(">H", b, o)[0]


def u32(b, o):
    return struct.unpack_from(">I", b, o)[0]


def put16(b, o, v):
    struct.pack_into(">H", b, o, v & 0xFFFF)


def put32(b, o, v):
    struct.pack_into(">I", b, o, v & 0xFFFFFFFF)


def pack_date(y, mo, d):
    return ((y - 2000) << 9 | (d & 31) << 4 | (mo & 15)) & 0xFFFF


def pack_time(h, mi):
    return (h & 31) << 8 | (mi & 63)


def key_of(date, time):
    return (date >> 9) << 25 | (date & 15) << 21 | ((date >> 4) & 31) << 16 | ((time >> 8) & 31) << 8 | (time & 63)


def static_off(slot):
    return 48 + 58 * (slot - 1)


def dynamic_off(slot):
    return 338 + 222 * (slot - 1)


def custom_off(slot):
    return 1448 + 80 * (slot - 1)


def interval_area(slot):
    return 1848 + 420 * (slot - 1)


# ---------------------------------------------------------------------------------------------
# Records


class Workout:
    """One workout record to place on a card. Date fields are raw (a month of 13 is allowed)."""

    def __init__(self, user, when, wtype, rng, deleted=False, status_clear=False, size_hint=None):
        self.user = user
        self.year, self.month, self.day, self.hour, self.minute = when
        self.type = wtype
        self.deleted = deleted
        self.status_clear = status_clear
        self.body = make_body(wtype, rng, size_hint)
        self.address = None
        self.link = NONE

    @property
    def date(self):
        return pack_date(self.year, self.month, self.day)

    @property
    def time(self):
        return pack_time(self.hour, self.minute)

    @property
    def key(self):
        return key_of(self.date, self.time)

    def header(self):
        h = bytearray(12)
        h[0] = 0x05 | (0x40 if self.deleted else 0) | (0 if self.status_clear else 0x80)
        h[1] = self.type
        put16(h, 2, self.date)
        put16(h, 4, self.time)
        put16(h, 6, self.user << 12)
        put32(h, 8, self.link)
        return h

    def bytes(self):
        return bytes(self.header()) + self.body

    def __len__(self):
        return 12 + len(self.body)


def make_body(wtype, rng, size_hint=None):
    """The body behind the log header (record offset 12 on), by workout type."""
    if wtype in FIXED_TYPES:
        n = rng.randint(1, 8) if size_hint is None else size_hint
        kind = 0x80 if wtype in (2, 3) else 0x00
        b = bytearray(14 + 4 * n)
        b[0] = 0x06
        b[1] = rng.randint(0, 255)
        split_size = rng.choice((500, 1000, 2000)) if kind else rng.choice((600, 1200, 3000))
        total_time = rng.randint(1500, 40000) * n // 2 + 600
        total_dist = rng.randint(300, 2000) * n // 2 + 100
        put32(b, 2, total_time)
        put16(b, 6, min(total_dist, 0xFFFF))
        b[8] = rng.randint(0, 200)
        b[9] = n | kind
        put16(b, 10, split_size)
        b[12] = rng.randint(20, 36)
        b[13] = rng.randint(0, 190)
        for i in range(n):
            put16(b, 14 + 4 * i, rng.randint(800, 3000))
            b[16 + 4 * i] = rng.randint(0, 190)
            b[17 + 4 * i] = rng.randint(18, 36)
        return bytes(b)
    if wtype in FIXED_INTERVAL_TYPES:
        n = rng.randint(2, 8) if size_hint is None else size_hint
        kind = 0x80 if wtype == 7 else 0x00
        b = bytearray(12 + 6 * n)
        b[0] = 0x08
        b[1] = n | kind
        put16(b, 2, 500 if kind else 1200)
        put16(b, 4, rng.choice((12, 24, 36)))
        put32(b, 6, rng.randint(3000, 20000) * n)
        put16(b, 10, rng.randint(0, 300))
        for i in range(n):
            put16(b, 12 + 6 * i, rng.randint(900, 2500))
            b[14 + 6 * i : 18 + 6 * i] = bytes(rng.randint(0, 190) for _ in range(4))
        return bytes(b)
    if wtype in VARIABLE_TYPES:
        n = rng.randint(2, 6) if size_hint is None else size_hint
        b = bytearray(10 + 16 * n)
        b[0] = 0x0A
        b[1] = n
        tt = td = 0
        for i in range(n):
            o = 10 + 16 * i
            t, d = rng.randint(600, 6000), rng.randint(150, 2000)
            tt += t
            td += d
            b[o] = rng.choice((0x00, 0x80))
            b[o + 1] = rng.randint(18, 36)
            put32(b, o + 2, t)
            put32(b, o + 6, d)
            b[o + 10] = rng.randint(0, 190)
            b[o + 11] = rng.randint(0, 190)
            put16(b, o + 12, rng.randint(0, 1200))
            put16(b, o + 14, rng.randint(0, 400))
        put32(b, 2, tt)
        put32(b, 6, td)
        return bytes(b)
    raise ValueError("no body for workout type %d" % wtype)


def record_size(image, a, limit):
    """Size of the workout record at a, or None when it is not a whole, well-formed record."""
    if a + 12 > limit:
        return None
    if image[a] & 0x0F != 5 or image[a + 1] & 0x0F > 12:
        return None
    t = image[a + 1] & 0x0F
    if t in FIXED_TYPES:
        fixed, ident, nb, unit, base = 26, 6, 21, 4, 26
    elif t in FIXED_INTERVAL_TYPES:
        fixed, ident, nb, unit, base = 24, 8, 13, 6, 24
    else:
        fixed, ident, nb, unit, base = 22, 10, 13, 16, 22
    if a + fixed > limit or image[a + 12] & 0x0F != ident:
        return None
    n = image[a + nb] & MASK
    size = base + unit * n
    return size if a + size <= limit else None


def record_totals(image, a):
    """(distance, time, rest distance) of a counted record, as the dynamic record adds them."""
    t = image[a + 1] & 0x0F
    if t in FIXED_TYPES:
        return u16(image, a + 18), u32(image, a + 14), 0
    if t in FIXED_INTERVAL_TYPES:
        n = image[a + 13] & MASK
        if image[a + 13] < 0x40:
            return u32(image, a + 18), (u16(image, a + 14) * n) & 0xFFFFFFFF, u16(image, a + 22)
        return (u16(image, a + 14) * n) & 0xFFFFFFFF, u32(image, a + 18), u16(image, a + 22)
    n = image[a + 13] & MASK
    rest = sum(u16(image, a + 22 + 16 * i + 14) for i in range(n))
    return u32(image, a + 18), u32(image, a + 14), rest


# ---------------------------------------------------------------------------------------------
# Fixed area


def card_info(size_code=1, rev=(1, 3), in_ptr=FIXED_AREA, out_ptr=FIXED_AREA, byte5=0, word6=1):
    b = bytearray(16)
    b[2] = size_code
    b[3], b[4] = rev
    b[5] = byte5
    put16(b, 6, word6)
    put32(b, 8, in_ptr)
    put32(b, 12, out_ptr)
    put16(b, 0, sum16(b[2:16]))
    return b


def static_record(name, ranking_id=0, deleted_meters=0, flags=0x81, pad=0x00):
    """The default record's name area is zero behind the name; `pad` fills it otherwise (the
    name's own terminating zero stays)."""
    b = bytearray(58)
    b[0] = flags
    raw = name.encode("latin-1")[:20]
    b[2 : 2 + len(raw)] = raw
    if len(raw) < 20:
        b[2 + len(raw) + 1 : 22] = bytes([pad]) * (20 - len(raw) - 1)
    put32(b, 22, ranking_id)
    put32(b, 26, deleted_meters)
    put16(b, 40, 175)
    return b


def write_custom_defaults(image, slot):
    """The five default custom workouts with their intervals packed from the start of the area."""
    area = interval_area(slot)
    pos = area
    for k, (head, work, v8, v10, ptr) in enumerate(CUSTOM_DEFAULTS):
        o = custom_off(slot) + 16 * k
        image[o : o + 4] = head
        put32(image, o + 4, work)
        put16(image, o + 8, v8)
        put16(image, o + 10, v10)
        intervals = CUSTOM_INTERVAL_DEFAULTS.get(k, [])
        put32(image, o + 12, pos if intervals else ptr)
        for i, (kind, w, r) in enumerate(intervals):
            rec = bytearray(14)
            rec[0] = 0x84
            rec[1] = kind
            put32(rec, 2, w)
            rec[6] = r
            put32(rec, 10, pos + 14 if i + 1 < len(intervals) else NONE)
            image[pos : pos + 14] = rec
            pos += 14
    image[pos : area + 420] = b"\xff" * (area + 420 - pos)


def defined(image, slot):
    return image[static_off(slot)] & 0x0F == 1


def dynamic_record(image, slot, end):
    """The 74-byte dynamic record that the chain of a defined slot calls for (card byte order)."""
    off = dynamic_off(slot)
    first = image[off : off + 74]
    rec = bytearray(74)
    rec[2] = first[2] if first[2] & 0x0F == 2 else 2
    rec[3] = first[3]
    start = u32(first, 70)
    rec[70:74] = first[70:74]
    a = None
    if not (start > end or start == 0 or start == end):
        a = start
        steps = 0
        while a is not None and image[a] & 0x40:
            nxt = u32(image, a + 8)
            if nxt == 0 or nxt > end or nxt == a or steps > 4096:
                a = None
            else:
                a = nxt
            steps += 1
    if a is not None:
        latest = u16(image, a + 2)
        put16(rec, 20, latest)
        ref_y, ref_m = latest >> 9, latest & 15
        meters = extra = tenths = count = 0
        months_d = [0] * 12
        months_t = [0] * 12
        window_open = True
        steps = 0
        while True:
            if image[a + 1] & 0x0F > 12:
                break
            if not image[a] & 0x40:
                count += 1
                date = u16(image, a + 2)
                y, m = date >> 9, date & 15
                distance_in_months = (12 * (ref_y - y) + (ref_m - m)) & 0xFFFF
                if distance_in_months >= 12:
                    window_open = False
                dist, time, rest = record_totals(image, a)
                meters += dist
                extra += rest
                tenths += time
                if window_open and 1 <= m <= 12:
                    months_d[m - 1] = min(months_d[m - 1] + dist // 10, 0xFFFF)
                    months_t[m - 1] = min(months_t[m - 1] + time // 100, 0xFFFF)
            nxt = u32(image, a + 8)
            steps += 1
            if nxt > end or nxt == a:
                put16(rec, 18, u16(image, a + 2))
                break
            if nxt == 0 or steps > 4096:
                break
            a = nxt
        put32(rec, 4, meters)
        put32(rec, 8, extra)
        put32(rec, 12, tenths)
        put16(rec, 16, count)
        for i in range(12):
            put16(rec, 22 + 2 * i, months_d[i])
            put16(rec, 46 + 2 * i, months_t[i])
    put16(rec, 0, sum16(rec[2:74]))
    return rec


# ---------------------------------------------------------------------------------------------
# Building a card


class Card:
    def __init__(self, size_code=1, rev=(1, 3)):
        self.size_code = size_code
        self.rev = rev
        self.users = {}  # slot -> (name, id, deleted metres)
        self.workouts = []

    def add_user(self, slot, name, ranking_id=0, deleted_meters=0):
        self.users[slot] = (name, ranking_id, deleted_meters)

    name_pad = 0x00

    def build(self, order="date"):
        """Places the records (by date across users, as a monitor appends them), links each user's
        chain newest to oldest, and fills the fixed area so that the card checks out clean."""
        size = CARD_SIZES[self.size_code]
        image = bytearray(b"\xff" * size)
        recs = sorted(self.workouts, key=lambda w: w.key) if order == "date" else list(self.workouts)
        a = FIXED_AREA
        for w in recs:
            w.address = a
            a += len(w)
        if a > size:
            raise ValueError("records do not fit: %d > %d" % (a, size))
        end = a
        starts = {}
        for slot in self.users:
            chain = sorted((w for w in recs if w.user == self.user_number(slot)), key=lambda w: w.key)
            prev = NONE
            for w in chain:
                w.link = prev
                prev = w.address
            starts[slot] = prev
        for w in recs:
            image[w.address : w.address + len(w)] = w.bytes()
        info = card_info(self.size_code, self.rev, end, FIXED_AREA)
        for c in range(3):
            image[16 * c : 16 * c + 16] = info
        for slot, (name, rid, dm) in self.users.items():
            image[static_off(slot) : static_off(slot) + 58] = static_record(name, rid, dm, pad=self.name_pad)
            d = dynamic_off(slot)
            first = bytearray(b"\x00" * 74)
            first[2] = 0x02
            put32(first, 70, starts[slot])
            image[d : d + 74] = first
            write_custom_defaults(image, slot)
        self.fix_dynamic(image)
        return image

    def user_number(self, slot):
        return sorted(self.users).index(slot) + 1

    @staticmethod
    def fix_dynamic(image, end=None):
        end = len(image) if end is None else end
        for slot in range(1, 6):
            d = dynamic_off(slot)
            if defined(image, slot):
                rec = dynamic_record(image, slot, end)
                for c in range(3):
                    image[d + 74 * c : d + 74 * c + 74] = rec
            else:
                image[d : d + 222] = b"\xff" * 222


def when_plus(base, minutes):
    t = base + datetime.timedelta(minutes=minutes)
    return (t.year, t.month, t.day, t.hour, t.minute)


def three_user_card(seed=7, size_code=1):
    """Anna (slot 1), Bert (slot 2, one deleted workout) and Cleo (slot 3): 12 workouts of every
    family, spread over 2009 and 2010 so that the twelve-month window of the totals matters."""
    rng = random.Random(seed)
    card = Card(size_code)
    card.add_user(1, "Anna", 1001, 0)
    card.add_user(2, "Bert", 1002, 12000)
    card.add_user(3, "Cleo Rower 20 chars!", 0, 0)
    plan = [
        (1, (2009, 1, 14, 7, 5), 3),
        (2, (2009, 2, 2, 18, 30), 1),
        (3, (2009, 3, 5, 14, 7), 7),
        (1, (2009, 6, 21, 6, 45), 8),
        (2, (2009, 9, 9, 9, 9), 6),
        (1, (2009, 12, 1, 17, 0), 0),
        (3, (2010, 1, 3, 8, 15), 10),
        (2, (2010, 2, 14, 12, 0), 2),
        (1, (2010, 2, 14, 12, 0), 4),
        (3, (2010, 4, 30, 23, 59), 8),
        (2, (2010, 5, 1, 0, 0), 11),
        (1, (2010, 6, 6, 6, 6), 5),
    ]
    for user, when, wtype in plan:
        card.workouts.append(Workout(user, when, wtype, rng))
    card.workouts[7].deleted = True  # one of Bert's, inside his chain
    return card


def chain_of(card, user):
    return sorted((w for w in card.workouts if w.user == user), key=lambda w: w.key, reverse=True)


def set_link(image, w, link):
    put32(image, w.address + 8, link)


# ---------------------------------------------------------------------------------------------
# The fixture set


def fixtures(now):
    """Yields (name, image bytes, manifest entry)."""
    clean = three_user_card()
    base = clean.build()
    users3 = ["Anna", "Bert", "Cleo Rower 20 chars!"]
    counts3 = {"Anna": 5, "Bert": 4, "Cleo Rower 20 chars!": 3}

    def entry(desc, flags, result, modified, **kw):
        e = {"description": desc, "flags": sorted(flags), "result": result, "modified": modified}
        e.update(kw)
        return e

    # Names of 1, 19 and 20 characters, the rest of the name area zero (as the monitor formats a
    # card) or 0xFF (as a writer that only copies the name and its zero onto an erased record).
    for pad in (0x00, 0xFF):
        card = Card()
        card.name_pad = pad
        for slot, name in ((1, "A"), (2, "Nineteen characters"), (3, "Twenty characters ok")):
            card.add_user(slot, name, 2000 + slot)
            card.workouts.append(Workout(slot, (2011, slot, 10, 9, 30), 0, random.Random(slot)))
        names = ["A", "Nineteen characters", "Twenty characters ok"]
        yield "names_pad_%02x" % pad, card.build(), entry(
            "Names of 1, 19 and 20 characters, name areas padded with 0x%02X." % pad, [], True, False,
            users=names, workouts={n: 1 for n in names}, totalWorkouts=3, deletedWorkouts=0,
            rankingIds=[2001, 2002, 2003], checker=True)

    yield "clean_three_users", base, entry(
        "Three users, twelve workouts of every family, one deleted workout in Bert's chain.",
        [], True, False, users=users3, workouts=counts3, totalWorkouts=12, deletedWorkouts=1,
        rankingIds=[1001, 1002, 0], checker=True)

    # Card information.
    img = bytearray(base)
    img[5] ^= 0x20
    img[16 + 6] ^= 0x01
    yield "cardinfo_only_copy3_valid", img, entry(
        "Copies 1 and 2 of the card information fail their checksums; copy 3 is copied over both.",
        [], True, True, users=users3, workouts=counts3, cardInfoCopiesEqual=True)

    img = bytearray(base)
    end = u32(base, 8)
    img[16:32] = card_info(1, (1, 3), end + 2, FIXED_AREA)
    img[32:48] = card_info(1, (1, 3), end, FIXED_AREA, byte5=7)
    yield "cardinfo_copies_disagree", img, entry(
        "Three card information copies with good checksums that all differ; copy 2's input "
        "pointer is wrong, so the pointer check fails and the card is repaired automatically.",
        ["cardInfoError"], True, True, users=users3, workouts=counts3)

    img = bytearray(base)
    for c in range(3):
        img[16 * c] ^= 0x55
    yield "cardinfo_all_bad", img, entry(
        "No copy of the card information checks out: all three become the revision 1.3 template, "
        "whose input pointer is then wrong, and the automatic repair rebuilds the log area.",
        ["cardInfoError"], True, True, users=users3, workouts=counts3, revision="1.3")

    # Users.
    odd = three_user_card()
    odd.users = {1: ("Anna", 1001, 0), 3: ("Cleo", 1003, 0)}
    for w in odd.workouts:
        if w.user == 2:
            w.user = 0
    odd.workouts = [w for w in odd.workouts if w.user != 0]
    for w in odd.workouts:
        if w.user == 3:
            w.user = 2  # the second defined user
    img = odd.build()
    yield "users_odd_slots", img, entry(
        "Users in slots 1 and 3 only: out of sequence, reported as a user without a name; the "
        "name dialog follows (accepted here).",
        ["userWithoutName"], True, True, users=["Anna", "Cleo"], workouts={"Anna": 5, "Cleo": 3},
        dialogs=["names:ok"], onCancel={"result": False, "dataLoaded": False})

    img = bytearray(base)
    put32(img, static_off(3) + 22, 1001)
    yield "duplicate_ranking_ids", img, entry(
        "Cleo carries Anna's ranking identifier: the later slot's identifier becomes none.",
        [], True, False, users=users3, workouts=counts3, rankingIds=[1001, 1002, 0xFFFFFFFF])

    # Links.
    card = three_user_card()
    img = card.build()
    oldest = chain_of(card, 3)[-1]
    set_link(img, oldest, oldest.address)
    yield "self_link", img, entry(
        "The oldest record of Cleo's chain links to itself: the link is cut in the first walk and "
        "the card is repaired automatically.",
        [], True, True, users=users3, workouts=counts3, selfLinkAt=oldest.address)

    card = three_user_card()
    img = card.build()
    meet = chain_of(card, 1)[-1]  # Anna's oldest workout
    from_bert = chain_of(card, 2)[-1]  # Bert's oldest, a little newer
    set_link(img, from_bert, meet.address)
    Card.fix_dynamic(img)
    yield "chains_meet", img, entry(
        "Bert's oldest workout links to Anna's oldest: the record is claimed twice and becomes an "
        "orphan chain of its own, which the manual repair (answered here) gives back to Anna.",
        ["claimedByAnotherUser", "corruptedRecords", "orphanRecords", "dynamicInfoError"],
        True, True, users=users3, workouts=counts3, dialogs=["advanced:assign:1", "advanced:accept"],
        onCancel={"result": False, "dataLoaded": False}, meetAt=meet.address, cutFrom=from_bert.address)

    # Orphans.
    card = three_user_card()
    rng = random.Random(11)
    ghosts = [Workout(2, (2008, 5, 1, 10, 0), 1, rng, deleted=True),
              Workout(2, (2008, 5, 2, 10, 0), 3, rng, deleted=True)]
    img = card.build()
    img, ghost_addr = append_chain(img, ghosts)
    yield "orphan_deleted_only", img, entry(
        "A chain of two deleted workouts that no user reaches: the orphan finding is withdrawn and "
        "the automatic repair drops the chain.",
        [], True, True, users=users3, workouts=counts3, totalWorkouts=14, deletedWorkouts=3,
        droppedAddresses=ghost_addr)

    card = three_user_card()
    rng = random.Random(12)
    live = [Workout(2, (2010, 7, 1, 10, 0), 1, rng), Workout(2, (2010, 7, 3, 11, 30), 7, rng),
            Workout(2, (2010, 7, 9, 19, 45), 8, rng)]
    img = card.build()
    img, live_addr = append_chain(img, live)
    yield "orphan_live", img, entry(
        "Three live workouts newer than all of Bert's that no user reaches: the manual repair "
        "dialog opens (given to Bert here).",
        ["orphanRecords"], True, True, users=users3,
        workouts={"Anna": 5, "Bert": 7, "Cleo Rower 20 chars!": 3},
        dialogs=["advanced:assign:2", "advanced:accept"], onCancel={"result": False, "dataLoaded": False},
        orphanAddresses=live_addr)

    # Dates.
    card = three_user_card()
    rng = random.Random(13)
    card.workouts += [Workout(1, (2010, 11, 20, 8, 0), 1, rng), Workout(1, (2010, 13, 5, 9, 0), 3, rng),
                      Workout(1, (2011, 1, 15, 7, 0), 0, rng), Workout(1, (2011, 2, 1, 7, 30), 7, rng)]
    img = card.build()
    bad = [w for w in card.workouts if w.month == 13][0]
    yield "invalid_month", img, entry(
        "One of Anna's workouts has month 13: the date dialog (accepted here) gives it the date of "
        "the workout before it plus one minute, then the automatic repair runs.",
        ["invalidDate"], True, True, users=users3, workouts={"Anna": 9, "Bert": 4, "Cleo Rower 20 chars!": 3},
        dialogs=["date:ok"], onCancel={"result": False, "dataLoaded": False},
        invalidAt=bad.address, repairedTo="2010-11-20T08:01:00")

    card = three_user_card()
    rng = random.Random(14)
    ahead = now + datetime.timedelta(days=30)
    card.workouts.append(Workout(3, (ahead.year, ahead.month, ahead.day, ahead.hour, ahead.minute), 1, rng))
    img = card.build()
    yield "future_date", img, entry(
        "Cleo's newest workout is dated 30 days after the clock: only the future-date finding, "
        "reported in a box and then withdrawn.",
        [], True, False, users=users3, workouts={"Anna": 5, "Bert": 4, "Cleo Rower 20 chars!": 4},
        boxes=["future"], now=now.strftime("%Y-%m-%dT%H:%M"))

    # Others.
    img = bytearray(b"\xff" * 32768)
    for c in range(3):
        img[16 * c : 16 * c + 16] = card_info()
    yield "empty_formatted", img, entry("An erased, freshly formatted card: no users, no workouts.",
                                        [], True, False, users=[], workouts={}, totalWorkouts=0, checker=True)

    small = three_user_card(seed=21, size_code=0)
    yield "clean_16k", small.build(), entry(
        "The three-user card on a 16 KB card (size code 0, 16384 bytes).",
        [], True, False, users=users3, workouts=counts3, checker=True)

    full = full_card()
    yield "full_card", full.build(), entry(
        "A full 32 KB card: 28820 record bytes in three users' chains (the model takes exactly 32768 "
        "bytes).", [], True, False, users=users3, totalBytes=32768, checker=True)

    over = full_card(plus_two=True)
    yield "full_card_plus_two", over.build(), entry(
        "A 64 KB card whose workouts take 32770 bytes in the model: two bytes more than a rebuilt "
        "card may hold.", [], True, False, users=users3, totalBytes=32770)

    many = Card(3)
    many.add_user(1, "Anna", 1001)
    rng = random.Random(5)
    start = datetime.datetime(2009, 1, 1, 6, 0)
    for i in range(4200):
        many.workouts.append(Workout(1, when_plus(start, 61 * i), 8, rng, size_hint=0))
    yield "too_many_records", many.build(), entry(
        "A 128 KB card with 4200 workouts, more than the record table holds: read as corrupted, "
        "never repaired or written back.", ["cardInfoError", "corruptedRecords", "dynamicInfoError", "orphanRecords"],
        False, False, users=["Anna"],
        dataLoaded=False)

    img = full_damaged()
    yield "full_damaged", img, entry(
        "The full card with a wrong input pointer in every copy and zeroed dynamic records: the "
        "automatic repair rebuilds it.", ["cardInfoError", "dynamicInfoError"], True, True, users=users3)


def append_chain(image, workouts):
    """Places extra records (a chain of their own, reached from no user) behind the log area."""
    img = bytearray(image)
    end = u32(img, 8)
    prev = NONE
    addrs = []
    for w in sorted(workouts, key=lambda w: w.key):
        w.address = end
        w.link = prev
        img[end : end + len(w)] = w.bytes()
        prev = end
        addrs.append(end)
        end += len(w)
    for c in range(3):
        img[16 * c : 16 * c + 16] = card_info(img[2], (img[3], img[4]), end, u32(img, 12))
    return img, addrs


def full_card(plus_two=False):
    """191 fixed workouts of 31 splits (150 bytes), one without splits (26) and one fixed-interval
    workout of 20 intervals (144): 28820 bytes, exactly the log area of a 32 KB card. With
    plus_two the last two take 34 and 138 bytes instead, on a 64 KB card."""
    rng = random.Random(3)
    card = Card(2 if plus_two else 1)
    card.add_user(1, "Anna", 1001)
    card.add_user(2, "Bert", 1002)
    card.add_user(3, "Cleo Rower 20 chars!", 0)
    start = datetime.datetime(2009, 1, 1, 6, 0)
    for i in range(191):
        card.workouts.append(Workout(1 + i % 3, when_plus(start, 997 * i), 3, rng, size_hint=31))
    card.workouts.append(Workout(1, when_plus(start, 997 * 191), 1, rng, size_hint=2 if plus_two else 0))
    card.workouts.append(Workout(2, when_plus(start, 997 * 192), 6, rng, size_hint=19 if plus_two else 20))
    return card


def full_damaged():
    img = full_card().build()
    end = u32(img, 8)
    for c in range(3):
        img[16 * c : 16 * c + 16] = card_info(1, (1, 3), end - 150, FIXED_AREA)
    for slot in (1, 2, 3):
        d = dynamic_off(slot)
        for c in range(3):
            img[d + 74 * c + 2 : d + 74 * c + 70] = b"\x00" * 68
            put16(img, d + 74 * c, 0)
            img[d + 74 * c + 2] = 2
    return img


# ---------------------------------------------------------------------------------------------
# Checking an image


def check(image, allow_size=None):
    """Decodes a card image and lists every way in which it departs from a sound card. A sound card
    has equal, valid card information copies; users in slots 1..n; records packed from the output
    to the input pointer and 0xFF behind them; every record in exactly one user's chain, newest
    first; dynamic records that match the chains; and sound custom workouts."""
    errors = []
    report = {"size": len(image), "users": [], "errors": errors}
    if len(image) < FIXED_AREA:
        errors.append("image shorter than the fixed area")
        report["ok"] = False
        return report
    copies = [image[16 * c : 16 * c + 16] for c in range(3)]
    for c, cp in enumerate(copies):
        if u16(cp, 0) != sum16(cp[2:16]):
            errors.append("card information copy %d checksum" % (c + 1))
        if cp[3] in (0, 0xFF) or cp[4] in (0, 0xFF):
            errors.append("card information copy %d revision" % (c + 1))
    if not (copies[0] == copies[1] == copies[2]):
        errors.append("card information copies differ")
    info = copies[0]
    capacity = CARD_SIZES.get(info[2] & 7, 0)
    report["revision"] = "%d.%d" % (info[3], info[4])
    report["capacity"] = capacity
    if len(image) != capacity and len(image) != (allow_size or -1):
        errors.append("image of %d bytes on a card of %d" % (len(image), capacity))
    in_ptr, out_ptr = u32(info, 8) & NONE, u32(info, 12) & NONE
    report["inputPointer"], report["outputPointer"] = in_ptr, out_ptr
    limit = len(image)

    # Records packed from the output pointer to the input pointer.
    records = {}
    a = out_ptr
    if not FIXED_AREA <= out_ptr <= in_ptr <= limit:
        errors.append("record pointers out of order: out 0x%x in 0x%x" % (out_ptr, in_ptr))
    else:
        while a < in_ptr:
            size = record_size(image, a, limit)
            if size is None:
                errors.append("no whole workout record at 0x%x" % a)
                break
            records[a] = size
            a += size
        if a != in_ptr:
            errors.append("records end at 0x%x, input pointer is 0x%x" % (a, in_ptr))
        if any(x != 0xFF for x in image[in_ptr:]):
            errors.append("bytes behind the input pointer are not erased")

    # Users and chains.
    owner = {}
    seen_ids = set()
    n_defined = 0
    for slot in range(1, 6):
        s = static_off(slot)
        if not defined(image, slot):
            continue
        n_defined += 1
        if n_defined != slot:
            errors.append("user in slot %d out of sequence" % slot)
        raw = bytes(image[s + 2 : s + 22])
        name = raw.split(b"\0", 1)[0].decode("latin-1")
        rid = u32(image, s + 22)
        if not name:
            errors.append("user %d has no name" % slot)
        if rid not in (0, 0xFFFFFFFF):
            if rid in seen_ids:
                errors.append("ranking identifier %d used twice" % rid)
            seen_ids.add(rid)
        user = {"slot": slot, "name": name, "rankingId": rid, "deletedMeters": u32(image, s + 26),
                "workouts": []}
        d = dynamic_off(slot)
        start = u32(image, d + 70) & NONE
        a = start
        last_key = None
        steps = 0
        while a != NONE:
            if a not in records:
                errors.append("%s's chain reaches 0x%x, which is no record" % (name, a))
                break
            if a in owner:
                errors.append("record 0x%x in two chains (or a loop)" % a)
                break
            owner[a] = slot
            date, time = u16(image, a + 2), u16(image, a + 4)
            key = key_of(date, time)
            if last_key is not None and key > last_key:
                errors.append("%s's chain out of date order at 0x%x" % (name, a))
            last_key = key
            if u16(image, a + 6) >> 12 != n_defined:
                errors.append("record 0x%x carries user number %d, not %d" % (a, u16(image, a + 6) >> 12, n_defined))
            user["workouts"].append({
                "address": a, "type": image[a + 1] & 0x0F, "deleted": bool(image[a] & 0x40),
                "date": "%04d-%02d-%02d" % (2000 + (date >> 9), date & 15, (date >> 4) & 31),
                "time": "%02d:%02d" % ((time >> 8) & 31, time & 63), "size": records[a],
                "body": image[a + 12 : a + records[a]].hex()})
            a = u32(image, a + 8) & NONE
            steps += 1
        want = dynamic_record(image, slot, limit)
        for c in range(3):
            if image[d + 74 * c : d + 74 * c + 74] != want:
                errors.append("%s's dynamic record copy %d does not match the chain" % (name, c + 1))
        check_custom(image, slot, name, errors)
        report["users"].append(user)
    for a in records:
        if a not in owner:
            errors.append("record 0x%x belongs to no user" % a)
    for slot in range(1, 6):
        if not defined(image, slot) and any(x != 0xFF for x in image[dynamic_off(slot) : dynamic_off(slot) + 222]):
            errors.append("dynamic record of empty slot %d is not erased" % slot)
    report["records"] = len(records)
    report["ok"] = not errors
    return report


def check_custom(image, slot, name, errors):
    area = interval_area(slot)
    used = 0
    for k in range(5):
        o = custom_off(slot) + 16 * k
        if image[o] & 0x4F != 3:
            errors.append("%s's custom workout %d has identifier 0x%02x" % (name, k + 1, image[o]))
            continue
        if image[o + 1] & 0x0E == 8:
            n = image[o + 2] & MASK
            a = u32(image, o + 12)
            for _ in range(max(n - 1, 0)):
                if not (area <= a < area + 420 and (a - area) % 14 == 0):
                    errors.append("%s's custom workout %d leaves its interval area" % (name, k + 1))
                    break
                if image[a] & 0x4F != 4:
                    errors.append("%s's custom interval at 0x%x has a bad identifier" % (name, a))
                used += 1
                a = u32(image, a + 10)
    count = 0
    while count < 30 and image[area + 14 * count] & 0x4F == 4:
        count += 1
    if count != used:
        errors.append("%s has %d interval records, its workouts use %d" % (name, count, used))


# ---------------------------------------------------------------------------------------------
# Command line


def generate(outdir, now):
    os.makedirs(outdir, exist_ok=True)
    manifest = {}
    for name, image, entry in fixtures(now):
        entry["file"] = name + ".bin"
        with open(os.path.join(outdir, entry["file"]), "wb") as f:
            f.write(bytes(image))
        manifest[name] = entry
    with open(os.path.join(outdir, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
    return manifest


def seeds(outdir):
    """Fixtures cut just behind their last record (a reader takes the image's own length), so that
    the fuzzing corpus stays small."""
    os.makedirs(outdir, exist_ok=True)
    now = datetime.datetime(2026, 12, 14, 9, 0)
    keep = ("clean_three_users", "cardinfo_all_bad", "users_odd_slots", "self_link", "chains_meet",
            "orphan_deleted_only", "orphan_live", "invalid_month", "empty_formatted")
    for name, image, _ in fixtures(now):
        if name not in keep:
            continue
        end = max(u32(image, 8 + 16 * c) & NONE for c in range(3))
        end = min(max(end, FIXED_AREA) + 16, len(image))
        with open(os.path.join(outdir, name + ".bin"), "wb") as f:
            f.write(bytes(image[:end]))


def selftest():
    """The clean fixtures pass the checker and every damaged one fails it for the reason built in."""
    failures = []
    now = datetime.datetime(2026, 12, 14, 9, 0)
    expect_error = {
        "cardinfo_only_copy3_valid": "checksum",
        "cardinfo_copies_disagree": "copies differ",
        "cardinfo_all_bad": "checksum",
        "users_odd_slots": "out of sequence",
        "duplicate_ranking_ids": "used twice",
        "self_link": "in two chains (or a loop)",
        "chains_meet": "in two chains",
        "orphan_deleted_only": "belongs to no user",
        "orphan_live": "belongs to no user",
        "full_damaged": "does not match",
    }
    with tempfile.TemporaryDirectory() as tmp:
        manifest = generate(tmp, now)
        for name, entry in manifest.items():
            with open(os.path.join(tmp, entry["file"]), "rb") as f:
                report = check(f.read())
            if entry.get("checker") and not report["ok"]:
                failures.append("%s: %s" % (name, report["errors"]))
            if name in expect_error and not any(expect_error[name] in e for e in report["errors"]):
                failures.append("%s: expected '%s' in %s" % (name, expect_error[name], report["errors"]))
            if name in ("invalid_month", "future_date") and not report["ok"]:
                failures.append("%s should be structurally sound: %s" % (name, report["errors"]))
        full = check(open(os.path.join(tmp, "full_card.bin"), "rb").read())
        used = sum(w["size"] for u in full["users"] for w in u["workouts"])
        if used != 32768 - FIXED_AREA:
            failures.append("full card holds %d record bytes" % used)
        clean = check(open(os.path.join(tmp, "clean_three_users.bin"), "rb").read())
        if [len(u["workouts"]) for u in clean["users"]] != [5, 4, 3]:
            failures.append("clean card chains: %s" % [len(u["workouts"]) for u in clean["users"]])
    # Worked values of the format.
    if key_of(pack_date(2009, 3, 5), pack_time(14, 7)) != (9 << 25) | (3 << 21) | (5 << 16) | (14 << 8) | 7:
        failures.append("sort key")
    if bytes(card_info()) != bytes.fromhex("00FC010103000001 00000F6C00000F6C".replace(" ", "")):
        failures.append("revision 1.3 template")
    if bytes(card_info(rev=(1, 1))) != bytes.fromhex("00FA010101000001 00000F6C00000F6C".replace(" ", "")):
        failures.append("revision 1.1 template")
    for f in failures:
        print("FAIL", f)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "generate":
        now = datetime.datetime.now().replace(second=0, microsecond=0)
        if "--now" in argv:
            now = datetime.datetime.strptime(argv[argv.index("--now") + 1], "%Y-%m-%dT%H:%M")
        generate(argv[2], now)
        return 0
    if len(argv) >= 3 and argv[1] == "check":
        allow = int(argv[argv.index("--allow-size") + 1]) if "--allow-size" in argv else None
        with open(argv[2], "rb") as f:
            report = check(f.read(), allow)
        json.dump(report, sys.stdout, indent=1)
        print()
        return 0 if report["ok"] else 1
    if len(argv) >= 3 and argv[1] == "seeds":
        seeds(argv[2])
        return 0
    if len(argv) >= 2 and argv[1] == "selftest":
        return selftest()
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
