#!/usr/bin/env python3
"""Writes app/ding.wav, the short arrival sound of the entry form: a soft two-tone chime."""
import math
import pathlib
import struct
import wave

RATE = 22050
SECONDS = 0.18


def main() -> None:
    target = pathlib.Path(__file__).resolve().parent.parent / "app" / "ding.wav"
    frames = bytearray()
    count = int(RATE * SECONDS)
    for i in range(count):
        t = i / RATE
        envelope = math.exp(-t * 18.0) * min(1.0, i / 40.0)
        sample = 0.6 * math.sin(2 * math.pi * 1318.5 * t) + 0.4 * math.sin(2 * math.pi * 1975.5 * t)
        frames += struct.pack("<h", int(12000 * envelope * sample))
    with wave.open(str(target), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
