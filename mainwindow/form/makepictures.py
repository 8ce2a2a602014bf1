#!/usr/bin/env python3
"""Writes the placeholder pictures of the main window's form into resources/images/Resources/.

We have no artwork yet: each picture is a plain PNG of the pixel size the form is laid out for, in a
colour that tells its kind apart (header, tile, step icon, machine...), with a simple mark where a
shape helps to read a screenshot (the arrow of a tile button, the tick of a done step). Replacing a
file by real artwork of the same size needs no other change.

Usage: makepictures.py [FOLDER]   (default: resources/images/Resources of this repository)
"""
import os
import struct
import sys
import zlib

# name: (width, height, rgb, mark)
PICTURES = {
    "header_bkgrd_left.png": (588, 81, (235, 235, 235), None),
    "header_bkgrd_right.png": (183, 81, (235, 235, 235), None),
    "velmarix_logo_header.png": (292, 27, (60, 60, 60), "bar"),
    "connectivity_computer.png": (67, 36, (200, 200, 200), "box"),
    "connectivity_Kelm5.png": (34, 36, (183, 191, 16), "box"),
    "connectivity_Kelm3_4.png": (34, 36, (150, 160, 20), "box"),
    "connectivity_reader.png": (42, 36, (120, 120, 200), "box"),
    "connectivity_quillet.png": (28, 36, (200, 120, 40), "box"),
    "connectivity_reader_quillet.png": (50, 45, (160, 120, 120), "box"),
    "connectivity_usb.png": (22, 36, (90, 90, 90), "box"),
    "feedback.png": (27, 27, (183, 191, 16), "box"),
    "feedback_onclick.png": (27, 27, (210, 215, 85), "box"),
    "info.png": (27, 27, (183, 191, 16), "box"),
    "info_onclick.png": (27, 27, (210, 215, 85), "box"),
    "arrow.png": (39, 39, (183, 191, 16), "arrow"),
    "arrow_onclick.png": (39, 39, (210, 215, 85), "arrow"),
    "main_firmware.png": (93, 86, (120, 120, 120), "box"),
    "main_upload.png": (93, 86, (120, 120, 120), "box"),
    "main_settings.png": (93, 86, (120, 120, 120), "box"),
    "Kelm3_Kelm4.png": (94, 103, (100, 100, 100), "box"),
    "Kelm5.png": (94, 103, (70, 70, 70), "box"),
    "upload_usb.png": (69, 83, (90, 90, 90), "box"),
    "upload_quillet.png": (69, 83, (200, 120, 40), "box"),
    "upload_usb_logbook.png": (116, 95, (90, 90, 140), "box"),
    "upload_usb_sprdsht.png": (116, 95, (90, 140, 90), "box"),
    "upload_kelm_logbook.png": (116, 95, (90, 90, 140), "box"),
    "upload_kelm_sprdsht.png": (116, 95, (90, 140, 90), "box"),
    "upload_quillet_logbook.png": (116, 95, (90, 90, 140), "box"),
    "upload_quillet_sprdsht.png": (116, 95, (90, 140, 90), "box"),
    "m_workouts.png": (97, 93, (120, 120, 120), "box"),
    "m_monitor.png": (97, 93, (120, 120, 120), "box"),
    "m_settings.png": (99, 93, (120, 120, 120), "box"),
    "Firmware_Connectivity_Kelm5_usb.png": (152, 152, (150, 150, 150), "box"),
    "Firmware_Connectivity_Kelm5_cable.png": (261, 152, (150, 150, 150), "box"),
    "Firmware_Connectivity_Kelm3_4.png": (297, 143, (150, 150, 150), "box"),
    "upload_insert_quillet_1.png": (236, 182, (170, 150, 130), "box"),
    "upload_insert_quillet_2.png": (181, 195, (170, 150, 130), "box"),
    "upload_insert_Kelm3-4_quillet.png": (181, 195, (170, 150, 130), "box"),
    "firmware_menu_greencheck.png": (35, 34, (183, 191, 16), "tick"),
    "firmware_menu_green.png": (35, 34, (183, 191, 16), None),
    "firmware_menu_green_update.png": (35, 34, (183, 191, 16), "bar"),
    "firmware_menu_gray.png": (35, 34, (170, 170, 170), None),
    "USB_complete_step1.png": (125, 141, (150, 150, 150), "box"),
    "USB_complete_step2.png": (187, 141, (150, 150, 150), "box"),
    "USB_complete_step3.png": (254, 141, (150, 150, 150), "box"),
    "convert_series1.png": (137, 83, (110, 110, 110), "bar"),
    "convert_series2.png": (137, 83, (110, 110, 110), "bar"),
    "convert_series3.png": (137, 83, (110, 110, 110), "bar"),
    "convert_series4.png": (137, 83, (110, 110, 110), "bar"),
    "convert_series5.png": (137, 83, (110, 110, 110), "bar"),
    "convert_dynamic.png": (137, 83, (110, 110, 110), "bar"),
    "convert_nordane.png": (60, 83, (110, 110, 140), "bar"),
    "convert_bike.png": (80, 83, (140, 110, 110), "bar"),
}

WHITE = (255, 255, 255)


def pixels(w, h, rgb, mark):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            c = rgb
            if mark == "box" and (x in (0, w - 1) or y in (0, h - 1)):
                c = tuple(max(0, v - 60) for v in rgb)
            elif mark == "bar" and abs(y - h // 2) <= max(1, h // 12) and w // 6 <= x < w - w // 6:
                c = WHITE
            elif mark == "arrow":
                # A right-pointing triangle in the middle of the button.
                cx, cy = w // 2, h // 2
                if x >= cx - 6 and abs(y - cy) <= (cx + 8 - x) * 0.8 and x <= cx + 8:
                    c = WHITE
            elif mark == "tick":
                if (abs(y - (h // 2 + (x - w // 3))) <= 1 and w // 4 <= x <= w // 2) or \
                        (abs(y - (h // 2 + w // 6 - (x - w // 2))) <= 1 and w // 2 <= x <= 3 * w // 4):
                    c = WHITE
            row.append(c)
        rows.append(row)
    return rows


def png(w, h, rows):
    raw = b"".join(b"\x00" + bytes(v for c in row for v in c) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[1] if len(argv) > 1 else os.path.join(here, "..", "..", "resources", "images", "Resources")
    os.makedirs(folder, exist_ok=True)
    for name, (w, h, rgb, mark) in sorted(PICTURES.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(w, h, pixels(w, h, rgb, mark)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
