#!/usr/bin/env python3
"""Writes camera.wav, the screenshot sound: two short clicks of smoothed noise (a shutter opening
and closing), 16-bit mono at 22050 Hz. Standard library only; the output is the same on every run."""
import math
import os
import random
import struct
import wave

random.seed(7)
RATE = 22050
samples = [0.0] * int(RATE * 0.14)
for start, length, amp in ((0.0, 0.02, 0.9), (0.075, 0.03, 0.65)):
    first, count, prev = int(start * RATE), int(length * RATE), 0.0
    for i in range(count):
        prev = 0.6 * prev + 0.4 * random.uniform(-1, 1)
        samples[first + i] += amp * math.exp(-i / (count / 4)) * prev
with wave.open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "camera.wav"), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32000)) for v in samples))
