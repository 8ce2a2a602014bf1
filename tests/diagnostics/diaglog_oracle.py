#!/usr/bin/python3
"""An independent decoder of a Kelm5 diagnostic-log image, written from the documented layout.

    diaglog_oracle.py IMAGE                 prints the expected JSON list
    diaglog_oracle.py IMAGE --compare JSON  exits 0 when JSON (after json.load) equals it,
                                            else prints the first difference and exits 1
"""
import datetime
import json
import struct
import sys

SIZES = {0: 28, 1: 28, 2: 776, 3: 776, 4: 44, 5: 848, 6: 52, 7: 128}


def u(fmt, data, off):
    return struct.unpack_from("<" + fmt, data, off)[0]


def f(data, off):
    return u("f", data, off)  # a float widened to a Python float (a double)


def txt(data, off, width):
    field = data[off:off + width]
    end = field.find(b"\0")
    return (field if end < 0 else field[:end]).decode("utf-8", errors="replace")


def signed32(v):
    return v - (1 << 32) if v & 0x80000000 else v


def version(data, off):
    minor, major = struct.unpack_from("<HH", data, off)
    return "%d.%03d" % (major, minor)


def date_text(date, time):
    year = 2000 + (date >> 9)
    day = (date >> 4) & 0x1F or 1
    month = date & 0xF or 1
    try:
        d = datetime.date(year, month, day)
    except ValueError:
        return ""
    if time >= 43200:
        h = m = s = 0
    else:
        h, rest = time // 1800, (2 * time) % 3600
        m, s = rest // 60, rest % 60
    return "%s %02d:%02d:%02d" % (d.isoformat(), h, m, s)


def decode(rtype, r):
    if rtype == 0:
        return {"event_type": u("H", r, 6), "event_data": u("H", r, 8), "event_message": txt(r, 10, 22)}
    if rtype == 1:
        return {"error_type": u("h", r, 6), "error_message": txt(r, 8, 24)}
    if rtype == 4:
        return {"serial_number": txt(r, 4, 12), "fw_rev": txt(r, 16, 16), "hw_rev": txt(r, 32, 16)}
    if rtype == 6:
        return {"serial_number": txt(r, 4, 16), "fw_rev": txt(r, 20, 20), "hw_rev": txt(r, 40, 16)}
    if rtype == 7:
        d = {"kelm_appversion": version(r, 8), "kelm_ldrversion": version(r, 12),
             "kelm_serialnum": str(u("I", r, 16)), "kelm_hwrevision": str(u("I", r, 20)),
             "radio_appversion": version(r, 24), "radio_ldrversion": version(r, 28),
             "sfe_appversion": version(r, 32), "sfe_ldrversion": version(r, 36),
             "errorvalue": u("h", r, 40), "errorscrn": u("H", r, 42), "errortype": r[44],
             "num_error_occurrences": r[45], "connectionstatus": u("H", r, 46), "usb_vendid": u("H", r, 48),
             "usb_prodid": u("H", r, 50), "usb_capacity_mb": u("H", r, 52)}
        for i, key in enumerate(["battery_pcnt", "machinetype", "workouttype", "workoutstate", "workoutsetup",
                                 "flywheel_rpm10", "extpowerfetoff_thresh_rpm10", "lastcsafecmd"]):
            d[key] = r[54 + i]
        for i in range(22):
            d["spare_%d" % i] = r[62 + i]
        d["screenaddr"] = signed32(u("I", r, 84))
        d["screencmdaddr"] = signed32(u("I", r, 88))
        for i in range(10):
            d["stackdump_%d" % i] = signed32(u("I", r, 92 + 4 * i))
        return d
    if rtype in (2, 3):
        keys = ["damper_pos_start", "damper_pos_end", "pressure_start", "pressure_end", "temperature_start",
                "temperature_end", "drag_factor_factory", "drag_factor_temp_comp", "drag_factor_temp_press_comp",
                "drag_factor_comp", "drag_factor"]
        items = []
        for row in range(5):
            for col in range(3):
                base = 4 + 132 * row + 44 * col
                items.append({k: f(r, base + 4 * i) for i, k in enumerate(keys)})
        averages = [[{name: f(r, start + 4 * i)} for i in range(5)]
                    for name, start in [("drag_factor_average", 664), ("damper_position_average", 684),
                                        ("pressure_average", 704), ("temperature_average", 724)]]
        d = {"calibration_data": items, "average_data": averages}
        for i, k in enumerate(["drag_factor_damper_interval", "drag_factor_avg_range", "drag_factor_factory",
                               "drag_factor_temp_comp", "drag_factor_temp_press_comp", "drag_factor_comp",
                               "drag_factor_magnitude_comp"]):
            d[k] = f(r, 744 + 4 * i)
        d["diag_spare0"] = f(r, 772)
        d["diag_spare1"] = f(r, 776)
        return d
    # 5: factory curve
    pkeys = ["damper_angle", "drag_factor", "damper_position", "df_step_multipler", "damper_interval_multiplier",
             "damper_offset_multiplier"]
    return {"drag_factor_data": [{k: f(r, 132 + 24 * p + 4 * i) for i, k in enumerate(pkeys)} for p in range(25)],
            "factory_temp_deg_C": f(r, 732), "factory_pressure_MB": f(r, 736),
            "active_table_entries": signed32(u("I", r, 740)), "sfe_serial_number": txt(r, 744, 16),
            "cal_offset_PCT": f(r, 760), "force_calibration": f(r, 764),
            "meters_at_fact_calibration": signed32(u("I", r, 768)), "meters_verify_thresh": signed32(u("I", r, 772)),
            "notes": txt(r, 776, 76)}


