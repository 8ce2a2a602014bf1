#!/usr/bin/env python3
"""Cards and Kelm5 bundles for the window's device-status tests, made from the published byte
layouts by the layout scripts of the card and firmware tests (which know nothing of the program):

    make_window_fixtures.py OUTDIR

Cards (32 KiB, the whole card the driver serves): card_users0.bin, card_users1.bin, card_users3.bin,
card_users5.bin, card_ski.bin (a ski card with one user), card_blank.bin (erased), card_corrupt.bin
(no valid card information).

Bundles (1664 bytes, the layout of the later hardware; the word CRC is checked against zlib's
CRC-32 by make_bundles.py on start): bundle_v3ski.bin (first image "kelm5v3ski_app.bin", two
images), bundle_v3ski_spi_extra.bin (the same with a third image), bundle_v3ski_spi_newer.bin (the
same images, the application one build newer).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TESTS, "cardimage", "image"))
sys.path.insert(0, os.path.join(TESTS, "firmware", "engine"))

import make_bundles  # noqa: E402
import make_card_images  # noqa: E402


def card(names, rev=(1, 3)):
    c = make_card_images.Card(size_code=1, rev=rev)
    for slot, name in enumerate(names, start=1):
        c.add_user(slot, name, ranking_id=1000 + slot)
    return bytes(c.build())


def bundle(images, app_build=15):
    entries = []
    for name, type_, build in images:
        if type_ == 4:
            build = app_build
        entries.append(make_bundles.entry(type_, 0x100000 + type_ * 0x10000, 0x08020000, 0, 128,
                                          "5300-000372-032", build, name))
    return make_bundles.bundle(entries, version=257, part="5300-000330-032", build=15)


def main(out):
    os.makedirs(out, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    put("card_users0.bin", card([]))
    put("card_users1.bin", card(["Anna"]))
    put("card_users3.bin", card(["Anna", "Bert", "Cleo"]))
    put("card_users5.bin", card(["Anna", "Bert", "Cleo", "Dora", "Emil"]))
    put("card_ski.bin", card(["Skier"], rev=(1, 1)))
    put("card_blank.bin", b"\xff" * 32768)
    put("card_corrupt.bin", bytes((i * 37 + 11) & 0xFF for i in range(32768)))

    images = [("kelm5v3ski_app.bin", 4, 15), ("kelm5v3ski_font.bin", 0, 7)]
    put("bundle_v3ski.bin", bundle(images))
    put("bundle_v3ski_spi_extra.bin", bundle(images + [("kelm5v3ski_screen.bin", 1, 3)]))
    put("bundle_v3ski_spi_newer.bin", bundle(images, app_build=16))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
