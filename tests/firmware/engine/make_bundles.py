#!/usr/bin/env python3
"""Builds Kelm5 firmware bundles, image files, update-information structures and internal bundles
from the published byte layouts alone, and writes what the program must make of each into a
manifest.

    make_bundles.py OUTDIR             cases and OUTDIR/manifest.json
    make_bundles.py --corpus DIR       seeds for the bundle fuzz target (bundle and image in one file)
    make_bundles.py --firmware DIR CODE BUILD [sfe] [fontspi=OFFSET]
                                       one firmware version (version digits 032) for a monitor of
                                       device type code 9 or 12: NAME_bundle.bin, its image files and
                                       DIR/firmware.json with what the monitor must hold afterwards;
                                       "sfe" adds an SFE application image, "fontspi" moves the font
                                       in SPI flash

Standard library only. The word CRC (CRC-32/MPEG-2 parameters over little-endian 32-bit words, each
shifted in from its most significant bit) is computed as plain CRC-32/MPEG-2 over the bytes of each
word taken in the order 3, 2, 1, 0, with a byte-wise routine checked on start against the published
CRC-32/MPEG-2 check value, against zlib's CRC-32 (the same polynomial, reflected: fed bit-reversed
bytes and bit-reversed back, it gives CRC-32/MPEG-2) and against known word results.
"""

import json
import os
import struct
import sys
import zlib

POLY = 0x04C11DB7


