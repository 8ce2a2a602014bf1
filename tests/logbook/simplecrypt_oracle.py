#!/usr/bin/python3
"""An implementation of the stored-value scrambler written from its published layout, used
to check the program's scrambler in both directions.

  encrypt KEYHEX PLAINHEX RANDOMBYTE MODE   -> Base64 text
      MODE: checksum | checksum+compress | hash | hash+compress | none | both
  decrypt KEYHEX BASE64                     -> "FLAGS PLAINHEX" (flags as two hex digits), or FAIL
"""
import base64
import hashlib
import struct
import sys
import zlib


def crc16_x25(data: bytes) -> int:
    # CRC-16/X-25 (ISO 3309): reflected 0x1021, init 0xFFFF, final xor 0xFFFF.
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


assert crc16_x25(b"123456789") == 0x906E
assert crc16_x25(b"1") == 0xD072
assert crc16_x25(b"") == 0x0000


def key_bytes(key_hex: str) -> bytes:
    return int(key_hex, 16).to_bytes(8, "little")


def chain(seq: bytes, key: bytes) -> bytes:
    out, last = bytearray(), 0
    for i, p in enumerate(seq):
        last = p ^ key[i % 8] ^ last
        out.append(last)
    return bytes(out)


def unchain(seq: bytes, key: bytes) -> bytes:
    out, last = bytearray(), 0
    for i, c in enumerate(seq):
        out.append(c ^ key[i % 8] ^ last)
        last = c
    return bytes(out)


def q_compress(data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + zlib.compress(data, 9)


def encrypt(key: bytes, plain: bytes, rnd: int, mode: str) -> str:
    flags, payload = 0, plain
    if "compress" in mode:
        payload, flags = q_compress(plain), flags | 0x01
    integrity = b""
    if mode.startswith("checksum"):
        integrity, flags = struct.pack(">H", crc16_x25(payload)), flags | 0x02
    elif mode.startswith("hash"):
        integrity, flags = hashlib.sha1(payload).digest(), flags | 0x04
    elif mode == "both":
        integrity, flags = struct.pack(">H", crc16_x25(payload)), flags | 0x06
    body = chain(bytes([rnd]) + integrity + payload, key)
    return base64.b64encode(bytes([0x03, flags]) + body).decode("ascii")


def decrypt(key: bytes, text: str):
    raw = base64.b64decode(text)
    if len(raw) < 3 or raw[0] != 0x03:
        return None
    flags = raw[1]
    rest = unchain(raw[2:], key)[1:]
    if flags & 0x02:
        if len(rest) < 2 or struct.unpack(">H", rest[:2])[0] != crc16_x25(rest[2:]):
            return None
        rest = rest[2:]
    elif flags & 0x04:
        if len(rest) < 20 or rest[:20] != hashlib.sha1(rest[20:]).digest():
            return None
        rest = rest[20:]
    if flags & 0x01:
        (length,) = struct.unpack(">I", rest[:4])
        rest = zlib.decompress(rest[4:])
        if len(rest) != length:
            return None
    return flags, rest


def main(argv):
    if argv[1] == "encrypt":
        print(encrypt(key_bytes(argv[2]), bytes.fromhex(argv[3]), int(argv[4]), argv[5]))
    elif argv[1] == "decrypt":
        result = decrypt(key_bytes(argv[2]), argv[3] if len(argv) > 3 else "")
        print("FAIL" if result is None else "%02x %s" % (result[0], result[1].hex()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
