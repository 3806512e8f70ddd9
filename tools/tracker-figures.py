#!/usr/bin/python3
"""Scores the note tracker on the guitar test set of tools/tracker-testset.py (rendered first
when missing): for every guitar and set (singles, dyads, chords, line) the recall, precision,
octave errors, restarts of sounding notes, late first starts, notes ended before their mute and the
latency of the note-ons. Not a test: its figures are for people.

    tools/tracker-figures.py [--events build/release/tests/troxa_track_events] [--set DIR] [--list]

With --list it also names every restart and late first start: the note, when it came, its pick,
and the previous note-on and note-off of the same note.

A picked note is found when a note-on of its MIDI note comes within 100 ms of its start (20 ms
early at most). Every other note-on is extra: a restart when it repeats a sounding note that was
already started (found, or started late), a late first start when it is the first note-on of a
sounding note not found in time (more than 100 ms after its pick: the note never sounded before),
else an octave error when it lies one or two octaves from a sounding note.
"""

import argparse
import glob
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NOTE_NAMES = "C C# D D# E F F# G G# A A# B".split()
EARLY = 0.02
LATE = 0.1
MUTE_MARGIN = 0.05


def events_of(binary, wavs):
    out = subprocess.run([binary] + wavs, check=True, capture_output=True, text=True).stdout
    streams = {os.path.basename(w): [] for w in wavs}
    for line in out.splitlines():
        label, sample, kind, voice, note, bend, velocity = line.split()
        streams[label].append((int(sample), int(kind), int(voice), int(note)))
    return streams


def note_name(n):
    return f"{NOTE_NAMES[n % 12]}{n // 12 - 1}"


def describe(kind, t, voice, n, note, previous, offs):
    """One line for an extra note-on of a sounding note; previous is the (time, voice) of its last
    note-on, if any, and offs the note-off times per voice."""
    line = f"  {kind} {note_name(n)} at {t:.3f} s (pick {note['start']:.3f}"
    if previous:
        on, prev_voice = previous
        off = next((o for o in offs.get(prev_voice, []) if o > on), None)
        line += f", last on {on:.3f}, off " + (f"{off:.3f}" if off is not None else "-")
    return line + ")"


def score(truth, events):
    rate = truth["rate"]
    notes = sorted(truth["notes"], key=lambda n: n["start"])
    ons = [(s / rate, v, n) for s, k, v, n in events if k == 0]
    offs = {v: s / rate for s, k, v, n in events if k == 1}
    offs_per_voice = {}
    for s, k, v, n in events:
        if k == 1:
            offs_per_voice.setdefault(v, []).append(s / rate)
    last_on, listing = {}, []
    found, latencies, early_offs, matched_ons = 0, [], 0, set()
    for note in notes:
        for i, (t, voice, n) in enumerate(ons):
            if i in matched_ons or n != note["note"] or not (note["start"] - EARLY <= t <= note["start"] + LATE):
                continue
            matched_ons.add(i)
            note["found"] = True
            last_on[id(note)] = (t, voice)
            found += 1
            latencies.append(1000.0 * (t - note["start"]))
            end = note["start"] + note["duration"]
            if voice in offs and offs[voice] < end - MUTE_MARGIN:
                early_offs += 1
            break
    started = {id(note) for note in notes if note.get("found")}
    octave, restarts, late_starts = 0, 0, 0
    for i, (t, voice, n) in enumerate(ons):
        if i in matched_ons:
            continue
        sounding = [x for x in notes if x["start"] - EARLY <= t <= x["start"] + x["duration"] + MUTE_MARGIN]
        same = [x for x in sounding if x["note"] == n]
        if same:
            note = same[-1]
            if id(note) in started:
                restarts += 1
                listing.append(describe("restart", t, voice, n, note, last_on.get(id(note)), offs_per_voice))
            else:
                started.add(id(note))
                late_starts += 1
                listing.append(describe("late first start", t, voice, n, note, None, offs_per_voice))
            last_on[id(note)] = (t, voice)
        elif any(n - s["note"] in (12, 24, -12, -24) for s in sounding):
            octave += 1
    return {"notes": len(notes), "found": found, "ons": len(ons), "octave": octave, "restarts": restarts,
            "late_starts": late_starts, "early_offs": early_offs, "latencies": latencies,
            "listing": listing}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--events", default="build/release/tests/troxa_track_events")
    parser.add_argument("--set", default="build/tracker-testset")
    parser.add_argument("--list", action="store_true", help="name every restart and late first start")
    args = parser.parse_args()
    if not glob.glob(os.path.join(args.set, "*.wav")):
        subprocess.run([sys.executable, os.path.join(HERE, "tracker-testset.py"), args.set], check=True,
                       stdout=subprocess.DEVNULL)
    wavs = sorted(glob.glob(os.path.join(args.set, "*.wav")))
    streams = events_of(args.events, wavs)

    listings = []
    print("| guitar | set | notes | recall | precision | note-ons | octave | restarts | late first starts | ended early | latency ms median / p90 |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for wav in wavs:
        with open(wav[:-4] + ".json") as f:
            truth = json.load(f)
        s = score(truth, streams[os.path.basename(wav)])
        lat = sorted(s["latencies"])
        latency = f"{statistics.median(lat):.1f} / {lat[int(0.9 * (len(lat) - 1))]:.1f}" if lat else "-"
        precision = s["found"] / s["ons"] if s["ons"] else 1.0
        print(f"| {truth['guitar']} | {truth['set']} | {s['notes']} | {s['found'] / s['notes']:.2f} | {precision:.2f} | "
              f"{s['ons']} | {s['octave']} | {s['restarts']} | {s['late_starts']} | {s['early_offs']} | {latency} |")
        if s["listing"]:
            listings.append(f"{truth['guitar']} {truth['set']}:")
            listings.extend(s["listing"])
    if args.list:
        print("\n".join([""] + listings))


if __name__ == "__main__":
    main()