def decode_image(image):
    assert len(image) == 0x400000
    t_off, t_len = u("I", image, 0x18), u("I", image, 0x1C)
    r_off, r_len = u("I", image, 0x28), u("I", image, 0x2C)
    table = image[t_off:t_off + t_len]
    region = image[r_off:r_off + r_len]
    out = []
    for i in reversed(range(len(table) // 32)):
        status, rtype, date, time, length, address = struct.unpack_from("<BBHHHI", table, 32 * i)
        if status & 0x0F or not status & 0x80:
            continue  # invalid or deleted
        if not r_off <= address < r_off + r_len:
            continue
        start = address - r_off
        if start + length > len(region) or rtype > 7 or start + 4 + SIZES[rtype] > len(region):
            continue
        rec = region[start:start + 4 + SIZES[rtype]]
        if u("H", rec, 2) != SIZES[rtype]:
            continue
        out.append({"date": date_text(date, time), "record_type": rtype, "diag_data": decode(rtype, rec)})
    return out


def first_difference(a, b, where="$"):
    # A float with a whole value may be written without a fraction ("0", "7"): numbers compare
    # by value, anything else by type and value.
    number = (int, float)
    if isinstance(a, number) and isinstance(b, number) and not isinstance(a, bool) and not isinstance(b, bool):
        return None if a == b else "%s: %r != %r" % (where, a, b)
    if type(a) is not type(b):
        return "%s: %r != %r" % (where, a, b)
    if isinstance(a, dict):
        if sorted(a) != sorted(b):
            return "%s: keys %s != %s" % (where, sorted(a), sorted(b))
        for k in a:
            d = first_difference(a[k], b[k], "%s.%s" % (where, k))
            if d:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return "%s: length %d != %d" % (where, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, "%s[%d]" % (where, i))
            if d:
                return d
        return None
    return None if a == b else "%s: %r != %r" % (where, a, b)


def main():
    with open(sys.argv[1], "rb") as fh:
        expected = decode_image(fh.read())
    if len(sys.argv) == 4 and sys.argv[2] == "--compare":
        with open(sys.argv[3], encoding="utf-8") as fh:
            got = json.load(fh)
        diff = first_difference(got, expected)
        if diff:
            print("decoder differs from the oracle at " + diff)
            sys.exit(1)
        print("decoder equals the oracle: %d entries" % len(expected))
        return
    print(json.dumps(expected, indent=4, sort_keys=True))


if __name__ == "__main__":
    main()
