#!/usr/bin/env python3
"""Renders the pictures of the program from their SVG sources.

Each NAME.svg in this folder becomes ../images/Resources/NAME.png, at the pixel size the SVG's
width and height give. The PNG files are kept in the repository, so a build needs no SVG renderer;
after changing an SVG, run this script and commit both.

Usage: render.py           render every picture
       render.py --check   exit 1 when a committed PNG is not its SVG's rendering (or has no SVG)

The renderer is rsvg-convert (Debian package librsvg2-bin); the environment variable RSVG_CONVERT
names another copy. The check compares decoded pixels and allows a small difference per channel,
so that another build of the same renderer, with slightly different edge smoothing, still passes.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.normpath(os.path.join(HERE, "..", "images", "Resources"))
TOLERANCE = 3  # per channel, out of 255


def renderer():
    tool = os.environ.get("RSVG_CONVERT") or shutil.which("rsvg-convert")
    if not tool:
        sys.exit("rsvg-convert not found (Debian package librsvg2-bin)")
    return tool


def sources():
    return sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".svg"))


def render(tool, name, target):
    subprocess.run([tool, "--format=png", "--output", target, os.path.join(HERE, name + ".svg")], check=True)


def decode(path):
    """Returns (width, height, rows of RGBA tuples) of an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header, palette = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth != 8 or interlace:
        raise ValueError(f"{path}: only 8-bit, non-interlaced PNG files are compared")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        pixels = [tuple(line[i:i + channels]) for i in range(0, stride, channels)]
        if colour == 0:
            pixels = [(g, g, g, 255) for (g,) in pixels]
        elif colour == 2:
            pixels = [(r, g, b, 255) for (r, g, b) in pixels]
        elif colour == 3:
            pixels = [palette[i] + (255,) for (i,) in pixels]
        elif colour == 4:
            pixels = [(g, g, g, a) for (g, a) in pixels]
        rows.append(pixels)
    return width, height, rows


def difference(expected, actual):
    """None when the two pictures match, otherwise why they do not."""
    with open(expected, "rb") as a, open(actual, "rb") as b:
        if a.read() == b.read():
            return None
    w1, h1, rows1 = decode(expected)
    w2, h2, rows2 = decode(actual)
    if (w1, h1) != (w2, h2):
        return f"{w2} x {h2} pixels, its SVG gives {w1} x {h1}"
    for y, (r1, r2) in enumerate(zip(rows1, rows2)):
        for x, (p1, p2) in enumerate(zip(r1, r2)):
            # Fully transparent pixels match whatever colour they carry.
            if p1[3] == 0 and p2[3] == 0:
                continue
            if max(abs(a - b) for a, b in zip(p1, p2)) > TOLERANCE:
                return f"pixel ({x}, {y}) is {p2}, its SVG gives {p1}"
    return None


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__, file=sys.stderr)
        return 2
    tool = renderer()
    names = sources()
    if not check:
        for name in names:
            render(tool, name, os.path.join(PICTURES, name + ".png"))
        print(f"rendered {len(names)} pictures into {PICTURES}")
        return 0

    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            committed = os.path.join(PICTURES, name + ".png")
            fresh = os.path.join(scratch, name + ".png")
            render(tool, name, fresh)
            if not os.path.exists(committed):
                faults.append(f"{name}.png: missing (its SVG is {name}.svg)")
                continue
            why = difference(fresh, committed)
            if why:
                faults.append(f"{name}.png: {why}")
    for png in sorted(f for f in os.listdir(PICTURES) if f.endswith(".png")):
        if png[:-4] not in names:
            faults.append(f"{png}: no SVG source in {HERE}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("run resources/artwork/render.py after changing an SVG, and commit the PNG files", file=sys.stderr)
        return 1
    print(f"{len(names)} pictures match their SVG sources")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
