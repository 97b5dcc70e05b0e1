#!/usr/bin/env python3
"""Writes the two test files that no encoder makes from a recording:

    make_modules.py SAMPLE.wav OUT.mod OUT.mid

OUT.mod is a four-channel tracker module (the 31-sample "M.K." layout) whose one sample
is SAMPLE.wav (mono, 8 or 16 bits) as 8-bit signed data; its single pattern plays the
sample on row 0 and breaks after row 15, so the song ends after 16 rows at speed 6 and
125 BPM, about two seconds. OUT.mid is a one-track General MIDI file at 120 BPM: four
quarter notes of a piano, 2.0 s in all. Both are small and made here from nothing but
the sample.
"""

import struct
import sys
import wave


def read_sample(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1:
            raise SystemExit("the sample must be mono")
        width = w.getsampwidth()
        frames = w.readframes(w.getnframes())
    if width == 1:  # unsigned 8-bit
        return bytes((b - 128) & 0xFF for b in frames)
    if width == 2:  # signed 16-bit little-endian: keep the high byte
        return bytes(frames[i + 1] for i in range(0, len(frames), 2))
    raise SystemExit("the sample must have 8 or 16 bits")


def module(sample):
    sample = sample[: 0xFFFF * 2]
    if len(sample) % 2:
        sample += b"\0"
    out = bytearray(b"narvo test".ljust(20, b"\0"))
    # Sample 1: name, length in words, finetune 0, volume 64, no loop (offset 0, length 1).
    out += b"complete".ljust(22, b"\0") + struct.pack(">HBBHH", len(sample) // 2, 0, 64, 0, 1)
    for _ in range(30):  # samples 2..31 are empty
        out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([1, 127]) + bytes(128) + b"M.K."  # one order: pattern 0
    rows = []
    for row in range(64):
        cells = [bytes(4)] * 4
        if row == 0:  # sample 1 at period 428 (C-2), no effect
            cells[0] = bytes([0x00 | (428 >> 8), 428 & 0xFF, 0x10, 0x00])
        if row == 15:  # D00: break to the next order, which ends the song
            cells[1] = bytes([0, 0, 0x0D, 0x00])
        rows.append(b"".join(cells))
    out += b"".join(rows)
    out += sample
    return bytes(out)


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def midi():
    division = 480
    events = bytearray()
    events += var_len(0) + b"\xFF\x51\x03" + (500000).to_bytes(3, "big")  # 120 BPM
    events += var_len(0) + b"\xC0\x00"  # programme 0: acoustic grand piano
    for note in (60, 64, 67, 72):
        events += var_len(0) + bytes([0x90, note, 96])
        events += var_len(division) + bytes([0x80, note, 0])
    events += var_len(0) + b"\xFF\x2F\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) +
            b"MTrk" + struct.pack(">I", len(events)) + bytes(events))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    with open(sys.argv[2], "wb") as f:
        f.write(module(read_sample(sys.argv[1])))
    with open(sys.argv[3], "wb") as f:
        f.write(midi())


if __name__ == "__main__":
    main()
