#!/usr/bin/env python3
"""Cards and a Kelm5 log memory for the results workflows through the window. The cards are laid
out by the card-image script of the card tests, the log memory from the logbook files of the
model's fixture script placed by the published log memory map (neither knows the program):

  repair.bin           three users; one of Bert's workouts is deleted and Anna's newest workout
                       carries a date older than the rest of her chain, so her chain is out of
                       date order
  dated.bin            one user, "Dana": three workouts before TODAY (one more deleted by the
                       monitor among them) and two on TODAY
  kelm5/logmemory.bin  a 4 MiB Kelm5 log memory holding eleven workouts (offset 0 = monitor address
                       0x30000000), and kelm5/userdynamic.bin, its 0x2000-byte user-dynamic area

Usage: make_results_fixtures.py OUTDIR YYYY-MM-DD
"""
import datetime
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../cardimage/image"))
import make_card_images as cards  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../model"))
import make_fixtures as logbooks  # noqa: E402

# The log memory map: (offset, length) of the stroke information, access table, diagnostic table,
# workout record region and diagnostic region, as the log memory script has them.
from make_logmemory import (DIAG, DIAG_LEN, DIAG_TABLE, DIAG_TABLE_LEN, REGION, REGION_LEN,  # noqa: E402
                            SIZE as LOG_SIZE, STROKE, STROKE_LEN, TABLE, TABLE_LEN)

HEADER = 0


def repair_card():
    card = cards.three_user_card()
    image = card.build()
    newest = cards.chain_of(card, 1)[0]
    cards.put16(image, newest.address + 2, cards.pack_date(2009, 1, 1))
    cards.Card.fix_dynamic(image)
    return image


def dated_card(today):
    rng = random.Random(5)
    card = cards.Card()
    card.add_user(1, "Dana", 4711)
    before = today - datetime.timedelta(days=40)
    for i, days in enumerate((0, 10, 20, 30)):
        day = before + datetime.timedelta(days=days)
        card.workouts.append(cards.Workout(1, (day.year, day.month, day.day, 7, 0), i % 3, rng, deleted=i == 2))
    for hour in (6, 8):
        card.workouts.append(cards.Workout(1, (today.year, today.month, today.day, hour, 0), 0, rng))
    return card.build()


def kelm5_log_memory(out):
    """The model's logbook files built with the monitor's addresses, placed in one log memory."""
    logbooks.ACCESS_BASE, logbooks.STROKE_TABLE_BASE = TABLE, DIAG_TABLE
    logbooks.STORAGE_BASE, logbooks.STROKE_STORAGE_BASE = REGION, DIAG
    folder = os.path.join(out, "kelm5", "files")
    logbooks.build_logbook(folder, "unused")

    def read(name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    header = bytearray(read("DeviceLogInfo.bin"))
    words = [0, STROKE, STROKE_LEN, TABLE, TABLE_LEN, DIAG_TABLE, DIAG_TABLE_LEN, REGION, REGION_LEN, DIAG, DIAG_LEN]
    for k, value in enumerate(words, start=1):
        struct.pack_into("<I", header, 4 * k, value)
    struct.pack_into("<I", header, 0, logbooks.crc_words_le(bytes(header[4:128])))

    memory = bytearray(b"\xff" * LOG_SIZE)
    for offset, limit, data in ((HEADER, 128, header), (STROKE, STROKE_LEN, read("LogStrokeInfo.bin")),
                                (TABLE, TABLE_LEN, read("LogDataAccessTbl.bin")),
                                (REGION, REGION_LEN, read("LogDataStorage.bin"))):
        assert len(data) <= limit
        memory[offset:offset + len(data)] = data
    dynamic = bytearray(b"\xff" * 0x2000)
    record = read("UserDynamic.bin")[:222]
    dynamic[0:len(record)] = record
    with open(os.path.join(out, "kelm5", "logmemory.bin"), "wb") as f:
        f.write(bytes(memory))
    with open(os.path.join(out, "kelm5", "userdynamic.bin"), "wb") as f:
        f.write(bytes(dynamic))


def main(out, today):
    os.makedirs(out, exist_ok=True)
    day = datetime.date.fromisoformat(today)
    for name, image in (("repair.bin", repair_card()), ("dated.bin", dated_card(day))):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(image))
    kelm5_log_memory(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
