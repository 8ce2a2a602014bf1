#!/usr/bin/env python3
"""Catalogue archives of newest-monitor firmware, built from the published byte layouts alone.

    make_drive_firmware.py OUTDIR SPEC...

Each SPEC is FAMILY:DIGITS:BUILD[:OPTION,...], for example kelm5v3:211:5. For each it writes the
family's bundle and two image files into OUTDIR/FAMILY_DIGITS.BUILD/ and packs them with `7zz a`
into OUTDIR/FAMILY_DDD.BBB.7z (the catalogue's archive name). Options:

    flip     one byte of the application image's code flipped after its CRCs were computed
    extra    a hidden entry and a note ("readme.txt") packed beside the firmware

Prints a JSON manifest: per archive its name, the files packed, and the word CRCs of each image.
The word CRC comes from make_bundles.py and is checked here against crcmod's CRC-32/MPEG-2 over
each word's bytes in the order 3, 2, 1, 0.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "engine"))
import make_bundles as mb  # noqa: E402

import crcmod.predefined  # noqa: E402

MPEG2 = crcmod.predefined.mkCrcFun("crc-32-mpeg")


def crcmod_word_crc(data):
    """CRC-32/MPEG-2 over every whole little-endian word, each fed most significant byte first."""
    swapped = b"".join(data[i:i + 4][::-1] for i in range(0, len(data) // 4 * 4, 4))
    return MPEG2(swapped)


def family_files(family, digits, build, flip):
    part_digits = "%03d" % digits
    code_app = bytes((i * 13 + digits + build) & 0xFF for i in range(4096))
    code_font = bytes((i * 5 + 1) & 0xFF for i in range(1024))
    app, app_hcrc, app_icrc = mb.image(code_app, build=build, part="5300-000372-" + part_digits)
    font, font_hcrc, font_icrc = mb.image(code_font, build=build, part="5300-000330-" + part_digits)
    for data, hcrc, icrc, code in ((app, app_hcrc, app_icrc, code_app), (font, font_hcrc, font_icrc, code_font)):
        assert crcmod_word_crc(data[4:128]) == hcrc, "header CRC differs from crcmod"
        assert crcmod_word_crc(code) == icrc, "image CRC differs from crcmod"
    app_name, font_name = family + "_app.bin", family + "_font.bin"
    entries = [
        mb.entry(4, 0x100000, 0x08020000, 0, 128, "5300-000372-" + part_digits, build, app_name),
        mb.entry(0, 0x200000, 0x68000000, 0, 128, "5300-000330-" + part_digits, build, font_name),
    ]
    bundle = mb.bundle(entries, part="5300-000330-" + part_digits, build=build)
    assert crcmod_word_crc(bundle[4:]) == int.from_bytes(bundle[:4], "little"), "bundle CRC differs from crcmod"
    if flip:
        app = bytearray(app)
        app[128 + 100] ^= 0x01
        app = bytes(app)
    return {family + "_bundle.bin": bundle, app_name: app, font_name: font}, {
        app_name: {"headerCrc": app_hcrc, "imageCrc": app_icrc},
        font_name: {"headerCrc": font_hcrc, "imageCrc": font_icrc},
    }


def main():
    out = sys.argv[1]
    manifest = []
    for spec in sys.argv[2:]:
        fields = spec.split(":")
        family, digits, build = fields[0], int(fields[1]), int(fields[2])
        options = fields[3].split(",") if len(fields) > 3 else []
        files, crcs = family_files(family, digits, build, "flip" in options)
        if "extra" in options:
            files[".hidden_note"] = b"hidden\n"
            files["readme.txt"] = b"release notes\n"
        folder = os.path.join(out, "%s_%03d.%03d" % (family, digits, build))
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        archive = os.path.abspath(os.path.join(out, "%s_%03d.%03d.7z" % (family, digits, build)))
        if os.path.exists(archive):
            os.remove(archive)
        subprocess.run(["7zz", "a", "-bd", "-y", archive] + sorted(files), cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
        manifest.append({"archive": os.path.basename(archive), "folder": folder, "files": sorted(files),
                         "crcs": crcs})
    json.dump(manifest, sys.stdout)


if __name__ == "__main__":
    main()
