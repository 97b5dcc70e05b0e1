#!/usr/bin/env python3
"""Makes the demo work's music and sounds, from nothing but this script:

    make_media.py OUTDIR [NAME ...]

- demo_theme.ogg: a twenty-second tune (melody and bass, simple additive synthesis)
  encoded with oggenc (vorbis-tools) at 22.05 kHz mono;
- demo_theme.mid: the same tune as a General MIDI file (piano and acoustic bass);
- demo_chime.wav: a short two-tone chime;
- demo_bell.wav: a shop door's bell, struck once;
- demo_drop.wav: a drop of water falling into a well, with its echo;
- demo_waves.wav: waves on a shore (filtered noise that swells and ebbs);
- demo_mew.wav: a cat's short mew;
- demo_horn.wav: a boat's horn.

The sounds are 22.05 kHz mono 16-bit WAV. With names, only those files are made (so the
sounds can be remade without oggenc). Run it by hand when the art changes and commit the
files: the build only copies them. They are part of the project and share its licence
(MIT).
"""

import math
import os
import random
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


def tone(path, seconds, voice):
    """A sound of that length whose samples voice(t) gives, clipped to full scale."""
    write_wav(path, [voice(i / RATE) for i in range(int(seconds * RATE))])


def bell_wav(path):
    # The inharmonic partials of a small brass bell, the high ones fading first.
    partials = [(1318.5, 1.0, 3.0), (3164.0, 0.5, 5.0), (4470.0, 0.3, 7.0), (6120.0, 0.15, 9.0)]

    def voice(s):
        attack = min(1.0, s / 0.002)
        return 0.22 * attack * sum(a * math.exp(-d * s) * math.sin(2 * math.pi * f * s)
                                   for f, a, d in partials)

    tone(path, 0.9, voice)


def drop_wav(path):
    # A short rising "plip" and two quieter echoes off the walls of the well.
    def plip(s):
        if s < 0 or s > 0.12:
            return 0.0
        f = 500 + 1400 * s / 0.12
        return math.exp(-30 * s) * math.sin(2 * math.pi * f * s)

    tone(path, 1.0, lambda s: 0.5 * plip(s) + 0.22 * plip(s - 0.28) + 0.1 * plip(s - 0.56))


def waves_wav(path):
    # White noise through a one-pole low-pass filter, swelling four times.
    rnd = random.Random(7)
    seconds = 6.0
    state = 0.0
    samples = []
    for i in range(int(seconds * RATE)):
        s = i / RATE
        state += 0.06 * (rnd.uniform(-1, 1) - state)
        swell = 0.5 - 0.5 * math.cos(2 * math.pi * s / 1.5)
        samples.append(2.2 * swell * state * min(1.0, (seconds - s) / 0.2))
    write_wav(path, samples)


def mew_wav(path):
    # A voice that rises and falls, its harmonics shaped like an open "ia".
    seconds = 0.45

    def voice(s):
        t = s / seconds
        f = 620 + 380 * math.sin(math.pi * min(1.0, t * 1.3))
        envelope = min(1.0, s / 0.03) * min(1.0, (seconds - s) / 0.12)
        phase = 2 * math.pi * f * s
        return 0.3 * envelope * (math.sin(phase) + 0.5 * math.sin(2 * phase) +
                                 0.25 * math.sin(3 * phase) * t)

    tone(path, seconds, voice)


def horn_wav(path):
    # Two low reedy notes a fifth apart, with a slow attack and release.
    seconds = 1.8

    def voice(s):
        envelope = min(1.0, s / 0.15) * min(1.0, (seconds - s) / 0.3)
        value = 0.0
        for f in (110.0, 165.0):
            for k in range(1, 7):
                value += math.sin(2 * math.pi * f * k * s) / k
        return 0.14 * envelope * value

    tone(path, seconds, voice)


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


def theme_ogg(path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "theme.wav")
        theme_wav(wav)
        subprocess.run(["oggenc", "--quiet", "-q", "1", "-o", path, wav], check=True)


FILES = {
    "demo_theme.ogg": theme_ogg,
    "demo_theme.mid": theme_mid,
    "demo_chime.wav": chime_wav,
    "demo_bell.wav": bell_wav,
    "demo_drop.wav": drop_wav,
    "demo_waves.wav": waves_wav,
    "demo_mew.wav": mew_wav,
    "demo_horn.wav": horn_wav,
}


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    for name in sys.argv[2:] or FILES:
        if name not in FILES:
            raise SystemExit("unknown file %s; known: %s" % (name, " ".join(FILES)))
        FILES[name](os.path.join(out, name))


if __name__ == "__main__":
    main()
