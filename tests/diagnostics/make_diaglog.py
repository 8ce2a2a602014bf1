#!/usr/bin/python3
"""Builds diagnostic-log images of a Kelm5's 4 MiB SPI log memory from the documented layout.

    make_diaglog.py OUTDIR            the test images and manifest.json
    make_diaglog.py --corpus OUTDIR   small seeds for the fuzz target

Written from the layout alone (header words, 32-byte access entries, typed records), without
reference to the program's decoder. manifest.json names the table offsets the tests look at.
"""
import json
import os
import struct
import sys

IMAGE_SIZE = 0x400000
SIZES = {0: 28, 1: 28, 2: 776, 3: 776, 4: 44, 5: 848, 6: 52, 7: 128}


def crc32_words(words):
    """CRC-32/MPEG-2 (poly 0x04C11DB7, MSB first, init all ones, no final XOR) over 32-bit words."""
    crc = 0xFFFFFFFF
    for w in words:
        crc ^= w
        for _ in range(32):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def header(words):
    """The 128-byte device log information block with word 0 the CRC of words 1 to 31."""
    w = [0] * 32
    for i, v in words.items():
        w[i] = v
    w[0] = crc32_words(w[1:])
    return struct.pack("<32I", *w)


def packed_date(year, month, day):
    return ((year - 2000) << 9) | (day << 4) | month


def entry(status, rtype, date, time, length, address, seq):
    return struct.pack("<BBHHHIH", status, rtype, date, time, length, address, seq).ljust(32, b"\xAA")


def record(rtype, body, size=None):
    size = SIZES[rtype] if size is None else size
    body = body.ljust(SIZES[rtype], b"\0")
    assert len(body) == SIZES[rtype]
    return struct.pack("<HH", 0xBEEF, size) + body


def text(s, width):
    b = s.encode("utf-8")
    assert len(b) <= width
    return b.ljust(width, b"\0")


def f32s(*values):
    return struct.pack("<%df" % len(values), *values)


def event(etype, data, message):
    return record(0, struct.pack("<HHH", 0x1111, etype, data) + text(message, 22))


def error(etype, message_bytes):
    return record(1, struct.pack("<Hh", 0x2222, etype) + message_bytes)


def calibration(rtype, base):
    items = b""
    for r in range(5):
        for c in range(3):
            items += f32s(*[base + r + c / 10 + k / 100 for k in range(11)])
    assert len(items) == 660
    averages = f32s(*[base * 2 + i for i in range(20)])
    singles = f32s(0.1, -1.5, 3.25, 1e-7, 123456.789, -0.0, 2.5e30)
    spares = f32s(float("1e-40"), 7.0)  # a subnormal float widens exactly
    return record(rtype, items + averages + singles + spares)


def factory_curve():
    pre = bytes(range(128))
    points = b"".join(f32s(k, k * 1.5, k * 0.25, 1.0 / (k + 1), -k, 0.1 * k) for k in range(25))
    tail = (f32s(21.5, 1013.25) + struct.pack("<I", 10) + text("SFE-0042", 16) + f32s(-2.5, 0.75)
            + struct.pack("<II", 0xFFFFFFFF, 123456) + text("notes: Ström ok", 76))
    return record(5, pre + points + tail)


def extended_error():
    body = struct.pack("<HH", 0x0102, 0x0304)
    body += struct.pack("<HH", 5, 30)            # monitor application 30.005
    body += struct.pack("<HH", 1234, 30)         # monitor loader 30.1234
    body += struct.pack("<II", 0xFFFFFFFF, 7)    # serial, hardware revision
    body += struct.pack("<HHHHHHHH", 0, 1, 99, 2, 12, 3, 65535, 65535)
    body += struct.pack("<hHBBH", -300, 0x1234, 0xFE, 3, 0x8001)
    body += struct.pack("<HHH", 0x17A4, 0x0002, 64000)
    body += bytes([100, 5, 6, 7, 8, 255, 40, 0x91])
    body += bytes(range(200, 222))
    body += struct.pack("<II", 0x80000000, 0x7FFFFFFF)
    body += struct.pack("<10I", 0xFFFFFFFF, *range(1, 10))
    return record(7, body)