def crc32_mpeg2(data, crc=0xFFFFFFFF):
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ POLY) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def word_crc(data):
    """Word CRC over len(data) // 4 little-endian words."""
    crc = 0xFFFFFFFF
    for i in range(0, len(data) // 4 * 4, 4):
        crc = crc32_mpeg2(data[i:i + 4][::-1], crc)
    return crc


def words(*values):
    return b"".join(struct.pack("<I", v) for v in values)


def bit_reversed(value, width):
    return int(format(value, f"0{width}b")[::-1], 2)


def crc32_mpeg2_by_zlib(data):
    """CRC-32/MPEG-2 from zlib: its register without the final XOR, bit-reversed, over reversed bytes."""
    return bit_reversed(zlib.crc32(bytes(bit_reversed(b, 8) for b in data)) ^ 0xFFFFFFFF, 32)


assert crc32_mpeg2(b"123456789") == 0x0376E6E7, "not the CRC-32/MPEG-2 check value"
SAMPLE = bytes((i * 31 + 7) & 0xFF for i in range(300))
assert crc32_mpeg2(SAMPLE) == crc32_mpeg2_by_zlib(SAMPLE) and crc32_mpeg2_by_zlib(b"123456789") == 0x0376E6E7
CRC_VECTORS = [
    ([], 0xFFFFFFFF),
    ([0x12345678], 0xDF8A8A2B),
    ([0x04030201], 0x1DABE74F),
    ([0x00000000], 0xC704DD7B),
    ([0xFFFFFFFF] * 31, 0x025A5F0E),
]
for ws, expected in CRC_VECTORS:
    assert word_crc(words(*ws)) == expected, hex(word_crc(words(*ws)))

V1_SIZE, V2_SIZE = 1024, 1664


def text(value, width):
    raw = value.encode("latin-1")[:width]
    return raw + b"\0" * (width - len(raw))


def entry(type_, spi, target, header_offset, code_offset, part, build, name):
    e = struct.pack("<5I", type_, spi, target, header_offset, code_offset) + text(part, 20)
    e += struct.pack("<I", build) + text(name, 36)
    assert len(e) == 80
    return e


def bundle(entries, version=257, part="5300-000330-032", build=15, word7=0xA5A5A5A5, count=None,
           marker=0, bad_crc=False, size=None, filler=0x00):
    layout = V1_SIZE if version < 257 else V2_SIZE
    body = struct.pack("<HH", marker, version) + text(part, 16)
    body += struct.pack("<III", build, word7, len(entries) if count is None else count)
    body += b"".join(entries)
    body += bytes([filler]) * (layout - 4 - len(body))
    crc = word_crc(body) ^ (1 if bad_crc else 0)
    data = struct.pack("<I", crc) + body
    assert len(data) == layout
    return data if size is None else (data + bytes(max(0, size - layout)))[:size]


def image(code, header_offset=0, code_offset=128, build=15, part="5300-000372-032", start=0x08020000,
          length=None, alt_crc=False, bad_header_crc=False, bad_image_crc=False, size=None):
    """An image file: the 128-byte header at header_offset and `code` at code_offset."""
    length = len(code) if length is None else length
    end = start + length
    code_crc = word_crc(code[:length // 4 * 4]) ^ (1 if bad_image_crc else 0)
    # A code CRC of 0xFFFFFFFF (no whole word) at 72 sends the reader to 68, so 68 carries it too.
    w68, w72 = (code_crc, 0xFFFFFFFF) if alt_crc or code_crc == 0xFFFFFFFF else (0x11111111, code_crc)
    rest = bytes(range(36)) + text(part, 20) + struct.pack("<5I", start, end, w68, w72, build) + b"\x5A" * 48
    hcrc = word_crc(rest) ^ (1 if bad_header_crc else 0)
    header = struct.pack("<I", hcrc) + rest
    total = max(header_offset + 128, code_offset + len(code)) if size is None else size
    data = bytearray(b"\xEE" * total)
    data[code_offset:code_offset + len(code)] = code
    if header_offset + 128 <= total:
        data[header_offset:header_offset + 128] = header
    return bytes(data), hcrc, code_crc


def version_of(part, build):
    digits = part[12:15]
    return (int(digits) if digits.isdigit() else 0) * 1000 + build


CODE9_PARTS = ["5300-000370", "5300-000371", "5300-000372", "5300-000374", "5300-000330"]
CODE = bytes((i * 7 + 3) & 0xFF for i in range(1000))


class Builder:
    def __init__(self, out):
        self.out = out
        self.parse = []
        self.marking = []
        self.update = []
        self.patch = []

    def put(self, name, data):
        with open(os.path.join(self.out, name), "wb") as f:
            f.write(data)
        return name

    def case(self, name, bundle_bytes, images=(), expect=None, local=False, parts=None):
        """images: list of (entry fields dict, image bytes, header crc, image crc)."""
        files = {}
        expected_images = []
        for i, (fields, data, hcrc, icrc, words_) in enumerate(images):
            files[fields["name"]] = self.put(f"{name}_img{i}.bin", data)
            expected_images.append({
                "type": fields["type"], "spiAddress": fields["spi"], "targetAddress": fields["target"],
                "spiHeaderCrcAddress": (fields["spi"] + fields["header"] + 4) & 0xFFFFFFFF,
                "spiCodeAddress": (fields["spi"] + fields["code"]) & 0xFFFFFFFF,
                "targetHeaderCrcAddress": (fields["target"] + fields["header"] + 4) & 0xFFFFFFFF,
                "targetCodeAddress": (fields["target"] + fields["code"]) & 0xFFFFFFFF,
                "partNumber": fields["part"], "fileName": fields["name"],
                "version": version_of(fields["part"], fields["build"]),
                "headerCrc": hcrc, "imageCrc": icrc, "imageCrcWords": words_,
                "paddedSize": len(data) + len(data) % 2,
            })
        c = {"name": name, "bundle": self.put(name + "_bundle.bin", bundle_bytes), "files": files,
             "localBinaryUpdate": local, "monitorPartNumbers": parts or CODE9_PARTS, "images": expected_images}
        c.update(expect)
        self.parse.append(c)


def one_image(name="app.bin", type_=4, spi=0x100000, target=0x08020000, part="5300-000372-032", build=15,
              entry_build=None, header_offset=0, code_offset=128, code=CODE, entry_code_offset=None,
              entry_header_offset=None, length=None, **image_args):
    data, hcrc, icrc = image(code, header_offset, code_offset, build, part, length=length, **image_args)
    length = len(code) if length is None else length
    fields = {"name": name, "type": type_, "spi": spi, "target": target,
              "header": header_offset if entry_header_offset is None else entry_header_offset,
              "code": code_offset if entry_code_offset is None else entry_code_offset,
              "part": part, "build": build if entry_build is None else entry_build}
    e = entry(type_, spi, target, fields["header"], fields["code"], part, fields["build"], name)
    return e, (fields, data, hcrc, icrc, length // 4)


def build_parse_cases(b):
    ok = {"parse": True, "isEmpty": False, "validate": True, "partsOk": True, "log": ""}

    e1, i1 = one_image("font.bin", type_=0, part="5300-000330-045", build=67, spi=0x0, target=0x68000000)
    small = bundle([e1], version=1, part="5300-000370-045", build=67)
    b.case("size_1023", small[:1023], expect={"parse": False, "log": "** The bundle structure size is too small"})
    b.case("size_1024", small, [i1], expect=dict(ok, count=1, version=45067, structureVersion=1))

    e2, i2 = one_image("app.bin", type_=4, spi=0x10000, header_offset=0x200, code_offset=0x280,
                       entry_header_offset=0x200)
    e3, i3 = one_image("int.bin", type_=3, spi=0x20000, target=0x08020000, part="5300-000372-032", build=15)
    full = bundle([e2, e3])
    b.case("v257_1500", full[:1500], expect={"parse": False, "log": "** The bundle structure size is too small"})
    b.case("v257_1500_empty", bundle([], marker=0xFFFF, size=1500),
           expect={"parse": False, "log": "** The bundle structure size is too small"})
    b.case("v257_1664", full, [i2, i3], expect=dict(ok, count=2, version=32015, structureVersion=257))
    b.case("v257_longer_file", full + b"\x00" * 100, [i2, i3], expect=dict(ok, count=2, version=32015))

    b.case("empty_marker_v1_bad_crc", bundle([e1], version=1, marker=0xFFFF, bad_crc=True),
           expect={"parse": True, "isEmpty": True, "count": 0, "log": "", "silent": True})
    b.case("empty_marker_v2_bad_crc", bundle([e1], marker=0xFFFF, bad_crc=True),
           expect={"parse": True, "isEmpty": True, "count": 0, "log": "** The external bundle is empty"})
    b.case("bad_bundle_crc", bundle([e1], version=1, bad_crc=True),
           expect={"parse": False, "log": "** The bundle structure CRC is incorrect"})
    b.case("bad_bundle_crc_v2", bundle([e2], bad_crc=True),
           expect={"parse": False, "log": "** The bundle structure CRC is incorrect"})
    b.case("count_0", bundle([], version=1), expect=dict(ok, count=0, version=32015))
    b.case("count_12_small", bundle([e1] * 12, version=1), [i1] * 12, expect=dict(ok, count=12))
    b.case("count_13_small", bundle([e1] * 12, version=1, count=13),
           expect={"parse": False, "log": "Invalid parameters in bundle file"})
    b.case("count_21_large", bundle([e2] * 20, count=21),
           expect={"parse": False, "log": "Invalid parameters in bundle file"})

    # The header would end past the data (the entry points 8 bytes too far).
    e, i = one_image(entry_header_offset=1000 - 120 + 128)
    b.case("header_past_data", bundle([e]), [i],
           expect={"parse": True, "count": 1, "validate": False, "log": "Invalid parameters in bundle file"})
    e, i = one_image(size=100, header_offset=0, code=b"", length=0)
    b.case("image_below_128", bundle([e]), [i], expect={"parse": True, "count": 1, "validate": False,
                                                        "log": "Corrupted file"})
    # Code offset + code length wraps in 32 bits to a small number inside the data.
    e, i = one_image(entry_code_offset=0xFFFFFF00, code=CODE[:0x200], length=0x200)
    b.case("code_range_overflow", bundle([e]), [i],
           expect={"parse": True, "count": 1, "validate": False, "log": "Invalid parameters in bundle file"})
    e, i = one_image(length=len(CODE) + 4)
    b.case("code_range_past_data", bundle([e]), [i],
           expect={"parse": True, "count": 1, "validate": False, "log": "Invalid parameters in bundle file"})
    data, hcrc, icrc = image(CODE, start=0x08020100, length=0)
    rest = bytearray(data)
    struct.pack_into("<I", rest, 64, 0x08020000)  # end below start
    struct.pack_into("<I", rest, 0, word_crc(bytes(rest[4:128])))
    e = entry(4, 0x10000, 0x08020000, 0, 128, "5300-000372-032", 15, "app.bin")
    b.case("end_below_start", bundle([e]),
           [({"name": "app.bin", "type": 4, "spi": 0x10000, "target": 0x08020000, "header": 0, "code": 128,
              "part": "5300-000372-032", "build": 15}, bytes(rest), word_crc(bytes(rest[4:128])), 0, 0)],
           expect={"parse": True, "count": 1, "validate": False, "log": "Invalid parameters in bundle file"})
    e, i = one_image(bad_header_crc=True)
    b.case("header_crc", bundle([e]), [i], expect={"parse": True, "count": 1, "validate": False,
                                                    "log": "Invalid header CRC"})
    e, i = one_image(alt_crc=True)
    b.case("image_crc_word68", bundle([e]), [i], expect=dict(ok, count=1))
    e, i = one_image(alt_crc=True, bad_image_crc=True)
    b.case("image_crc_word68_bad", bundle([e]), [i], expect={"parse": True, "count": 1, "validate": False,
                                                             "log": "Invalid image CRC"})
    e, i = one_image(bad_image_crc=True)
    b.case("image_crc_bad", bundle([e]), [i], expect={"parse": True, "count": 1, "validate": False,
                                                      "log": "Invalid image CRC"})
    e, i = one_image(code=CODE[:3], length=3)
    b.case("code_below_one_word", bundle([e]), [i], expect=dict(ok, count=1))
    e, i = one_image(code=CODE[:999])
    b.case("odd_size_padded", bundle([e]), [i], expect=dict(ok, count=1))

    e, i = one_image(build=16, entry_build=15)
    b.case("version_mismatch", bundle([e]), [i],
           expect={"parse": True, "count": 1, "validate": False, "log": "Version mismatch: Bundle header version"})
    b.case("version_mismatch_dropped", bundle([e]), [i], local=True, expect=dict(ok, count=1, direct=True))

    e, i = one_image(part="5300-000409-045", build=67)
    b.case("other_variant", bundle([e]), [i], expect=dict(ok, count=1, partsOk=False,
                                                          partsLog="5300-000409-045"))
    b.case("other_variant_dropped", bundle([e]), [i], local=True,
           expect=dict(ok, count=1, partsOk=False, direct=True, partsLog="5300-000409-045"))
    e, i = one_image(part="5300-00037", build=1)
    b.case("short_part_number", bundle([e]), [i], expect=dict(ok, count=1, partsOk=False, partsLog="5300-00037"))
    e, i = one_image(part="5300-000372-0x5", build=7)
    b.case("letter_in_version_digits", bundle([e]), [i], expect=dict(ok, count=1))


def build_marking_cases(b):
    def bundle_of(images, empty=False):
        if empty:
            return bundle([], marker=0xFFFF)
        return bundle([entry(t, 0, 0, 0, 128, f"5300-000372-{v // 1000:03d}", v % 1000, f"t{t}.bin")
                       for t, v in images])

    cases = [
        # name, file images (type, version), device images or None for an empty bundle, all, marks
        ("empty_file_bundle", [], [(4, 32015)], False, []),
        ("device_bundle_empty", [(0, 1000), (4, 32015)], None, False, [True, True]),
        ("missing_type", [(5, 1000), (4, 32015)], [(4, 32015)], False, [True, False]),
        ("missing_type_all", [(5, 1000), (4, 32015)], [(4, 32015)], True, [True, True]),
        ("equal", [(0, 1000), (4, 32015)], [(4, 32015), (0, 1000)], False, [False, False]),
        ("equal_all", [(0, 1000), (4, 32015)], [(4, 32015), (0, 1000)], True, [True, True]),
        ("downgrade", [(4, 32015)], [(4, 33001)], False, [False]),
        ("newer_build", [(4, 32016)], [(4, 32015)], False, [True]),
        ("types_3_and_4", [(3, 32015), (0, 1000), (4, 32016)], [(3, 32015), (4, 32015), (0, 1000)], False,
         [True, False, True]),
        ("types_3_newer_4_missing_on_file", [(3, 32016), (0, 1000)], [(3, 32015), (4, 32015), (0, 1000)], False,
         [True, False]),
    ]
    for name, file_images, device_images, all_, marks in cases:
        b.marking.append({
            "name": name,
            "file": b.put(f"mark_{name}_file.bin", bundle_of(file_images)),
            "device": b.put(f"mark_{name}_device.bin", bundle_of(device_images or [], device_images is None)),
            "updateAllImages": all_, "marks": marks, "result": any(marks),
        })


def update_structure(read, device_type, mask):
    s = bytearray(read)
    valid = struct.unpack_from("<I", s, 0)[0] == word_crc(bytes(s[4:128]))
    struct.pack_into("<I", s, 4, 11)
    if not valid:
        struct.pack_into("<I", s, 8, 0x100)
    wide = 12 <= device_type <= 17
    struct.pack_into("<HHH", s, 12, 0 if wide else mask & 0xFFFF, 0, 1)
    struct.pack_into("<I", s, 112, mask if wide else 0)
    struct.pack_into("<I", s, 0, word_crc(bytes(s[4:128])))
    return bytes(s)


def build_update_cases(b):
    erased = b"\xFF" * 128
    kept = bytearray(bytes((i * 13 + 1) & 0xFF for i in range(128)))
    struct.pack_into("<I", kept, 8, 0x1234)
    struct.pack_into("<I", kept, 0, word_crc(bytes(kept[4:128])))
    kept_bad = bytearray(kept)
    kept_bad[100] ^= 1
    for name, read, code, mask in [("erased_code9", erased, 9, 0x1001A), ("erased_code12", erased, 12, 0x1001A),
                                   ("kept_code9", bytes(kept), 9, 0x18), ("kept_code17", bytes(kept), 17, 0x40018),
                                   ("bad_crc_code21", bytes(kept_bad), 21, 0x8), ("short_read", erased[:20], 9, 0)]:
        b.update.append({"name": name, "read": b.put(f"upd_{name}_read.bin", read), "deviceType": code,
                         "mask": mask,
                         "expect": b.put(f"upd_{name}_expect.bin", update_structure(read + erased[len(read):],
                                                                                    code, mask))})


def build_patch_cases(b):
    entries = [entry(3, 0x10000, 0x08020000, 0, 128, "5300-000372-031", 2, "int.bin"),
               entry(4, 0x80000, 0x68000000, 0, 128, "5300-000372-031", 2, "ext.bin"),
               entry(4, 0x90000, 0x68100000, 0, 128, "5300-000372-030", 9, "ext2.bin")]
    for version in (1, 257):
        internal = bundle(entries, version=version, filler=0x00)
        name = f"internal_v{version}"
        # The monitor reads bundleInfoSize bytes: 1664 on this hardware, whatever the layout.
        read = internal + b"\xFF" * (V2_SIZE - len(internal))
        patched = bytearray(read)
        off = 36 + 80 * 1  # first entry of type 4
        patched[off + 20:off + 40] = text("5300-000372-033", 20)
        struct.pack_into("<I", patched, off + 40, 99)
        layout = V1_SIZE if version < 257 else V2_SIZE
        struct.pack_into("<I", patched, 0, word_crc(bytes(patched[4:layout])))
        b.patch.append({"name": name, "internal": b.put(name + ".bin", read),
                        "images": [{"type": 4, "build": 99, "partNumber": "5300-000372-033"}],
                        "result": True, "expect": b.put(name + "_expect.bin", bytes(patched))})
    b.patch.append({"name": "type_missing", "internal": b.put("internal_missing.bin", bundle(entries)),
                    "images": [{"type": 5, "build": 1, "partNumber": "5300-000330-001"}], "result": False})
    b.patch.append({"name": "invalid_internal", "internal": b.put("internal_bad.bin", bundle(entries, bad_crc=True)),
                    "images": [{"type": 4, "build": 1, "partNumber": "5300-000372-001"}], "result": False})
    b.patch.append({"name": "empty_internal", "internal": b.put("internal_empty.bin", bundle([], marker=0xFFFF)),
                    "images": [{"type": 4, "build": 1, "partNumber": "5300-000372-001"}], "result": False})


def write_corpus(out):
    """Bundle and image in one file: the fuzz target hands the whole input to every image."""
    os.makedirs(out, exist_ok=True)
    code = CODE[:256]
    for name, version, count in [("v1", 1, 1), ("v2", 257, 2)]:
        layout = V1_SIZE if version < 257 else V2_SIZE
        img, _, _ = image(code, 0, 128, 15, "5300-000372-032")
        es = [entry(t, 0x10000 * t, 0x08020000, layout, layout + 128, "5300-000372-032", 15, f"i{t}.bin")
              for t in range(3, 3 + count)]
        with open(os.path.join(out, f"seed_{name}.bin"), "wb") as f:
            f.write(bundle(es, version=version) + img)
    with open(os.path.join(out, "seed_empty.bin"), "wb") as f:
        f.write(bundle([], marker=0xFFFF))
    with open(os.path.join(out, "seed_count13.bin"), "wb") as f:
        f.write(bundle([], version=1, count=13))


# A firmware version for a monitor, by device type code: its name, SPI window, part numbers (the
# monitor's application, fourth and fifth) and the targets of its images.
FIRMWARE = {
    9: {"name": "kelm5v2", "spi": 0x0, "parts": ("5300-000372", "5300-000374", "5300-000330"),
        "targets": (0x08020000, 0x68000000, 0x68100000, 0x68200000)},
    10: {"name": "kelm5v2ski", "spi": 0x0, "parts": ("5300-000373", "5300-000375", "5300-000330"),
         "targets": (0x08020000, 0x68000000, 0x68100000, 0x68200000)},
    11: {"name": "kelm5v2bk", "spi": 0x0, "parts": ("5300-000368", "5300-000369", "5300-000330"),
         "targets": (0x08020000, 0x68000000, 0x68100000, 0x68200000)},
    12: {"name": "kelm5v3", "spi": 0x38000000, "parts": ("5300-000409", "5300-000412", "5300-000330"),
         "targets": (0x08020000, 0x90000000, 0x90100000, 0x90200000)},
}


def write_firmware(out, code, build, sfe=False, font_spi=None):
    """A bundle of four images (internal and external application, font, screen) in SPI flash from
    the window's base, and the update-information structure that a monitor whose area was erased
    must hold once all four are to be programmed."""
    os.makedirs(out, exist_ok=True)
    fw = FIRMWARE[code]
    app, fourth, fifth = fw["parts"]
    plan = [  # type, file, part, SPI offset, code size, header offset, code offset
        (3, "internal_app.bin", app, 0x000000, 0x5000, 0, 128),
        (4, "external_app.bin", fourth, 0x040000, 0x3C00, 0x200, 0x280),
        (0, "font.bin", fifth, 0x100000, 0x1800, 0, 128),
        (5, "screen.bin", fifth, 0x180000, 0x1403, 0, 128),  # an odd-sized file
    ]
    targets = list(fw["targets"])
    if sfe:
        plan.append((12, "sfe_app.bin", fifth, 0x1C0000, 0x800, 0, 128))
        targets.append(targets[-1] + 0x80000)
    if font_spi is not None:
        plan[2] = plan[2][:3] + (font_spi,) + plan[2][4:]
    entries, images = [], []
    for (type_, name, part, offset, size, header_offset, code_offset), target in zip(plan, targets):
        code_bytes = bytes(((i * (type_ + 3)) + build + (i >> 8)) & 0xFF for i in range(size))
        full_part = f"{part}-032"
        data, hcrc, icrc = image(code_bytes[:size - size % 4] if size % 4 else code_bytes, header_offset,
                                 code_offset, build, full_part, start=target + code_offset)
        if size % 4:
            data += code_bytes[size - size % 4:]
        spi = fw["spi"] + offset
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        entries.append(entry(type_, spi, target, header_offset, code_offset, full_part, build, name))
        images.append({"file": name, "type": type_, "spi": spi, "target": target, "size": len(data),
                       "version": version_of(full_part, build)})
    bundle_name = fw["name"] + "_bundle.bin"
    bundle_bytes = bundle(entries, part=f"{fifth}-032", build=build)
    with open(os.path.join(out, bundle_name), "wb") as f:
        f.write(bundle_bytes)
    mask = sum(1 << i["type"] for i in images)
    structure = update_structure(b"\xFF" * 128, code, mask)
    with open(os.path.join(out, "update_structure.bin"), "wb") as f:
        f.write(structure)
    with open(os.path.join(out, "firmware.json"), "w") as f:
        json.dump({"code": code, "name": fw["name"], "bundle": bundle_name, "version": 32000 + build,
                   "mask": mask, "images": images, "updateStructure": "update_structure.bin",
                   "spiBundle": fw["spi"] + 0x7F7000}, f, indent=1)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--corpus":
        write_corpus(sys.argv[2])
        return
    if len(sys.argv) >= 5 and sys.argv[1] == "--firmware":
        extra = sys.argv[5:]
        font_spi = [int(a.split("=")[1], 0) for a in extra if a.startswith("fontspi=")]
        write_firmware(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), "sfe" in extra,
                       font_spi[0] if font_spi else None)
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    b = Builder(out)
    build_parse_cases(b)
    build_marking_cases(b)
    build_update_cases(b)
    build_patch_cases(b)
    manifest = {"crc": [{"words": ws, "crc": c} for ws, c in CRC_VECTORS], "parse": b.parse,
                "marking": b.marking, "update": b.update, "patch": b.patch}
    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1)


if __name__ == "__main__":
    main()
