#!/usr/bin/python3
"""Expected values for the monitor objects' flash, image and screen checks, built from the
published checksum definitions alone (not from the program's code).

Usage: monitor_oracle.py OUTDIR
Writes OUTDIR/oracle.json (checksums, image placements) and OUTDIR/screen.pbm, plus the
binary files the JSON names."""

import json
import os
import struct
import sys


def crc16_arc(data):
    """CRC-16/ARC: reflected polynomial 0x8005 (0xA001), initial 0, no final XOR."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def crc32_mpeg2(data):
    """CRC-32/MPEG-2 over bytes: polynomial 0x04C11DB7, initial all ones, MSB first."""
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def word_crc(data):
    """The word CRC: CRC-32/MPEG-2 of each little-endian 32-bit word fed most significant
    byte first, i.e. of the bytes 3, 2, 1, 0 of every word."""
    assert len(data) % 4 == 0
    swapped = bytearray()
    for i in range(0, len(data), 4):
        swapped += data[i:i + 4][::-1]
    return crc32_mpeg2(bytes(swapped))


def reverse_bits(value, width):
    return int(format(value, "0%db" % width)[::-1], 2)


def mpeg2_through_zlib(data):
    """CRC-32/MPEG-2 from zlib's reflected CRC-32: reflect every byte in, the result out, and
    undo zlib's final inversion."""
    import zlib
    reflected = bytes(reverse_bits(b, 8) for b in data)
    return reverse_bits(zlib.crc32(reflected), 32) ^ 0xFFFFFFFF


# The catalogue check values of the two checksums, and the bit loop against zlib.
assert crc32_mpeg2(b"123456789") == 0x0376E6E7
assert all(crc32_mpeg2(d) == mpeg2_through_zlib(d) for d in (b"123456789", bytes(range(256)) * 3))
assert crc16_arc(b"123456789") == 0xBB3D
assert word_crc(struct.pack("<I", 0x12345678)) == 0xDF8A8A2B
assert word_crc(b"") == 0xFFFFFFFF


def pattern(length, seed):
    return bytes((i * 7 + seed + (i >> 8)) & 0xFF for i in range(length))


def older_image(name, big_endian, header_address, start, length, out):
    """An older-generation image: a 128-byte header (CRC-16 of bytes 2-127 at 0, start at 58,
    end at 62, image CRC-16 at 102, all in the monitor's byte order) and the image bytes."""
    order = ">" if big_endian else "<"
    image = pattern(length, len(name))
    header = bytearray(b"\xA5" * 128)
    header[58:62] = struct.pack(order + "I", start)
    header[62:66] = struct.pack(order + "I", start + length)
    header[102:104] = struct.pack(order + "H", crc16_arc(image))
    header[0:2] = struct.pack(order + "H", crc16_arc(bytes(header[2:128])))
    return place(name, header_address, bytes(header), start, image, out)


def newest_image(name, header_address, start, length, use_alternative, out):
    """A newest-generation image: header word 0 the word CRC of words 1-31, start at 60, end
    at 64, alternative CRC at 68, image CRC at 72 (all ones: use the alternative)."""
    image = pattern(length, 3)
    header = bytearray(b"\x00" * 128)
    header[40:60] = b"5300-000372-004".ljust(20, b"\0")
    header[60:64] = struct.pack("<I", start)
    header[64:68] = struct.pack("<I", start + length)
    crc = word_crc(image)
    header[68:72] = struct.pack("<I", crc if use_alternative else 0)
    header[72:76] = struct.pack("<I", 0xFFFFFFFF if use_alternative else crc)
    header[0:4] = struct.pack("<I", word_crc(bytes(header[4:128])))
    return place(name, header_address, bytes(header), start, image, out)


def place(name, header_address, header, start, image, out):
    with open(os.path.join(out, name + ".header"), "wb") as f:
        f.write(header)
    with open(os.path.join(out, name + ".image"), "wb") as f:
        f.write(image)
    return {"name": name, "headerAddress": header_address, "start": start, "length": len(image)}


def picture():
    """A 160 x 160 picture with corners, a diagonal and a ring, as a set of (x, y)."""
    pixels = set()
    for i in range(160):
        pixels.add((i, i))
        pixels.add((i, 0))
        pixels.add((159, i))
    for y in range(160):
        for x in range(160):
            d = (x - 80) ** 2 + (y - 70) ** 2
            if 900 <= d < 1100 or (x * 3 + y * 5) % 97 == 0:
                pixels.add((x, y))
    pixels.add((9, 8))
    return pixels


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    samples = [b"", b"123456789", pattern(1000, 1)]
    crc16 = [{"data": s.hex(), "crc": crc16_arc(s)} for s in samples]
    words = [{"data": s.hex(), "crc": word_crc(s)} for s in (b"", struct.pack("<I", 0x12345678), pattern(400, 9))]

    images = [
        older_image("kelm3", True, 0x04030000, 0x04031000, 3001, out),
        older_image("kelm4", False, 0x10050000, 0x10051000, 2048, out),
        newest_image("kelm5", 0x08020000, 0x08020400, 4096, False, out),
        newest_image("kelm5alt", 0x08020000, 0x08020400, 2000, True, out),
    ]

    pixels = picture()
    raster = bytearray(20 * 160)  # rows of 20 bytes, leftmost pixel in bit 7
    pages = bytearray(3200)  # the newest monitor's page layout
    for (x, y) in pixels:
        raster[y * 20 + x // 8] |= 0x80 >> (x % 8)
        pages[(y // 8) * 160 + x] |= 1 << (y % 8)
    with open(os.path.join(out, "screen.pbm"), "wb") as f:
        f.write(b"P4\n160 160\n" + bytes(raster))
    with open(os.path.join(out, "screen.pages"), "wb") as f:
        f.write(bytes(pages))
    # The older monitors keep the raster itself in their memory, word by word in their order.
    with open(os.path.join(out, "screen.raster"), "wb") as f:
        f.write(bytes(raster))

    # The conversion blocks: an older EEPROM block at 2048 set to model 1, and the newest
    # monitor's 128-byte area at 128 set to model 2, both from a given starting block.
    older = bytearray(pattern(64, 11))
    older[35] = 1
    older[30:32] = struct.pack("<H", crc16_arc(bytes(older[32:46])))
    older[0:2] = struct.pack("<H", crc16_arc(bytes(older[2:64])))
    newest = bytearray(pattern(128, 12))
    newest[9] = 0x41
    newest[0:4] = struct.pack("<I", word_crc(bytes(newest[4:128])))

    with open(os.path.join(out, "oracle.json"), "w") as f:
        json.dump({"crc16": crc16, "wordCrc": words, "images": images,
                   "olderBefore": pattern(64, 11).hex(), "olderAfter": bytes(older).hex(),
                   "newestBefore": pattern(128, 12).hex(), "newestAfter": bytes(newest).hex()},
                  f, indent=1)


if __name__ == "__main__":
    main()
