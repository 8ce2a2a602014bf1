#!/usr/bin/python3
"""CSAFE framing written from the public CSAFE rules, apart from the library.

Frame: start flag (F0 extended with destination and source address bytes, F1 standard),
frame contents, checksum (XOR of the contents), stop flag F2. Any contents or checksum
byte F0..F3 is sent as F3 followed by 00..03.

Reads lines "E <dst> <src> <hex>" or "S <hex>" and writes one line per input: the frame
in hex, or "TOOLONG" when the frame passes 121 bytes. A line "D <hex>" deframes a frame
and answers the contents in hex, or "ERR".
"""
import sys

START_EXT, START_STD, STOP, STUFF = 0xF0, 0xF1, 0xF2, 0xF3


def stuff(byte):
    return [STUFF, byte - 0xF0] if 0xF0 <= byte <= 0xF3 else [byte]


def frame(contents, extended, dst=0xFD, src=0x00):
    out = [START_EXT, dst, src] if extended else [START_STD]
    checksum = 0
    for b in contents:
        checksum ^= b
        out += stuff(b)
    out += stuff(checksum)
    out.append(STOP)
    return out


def deframe(data):
    if STOP not in data:
        return None
    end = data.index(STOP)
    start = 1 if data[0] == START_STD else 3
    body, i = [], start
    while i < end:
        if data[i] == STUFF:
            if i + 1 >= end or data[i + 1] > 3:
                return None
            body.append(0xF0 + data[i + 1])
            i += 2
        else:
            body.append(data[i])
            i += 1
    if not body:
        return None
    checksum = 0
    for b in body[:-1]:
        checksum ^= b
    return body[:-1] if checksum == body[-1] else None


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "D":
        got = deframe(list(bytes.fromhex(parts[1])))
        print("ERR" if got is None else (bytes(got).hex() or "-"))
        continue
    if parts[0] == "E":
        f = frame(list(bytes.fromhex(parts[3] if len(parts) > 3 else "")), True, int(parts[1], 16), int(parts[2], 16))
    else:
        f = frame(list(bytes.fromhex(parts[1] if len(parts) > 1 else "")), False)
    print("TOOLONG" if len(f) > 121 else bytes(f).hex())
    sys.stdout.flush()