def build_main():
    """An image with one record of every type and every kind of bad entry."""
    table_offset, region_offset, region_length = 0xA000, 0x380000, 0x80000
    records = {}
    entries = []
    slot = [0]

    def place(rec):
        address = region_offset + 0x400 * slot[0]
        slot[0] += 1
        records[address] = rec
        return address

    def add(name, status, rtype, date, time, rec=None, address=None, length=None):
        if address is None:
            address = place(rec)
        if length is None:
            length = len(rec) if rec else 32
        entries.append((name, entry(status, rtype, date, time, length, address, 0x100 + len(entries))))

    new_year_eve = packed_date(2024, 12, 31)  # 0x31FC
    add("event", 0x80, 0, new_year_eve, 43199, event(65535, 7, "Power on"))
    add("error", 0x90, 1, packed_date(2023, 2, 28), 1800, error(-1, b"ABCDEFGHIJKLMNOPQRSTUVWX"))
    add("factory_cal", 0xA0, 2, 0, 0, calibration(2, 1.0))
    add("verify_cal", 0xB0, 3, packed_date(2021, 6, 15), 100, calibration(3, 1.0))
    add("kelm_info", 0xC0, 4, packed_date(2022, 0, 0), 37, record(4, b"\0SERIAL89012" + text("30.005", 16) + text("HW-B", 16)))
    add("factory_curve", 0xD0, 5, packed_date(2020, 1, 1), 43200 - 1800, factory_curve())
    add("sfe_info", 0xE0, 6, packed_date(2024, 13, 1), 5, record(6, text("SFE1234567890123", 16) + text("sfe-fw 1.2", 20) + text("", 16)))
    add("extended_error", 0xF0, 7, packed_date(2024, 2, 29), 43199, extended_error())
    add("erased", 0xFF, 0, 0xFFFF, 0xFFFF, address=0xFFFFFFFF, length=0xFFFF)
    add("invalid_81", 0x81, 0, 0, 0, event(1, 1, "never"))
    add("deleted_00", 0x00, 0, 0, 0, event(2, 2, "deleted"))
    add("deleted_70", 0x70, 0, 0, 0, event(3, 3, "deleted"))
    add("wrong_size", 0x80, 4, 0, 0, record(4, b"X" * 44, size=28))
    add("at_region_end", 0x80, 0, 0, 0, address=region_offset + region_length, length=32)
    add("below_region", 0x80, 0, 0, 0, address=region_offset - 0x400, length=32)
    add("overrun", 0x80, 0, 0, 0, address=region_offset + region_length - 16, length=32)
    add("unknown_type", 0x80, 9, 0, 0, event(4, 4, "type nine"))
    add("no_time_of_day", 0x80, 0, packed_date(2019, 7, 4), 50000, event(5, 5, "midnight"))

    table = b"".join(e for _, e in entries) + b"\x80\x00\x00\x00"  # 4 bytes after the last entry
    image = bytearray(b"\xFF" * IMAGE_SIZE)
    image[0:128] = header({2: 0x1000, 3: 0x1000, 4: 0x2000, 5: 0x8000, 6: table_offset, 7: len(table),
                           8: 0xE000, 9: 0x372000, 10: region_offset, 11: region_length})
    image[table_offset:table_offset + len(table)] = table
    for address, rec in records.items():
        image[address:address + len(rec)] = rec
    offsets = {name: 32 * i for i, (name, _) in enumerate(entries)}
    return bytes(image), offsets


def build_short_table():
    image = bytearray(b"\xFF" * IMAGE_SIZE)
    image[0:128] = header({6: 0xA000, 7: 31, 10: 0x380000, 11: 0x80000})
    return bytes(image)


def build_seed(entries_and_records, table_offset=0x80, region_offset=0x400):
    """A small image for the fuzz target: header, table and region in a few KiB."""
    table = b""
    region = b""
    for status, rtype, rec in entries_and_records:
        table += entry(status, rtype, packed_date(2024, 5, 17), 1234, len(rec), region_offset + len(region), 1)
        region += rec
    data = bytearray(region_offset + len(region))
    data[0:128] = header({6: table_offset, 7: len(table), 10: region_offset, 11: len(region)})
    data[table_offset:table_offset + len(table)] = table
    data[region_offset:] = region
    return bytes(data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--corpus":
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        seeds = {
            "event_error": [(0x80, 0, event(1, 2, "hi")), (0x90, 1, error(-5, text("bad", 24)))],
            "info": [(0x80, 4, record(4, text("S", 12) + text("F", 16) + text("H", 16))),
                     (0x80, 6, record(6, text("S", 16) + text("F", 20) + text("H", 16)))],
            "calibration": [(0x80, 2, calibration(2, 0.5))],
            "curve": [(0x80, 5, factory_curve())],
            "extended": [(0x80, 7, extended_error())],
            "mixed": [(0xFF, 0, event(0, 0, "")), (0x00, 1, error(0, text("", 24))), (0x80, 4, record(4, b"", size=28))],
        }
        for name, content in seeds.items():
            with open(os.path.join(out, name + ".bin"), "wb") as f:
                f.write(build_seed(content))
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    image, offsets = build_main()
    with open(os.path.join(out, "all_types.bin"), "wb") as f:
        f.write(image)
    with open(os.path.join(out, "short_table.bin"), "wb") as f:
        f.write(build_short_table())
    with open(os.path.join(out, "one_short.bin"), "wb") as f:
        f.write(image[:IMAGE_SIZE - 1])
    with open(os.path.join(out, "one_long.bin"), "wb") as f:
        f.write(image + b"\0")
    with open(os.path.join(out, "all_types.dump"), "wb") as f:
        f.write(image)
    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump({"offsets": offsets, "headerCrcOracleWords": header(
            {2: 0x1000, 3: 0x1000, 4: 0x2000, 5: 0x8000, 6: 0xA000, 7: 0x4000, 8: 0xE000, 9: 0x372000,
             10: 0x380000, 11: 0x80000})[:4].hex()}, f, indent=1)


if __name__ == "__main__":
    main()
