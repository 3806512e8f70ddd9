#!/usr/bin/python3
"""Renders the note tracker's guitar test set with FluidSynth and the General MIDI soundfont
(Debian packages fluidsynth, fluid-soundfont-gm, python3-numpy): for each of five guitar
programs, single notes E2 to E6, dyads (major thirds, fourths, fifths), strummed chords and a
legato line. Each set is one WAV (48 kHz) with a JSON file of the notes it holds.

    tools/tracker-testset.py OUTDIR
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "samplegen"))
import numpy as np  # noqa: E402

from dsp import write_wav  # noqa: E402
from fluid import render  # noqa: E402

RATE = 48000
PEAK = 0.5  # -6 dBFS: a guitar after the input gain
GUITARS = {"nylon": 24, "steel": 25, "jazz": 26, "clean": 27, "overdriven": 29}
VELOCITY = 100

# Open-position chord shapes, low string first.
CHORDS = [
    [40, 47, 52, 56, 59, 64],  # E
    [45, 52, 57, 61, 64],      # A
    [43, 47, 50, 55, 59, 67],  # G
    [48, 52, 55, 60, 64],      # C
    [50, 57, 62, 66],          # D
    [40, 47, 52, 55, 59, 64],  # Em
    [45, 52, 57, 60, 64],      # Am
]
STRUM_DELAY = 0.015


def singles():
    notes, t = [], 0.2
    for n in range(40, 89):
        notes.append((t, 0.5, n))
        t += 0.8
    return notes, t + 0.5


def dyads():
    notes, t = [], 0.2
    for interval in (4, 5, 7):
        for root in range(40, 68, 3):
            notes += [(t, 0.8, root), (t, 0.8, root + interval)]
            t += 1.2
    return notes, t + 0.5


def chords():
    notes, t = [], 0.2
    for repeat in range(2):
        for shape in CHORDS:
            for i, n in enumerate(shape):
                notes.append((t + i * STRUM_DELAY, 1.6 - i * STRUM_DELAY, n))
            t += 2.2
    return notes, t + 0.5


def line():
    # A picked line: each note ends as the next is picked.
    pitches = [40, 43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 67, 69, 67, 64, 62, 59, 57, 55, 52, 50, 47, 45, 43, 40]
    notes, t = [], 0.2
    for repeat, step in ((0, 0.25), (1, 0.18)):
        for n in pitches:
            notes.append((t, step, n))
            t += step
        t += 0.6
    return notes, t + 0.5


SETS = {"singles": singles, "dyads": dyads, "chords": chords, "line": line}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "build/tracker-testset"
    os.makedirs(out, exist_ok=True)
    for guitar, program in GUITARS.items():
        for name, make in SETS.items():
            notes, length = make()
            audio = render([(s, d, n, VELOCITY) for s, d, n in notes], RATE, program=program)
            audio = np.concatenate([audio, np.zeros(max(0, int(length * RATE) - len(audio)))])[: int(length * RATE)]
            audio *= PEAK / max(1e-9, np.max(np.abs(audio)))
            base = os.path.join(out, f"{guitar}-{name}")
            write_wav(base + ".wav", audio, RATE)
            with open(base + ".json", "w") as f:
                json.dump({"guitar": guitar, "set": name, "rate": RATE,
                           "notes": [{"start": s, "duration": d, "note": n} for s, d, n in notes]}, f)
            print(base + ".wav")


if __name__ == "__main__":
    main()
