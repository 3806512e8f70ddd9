#!/usr/bin/python3
"""Renders the note tracker's guitar test set with FluidSynth from three General MIDI soundfonts
and with TiMidity++ from the freepats patch set (Debian packages fluidsynth, fluid-soundfont-gm,
timgm6mb-soundfont, csound-soundfont, timidity, freepats and python3-numpy). For each sound set
and each of five guitar programs it renders five materials: single notes E2 to E6, dyads (minor
and major thirds, fourths, fifths), strummed chords (10 to 60 ms a string), a picked line, and
single notes bent up and down by a semitone and a whole tone (a bend moves only the string
picked, not the one before as it rings out). Velocities run from soft to hard and the notes
have different lengths. Each file is one WAV (48 kHz) named SOUNDFONT-GUITAR-MATERIAL.wav, with
a JSON file of the notes it holds (a bent note is one note: its MIDI note and its bend). The
rendering is deterministic.

csound's bank renders the clean electric sample for sample as TimGM6mb does, and the other
guitars from closely related samples: the four sound sets are three families of recordings,
FluidR3's, TimGM6mb's and freepats' (see docs/note-tracker.md).

    tools/tracker-testset.py [OUTDIR] [--soundfont NAME ...]
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "samplegen"))
import numpy as np  # noqa: E402

import fluid  # noqa: E402
import timidity  # noqa: E402
from wavfile import write_wav  # noqa: E402

RATE = 48000
PEAK = 0.5  # -6 dBFS: a guitar after the input gain
SOUNDFONTS = {
    "fluid": "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "timgm": "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "csound": "/usr/share/sounds/sf2/sf_GMbank.sf2",
    "freepats": timidity.FREEPATS,  # a TiMidity++ configuration, not a soundfont
}
GUITARS = {"nylon": 24, "steel": 25, "jazz": 26, "clean": 27, "overdriven": 29}
# Soft to hard, taken in turn, so that every material and register meets every velocity.
VELOCITIES = (40, 64, 88, 112, 127)
BEND_RANGE = 2  # semitones of a full pitch-bend message
BEND_STEP = 0.005  # seconds between pitch-bend messages along a bend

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
STRUM_DELAYS = (0.010, 0.025, 0.040, 0.060)  # seconds a string


def velocity(i):
    return VELOCITIES[i % len(VELOCITIES)]


def singles():
    notes, t = [], 0.2
    for i, n in enumerate(range(40, 89)):
        duration = (0.3, 0.6, 1.2)[i % 3]
        notes.append((t, duration, n, velocity(i)))
        t += duration + 0.3
    return notes, [], t + 0.5


def dyads():
    notes, t, i = [], 0.2, 0
    for interval in (3, 4, 5, 7):
        for root in range(40, 68, 3):
            duration = (0.5, 0.9, 1.4)[i % 3]
            gap = (0.0, 0.015)[i % 2]  # struck together, or the upper string just after
            notes += [(t, duration, root, velocity(i)), (t + gap, duration - gap, root + interval, velocity(i))]
            t += duration + 0.4
            i += 1
    return notes, [], t + 0.5


def chords():
    notes, t, i = [], 0.2, 0
    for delay in STRUM_DELAYS:
        for shape in CHORDS:
            length = (1.2, 1.8, 2.4)[i % 3]
            for j, n in enumerate(shape):
                notes.append((t + j * delay, length - j * delay, n, velocity(i + j)))
            t += length + 0.5
            i += 1
    return notes, [], t + 0.5


def line():
    # A picked line: each note ends as the next is picked.
    pitches = [40, 43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 67, 69, 67, 64, 62, 59, 57, 55, 52, 50, 47, 45, 43, 40]
    notes, t, i = [], 0.2, 0
    for step in (0.3, 0.22, 0.16):
        for n in pitches:
            notes.append((t, step, n, velocity(i)))
            t += step
            i += 1
        t += 0.6
    return notes, [], t + 0.5


def bends():
    # A note held, bent to its target and held there, let back and held: up or down by a
    # semitone or a whole tone, bent fast or slowly. Each note is picked and bent four times on
    # one string. Strings take turns on two MIDI channels: a channel's pitch bend moves every
    # note of the channel, and the string before still rings in its release (FluidR3's steel
    # guitar for a second and more), while a guitarist bends only the string picked.
    notes, messages, t, i = [], [], 0.2, 0
    for string, n in enumerate((40, 45, 50, 55, 59, 64, 69, 74)):
        channel = string % 2
        for target in (1.0, 2.0, -1.0, -2.0):
            ramp = (0.08, 0.15, 0.25)[i % 3]
            held, top = 0.25, 0.35
            bend_start = t + held
            bend_end = bend_start + ramp
            back_start = bend_end + top
            back_end = back_start + ramp
            duration = back_end + 0.25 - t
            notes.append((t, duration, n, velocity(i), {"bend": target, "bendStart": bend_start - t,
                                                        "bendEnd": bend_end - t, "backStart": back_start - t,
                                                        "backEnd": back_end - t}, channel))
            for a, b, x, y in ((bend_start, bend_end, 0.0, target), (back_start, back_end, target, 0.0)):
                steps = max(1, int(round((b - a) / BEND_STEP)))
                for s in range(steps + 1):
                    messages.append((a + (b - a) * s / steps, x + (y - x) * s / steps, channel))
            t += duration + 0.4
            i += 1
    return notes, messages, t + 0.5


SETS = {"singles": singles, "dyads": dyads, "chords": chords, "line": line, "bends": bends}


def truth_note(note):
    start, duration, n, vel = note[:4]
    out = {"start": round(start, 6), "duration": round(duration, 6), "note": n, "velocity": vel}
    if len(note) > 4:
        out.update({k: round(v, 6) for k, v in note[4].items()})
    return out


def played(note):
    """The note as the synthesizer gets it: start, duration, MIDI note, velocity and its channel, if any."""
    return tuple(note[:4]) + tuple(note[5:6])


def render(font, notes, program, bends):
    if font == "freepats":
        return timidity.render(notes, RATE, program=program, config=SOUNDFONTS[font], bends=bends, bend_range=BEND_RANGE)
    return fluid.render(notes, RATE, program=program, soundfont=SOUNDFONTS[font], bends=bends, bend_range=BEND_RANGE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default="build/tracker-testset")
    parser.add_argument("--soundfont", action="append", choices=sorted(SOUNDFONTS),
                        help="render only these soundfonts (all by default)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for font in args.soundfont or SOUNDFONTS:
        for guitar, program in GUITARS.items():
            for name, make in SETS.items():
                notes, messages, length = make()
                audio = render(font, [played(x) for x in notes], program, messages)
                audio = np.concatenate([audio, np.zeros(max(0, int(length * RATE) - len(audio)))])[: int(length * RATE)]
                audio *= PEAK / max(1e-9, np.max(np.abs(audio)))
                base = os.path.join(args.out, f"{font}-{guitar}-{name}")
                write_wav(base + ".wav", audio, RATE)
                with open(base + ".json", "w") as f:
                    json.dump({"soundfont": font, "guitar": guitar, "set": name, "rate": RATE,
                               "notes": [truth_note(x) for x in notes]}, f)
                print(base + ".wav")


if __name__ == "__main__":
    main()
