#!/usr/bin/env python3
"""Makes the demo work's music and sound, from nothing but this script:

    make_media.py OUTDIR

- demo_theme.ogg: a ten-second tune (melody and bass, simple additive synthesis) encoded
  with oggenc (vorbis-tools) at 22.05 kHz mono;
- demo_theme.mid: the same tune as a General MIDI file (piano and acoustic bass);
- demo_chime.wav: a short two-tone chime, 22.05 kHz mono 16-bit.

Run it by hand when the tune changes and commit the three files: the build only copies
them, so oggenc is needed here and nowhere else. They are part of the project and share
its licence (MIT).
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
BPM = 96
BEAT = 60.0 / BPM

# (MIDI note, beats) for the melody and the bass; 0 is a rest. Four bars of 4/4, twice.
MELODY = [(72, 1), (76, 1), (79, 1), (76, 1), (77, 1), (81, 1), (79, 2),
          (76, 1), (74, 1), (72, 1), (74, 1), (76, 2), (72, 2)] * 2
BASS = [(48, 2), (43, 2), (41, 2), (43, 2), (48, 2), (43, 2), (45, 2), (48, 2)] * 2


def frequency(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def render(notes, harmonics, level, samples):
    t = 0.0
    for note, beats in notes:
        length = beats * BEAT
        if note:
            f = frequency(note)
            start = int(t * RATE)
            count = int(length * RATE)
            for i in range(count):
                s = i / RATE
                # A quick attack and a decay to the end of the note.
                envelope = min(1.0, s / 0.01) * math.exp(-3.0 * s / length)
                value = sum(a * math.sin(2 * math.pi * f * k * s) for k, a in harmonics)
                if start + i < len(samples):
                    samples[start + i] += level * envelope * value
        t += length


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(
            struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def theme_wav(path):
    total = sum(beats for _, beats in MELODY) * BEAT
    samples = [0.0] * int(total * RATE)
    render(MELODY, [(1, 1.0), (2, 0.3), (3, 0.1)], 0.25, samples)
    render(BASS, [(1, 1.0), (2, 0.5)], 0.2, samples)
    write_wav(path, samples)


def chime_wav(path):
    count = int(0.6 * RATE)
    samples = []
    for i in range(count):
        s = i / RATE
        envelope = min(1.0, s / 0.005) * math.exp(-6.0 * s)
        samples.append(0.25 * envelope * (math.sin(2 * math.pi * 1046.5 * s) +
                                         0.6 * math.sin(2 * math.pi * 1568.0 * s)))
    write_wav(path, samples)


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def midi_track(notes, channel, program, velocity, division):
    events = bytearray(var_len(0) + bytes([0xC0 | channel, program]))
    rest = 0
    for note, beats in notes:
        ticks = beats * division
        if not note:
            rest += ticks
            continue
        events += var_len(rest) + bytes([0x90 | channel, note, velocity])
        events += var_len(ticks) + bytes([0x80 | channel, note, 0])
        rest = 0
    events += var_len(rest) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(events)) + bytes(events)


def theme_mid(path):
    division = 480
    tempo = bytearray(var_len(0) + b"\xFF\x51\x03" + int(BEAT * 1e6).to_bytes(3, "big"))
    tempo += var_len(0) + b"\xFF\x2F\x00"
    tracks = [b"MTrk" + struct.pack(">I", len(tempo)) + bytes(tempo),
              midi_track(MELODY, 0, 0, 90, division),   # acoustic grand piano
              midi_track(BASS, 1, 32, 80, division)]    # acoustic bass
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division) + b"".join(tracks))


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "theme.wav")
        theme_wav(wav)
        subprocess.run(["oggenc", "--quiet", "-q", "1", "-o",
                        os.path.join(out, "demo_theme.ogg"), wav], check=True)
    theme_mid(os.path.join(out, "demo_theme.mid"))
    chime_wav(os.path.join(out, "demo_chime.wav"))


if __name__ == "__main__":
    main()
