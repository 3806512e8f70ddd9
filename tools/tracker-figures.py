#!/usr/bin/python3
"""Scores the note tracker on the guitar test set of tools/tracker-testset.py (rendered first
when missing). Not a test: its figures are for people.

    tools/tracker-figures.py [--events BINARY] [--set DIR] [--jobs N] [--list] [--files]
                             [--off RULE,...] [--rules] [--compare OLD_BINARY] [--summary]
                             [--reattacks]

It prints, for the materials (singles, dyads, chords, line, bends) of every guitar but the
overdriven one, the figures per soundfont and for all; then per guitar; then the overdriven
guitar apart. Columns: recall, precision, F1, note-ons, octave errors, restarts of sounding
notes, late first starts, notes ended before their mute, new notes within a bend, latency of
the note-ons (median / 90th percentile).

A picked note is found when a note-on of its MIDI note comes within 100 ms of its start (20 ms
early at most). Every other note-on is extra: a restart when it repeats a sounding note that was
already started (found, or started late), a late first start when it is the first note-on of a
sounding note not found in time (more than 100 ms after its pick: the note never sounded before),
else an octave error when it lies one or two octaves from a sounding note. A bent note is one
note: any other note-on from the start of its bend to its end is a new note within its bend.
With --reattacks a re-attack of a picked note's pitch within those 100 ms finds it too (a pick on
a note that still sounds, as after FluidR3 steel's long release, which the MIDI output sends as
a new note-on); re-attacks that find no note are left out, as without the option.

--list names every restart, late first start and new note within a bend. --files prints a row
per file. --off switches the named decision rules off (the event printer reads them from the
TROXA_TRACKER_OFF environment variable; --rules lists them). --summary prints one line: F1 over
all materials of every guitar but the overdriven one, and the notes found per material.
--compare OLD_BINARY lists the chord notes the old binary started within 100 ms of their pick
that this one starts later or never, each with how long the old binary held it (a note-on it
ended within 0.2 s was a blip more than the string followed), and counts those it held longer.
--sweep switches each rule off in turn and prints, per rule, the F1 with it off and the notes it
loses and gains (every guitar but the overdriven one). --soundfont NAME (given once per soundfont)
scores only those soundfonts' files. --found FILE writes the picked notes found (file:index, one a
line), so that two builds' lists can be compared line by line.
"""

import argparse
import concurrent.futures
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
OLD_HELD = 0.2  # --compare: an old note-on ended sooner was a blip rather than the string followed
MATERIALS = ("singles", "dyads", "chords", "line", "bends")
SOUNDFONTS = ("fluid", "timgm", "csound", "freepats")
SET_ASIDE = "overdriven"  # scored apart: its distortion makes partials of every string


def run_events(binary, wavs, off):
    env = dict(os.environ)
    if off:
        env["TROXA_TRACKER_OFF"] = off
    out = subprocess.run([binary] + wavs, check=True, capture_output=True, text=True, env=env).stdout
    streams = {os.path.basename(w): [] for w in wavs}
    for line in out.splitlines():
        label, sample, kind, voice, note, bend, velocity = line.split()
        streams[label].append((int(sample), int(kind), int(voice), int(note)))
    return streams


def events_of(binary, wavs, off="", jobs=4):
    """The event streams of every file, the files shared out among jobs runs of the binary."""
    chunks = [wavs[i::jobs] for i in range(jobs) if wavs[i::jobs]]
    streams = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for part in pool.map(lambda chunk: run_events(binary, chunk, off), chunks):
            streams.update(part)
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


def score(truth, events, reattacks=False):
    rate = truth["rate"]
    notes = sorted(truth["notes"], key=lambda n: n["start"])
    # With reattacks, a re-attack (a pick on a note that keeps sounding, which the MIDI output
    # sends as a new note-on) finds a picked note of its pitch too; unmatched ones are left out.
    ons = [(s / rate, v, n, k) for s, k, v, n in events if k == 0 or (reattacks and k == 3)]
    offs = {v: s / rate for s, k, v, n in events if k == 1}
    offs_per_voice = {}
    for s, k, v, n in events:
        if k == 1:
            offs_per_voice.setdefault(v, []).append(s / rate)
    last_on, listing = {}, []
    found, latencies, early_offs, matched_ons = 0, [], 0, set()
    first_on = {}  # per note index, the time of its note-on within 100 ms of its pick
    rang = {}  # per note index, how long that note-on lasted
    for index, note in enumerate(notes):
        for i, (t, voice, n, _) in enumerate(ons):
            if i in matched_ons or n != note["note"] or not (note["start"] - EARLY <= t <= note["start"] + LATE):
                continue
            matched_ons.add(i)
            note["found"] = True
            first_on[index] = t
            off = next((o for o in offs_per_voice.get(voice, []) if o > t), None)
            rang[index] = (off if off is not None else float("inf")) - t
            last_on[id(note)] = (t, voice)
            found += 1
            latencies.append(1000.0 * (t - note["start"]))
            end = note["start"] + note["duration"]
            if voice in offs and offs[voice] < end - MUTE_MARGIN:
                early_offs += 1
            break
    started = {id(note) for note in notes if note.get("found")}
    octave, restarts, late_starts, in_bends = 0, 0, 0, 0
    late_on = {}  # per note index, the time of its late first start
    for i, (t, voice, n, kind) in enumerate(ons):
        if i in matched_ons or kind != 0:
            continue
        sounding = [x for x in notes if x["start"] - EARLY <= t <= x["start"] + x["duration"] + MUTE_MARGIN]
        bent = [x for x in sounding if "bend" in x and t >= x["start"] + x["bendStart"] - EARLY]
        if bent:
            in_bends += 1
            listing.append(describe("new note within a bend", t, voice, n, bent[-1], last_on.get(id(bent[-1])),
                                    offs_per_voice))
            continue
        same = [x for x in sounding if x["note"] == n]
        if same:
            note = same[-1]
            if id(note) in started:
                restarts += 1
                listing.append(describe("restart", t, voice, n, note, last_on.get(id(note)), offs_per_voice))
            else:
                started.add(id(note))
                late_starts += 1
                late_on[notes.index(note)] = t
                listing.append(describe("late first start", t, voice, n, note, None, offs_per_voice))
            last_on[id(note)] = (t, voice)
        elif any(n - s["note"] in (12, 24, -12, -24) for s in sounding):
            octave += 1
    counted_ons = sum(1 for i, on in enumerate(ons) if on[3] == 0 or i in matched_ons)
    return {"notes": len(notes), "found": found, "ons": counted_ons, "octave": octave, "restarts": restarts,
            "late_starts": late_starts, "early_offs": early_offs, "in_bends": in_bends, "latencies": latencies,
            "listing": listing, "first_on": first_on, "rang": rang, "late_on": late_on, "sorted_notes": notes}


COUNTS = ("notes", "found", "ons", "octave", "restarts", "late_starts", "early_offs", "in_bends")


def pooled(scores):
    total = {key: sum(s[key] for s in scores) for key in COUNTS}
    total["latencies"] = sorted(x for s in scores for x in s["latencies"])
    return total


def f1_of(total):
    recall = total["found"] / total["notes"] if total["notes"] else 0.0
    precision = total["found"] / total["ons"] if total["ons"] else 1.0
    return 2 * recall * precision / (recall + precision) if recall + precision else 0.0


HEADER = ("| {} | {} | notes | recall | precision | F1 | note-ons | octave | restarts | late first starts "
          "| ended early | new in bends | latency ms median / p90 |")


def row(first, second, total):
    recall = total["found"] / total["notes"] if total["notes"] else 0.0
    precision = total["found"] / total["ons"] if total["ons"] else 1.0
    lat = total["latencies"]
    latency = f"{statistics.median(lat):.1f} / {lat[int(0.9 * (len(lat) - 1))]:.1f}" if lat else "-"
    return (f"| {first} | {second} | {total['notes']} | {recall:.3f} | {precision:.3f} | {f1_of(total):.3f} | "
            f"{total['ons']} | {total['octave']} | {total['restarts']} | {total['late_starts']} | "
            f"{total['early_offs']} | {total['in_bends']} | {latency} |")


def table(title, first, second, rows):
    print(f"\n{title}\n")
    print(HEADER.format(first, second))
    print("|---" * 13 + "|")
    for a, b, total in rows:
        print(row(a, b, total))


def load(args, binary, off=""):
    if not glob.glob(os.path.join(args.set, "*.wav")):
        subprocess.run([sys.executable, os.path.join(HERE, "tracker-testset.py"), args.set], check=True,
                       stdout=subprocess.DEVNULL)
    wavs = sorted(glob.glob(os.path.join(args.set, "*.wav")))
    truths = {}
    for wav in wavs:
        with open(wav[:-4] + ".json") as f:
            truths[os.path.basename(wav)] = json.load(f)
    wavs = [w for w in wavs if (not args.soundfont or truths[os.path.basename(w)].get("soundfont") in args.soundfont)]
    streams = events_of(binary, wavs, off, args.jobs)
    return {name: (truths[name], score(truths[name], streams[name], args.reattacks)) for name in streams}


def select(results, font=None, guitar=None, material=None, set_aside=False):
    out = []
    for truth, s in results.values():
        if (truth["guitar"] == SET_ASIDE) != set_aside:
            continue
        if font and truth.get("soundfont") != font:
            continue
        if guitar and truth["guitar"] != guitar:
            continue
        if material and truth["set"] != material:
            continue
        out.append(s)
    return out


def present(values, order):
    return [x for x in order if x in values] + sorted(x for x in values if x not in order)


def print_tables(results, args):
    fonts = present({t.get("soundfont", "-") for t, _ in results.values()}, SOUNDFONTS)
    materials = present({t["set"] for t, _ in results.values()}, MATERIALS)
    guitars = sorted({t["guitar"] for t, _ in results.values()} - {SET_ASIDE})
    rows = []
    for material in materials:
        for font in fonts:
            rows.append((material, font, pooled(select(results, font, material=material))))
        rows.append((material, "all", pooled(select(results, material=material))))
    for font in fonts:
        rows.append(("every material", font, pooled(select(results, font))))
    rows.append(("every material", "all", pooled(select(results))))
    table(f"Every guitar but the {SET_ASIDE} one, per soundfont", "material", "soundfont", rows)

    rows = []
    for guitar in guitars:
        for material in materials:
            rows.append((guitar, material, pooled(select(results, guitar=guitar, material=material))))
    table("Per guitar, all soundfonts", "guitar", "material", rows)

    rows = []
    for material in materials:
        for font in fonts:
            rows.append((material, font, pooled(select(results, font, material=material, set_aside=True))))
        rows.append((material, "all", pooled(select(results, material=material, set_aside=True))))
    table(f"The {SET_ASIDE} guitar", "material", "soundfont", rows)

    if args.files:
        rows = [(name[:-4], t["set"], pooled([s])) for name, (t, s) in sorted(results.items())]
        table("Per file", "file", "material", rows)
    if args.list:
        print()
        for name, (t, s) in sorted(results.items()):
            if s["listing"]:
                print(f"{name[:-4]}:")
                print("\n".join(s["listing"]))


def print_summary(results):
    total = pooled(select(results))
    found = " ".join(f"{m}={pooled(select(results, material=m))['found']}"
                     for m in present({t['set'] for t, _ in results.values()}, MATERIALS))
    print(f"F1 {f1_of(total):.4f} recall {total['found'] / total['notes']:.4f} "
          f"precision {total['found'] / max(1, total['ons']):.4f} found {found} "
          f"in-bends {total['in_bends']} restarts {total['restarts']} late {total['late_starts']}")
    found_notes = sorted(f"{name}:{i}" for name, (t, s) in results.items() if t["guitar"] != SET_ASIDE
                         for i in s["first_on"])
    return found_notes


def found_keys(results):
    return {(name, i) for name, (t, s) in results.items() if t["guitar"] != SET_ASIDE for i in s["first_on"]}


def sweep(args):
    """Each rule off in turn: F1, the notes lost and gained against all rules on, per material."""
    rules = subprocess.run([args.events, "--rules"], check=True, capture_output=True, text=True).stdout.split()
    base = load(args, args.events, args.off)
    base_total = pooled(select(base))
    base_found = found_keys(base)
    materials = present({t["set"] for t, _ in base.values()}, MATERIALS)
    print(f"All on: F1 {f1_of(base_total):.4f}, {base_total['found']} of {base_total['notes']} notes, "
          f"{base_total['ons']} note-ons, {base_total['in_bends']} new notes within bends")
    print("\n| rule off | F1 | change | notes lost | notes gained | " + " | ".join(f"{m} F1" for m in materials)
          + " | new in bends |")
    print("|---" * (6 + len(materials)) + "|")
    for rule in rules:
        results = load(args, args.events, ",".join(x for x in (args.off, rule) if x))
        total = pooled(select(results))
        found = found_keys(results)
        per_material = " | ".join(f"{f1_of(pooled(select(results, material=m))):.3f}" for m in materials)
        print(f"| {rule} | {f1_of(total):.4f} | {f1_of(total) - f1_of(base_total):+.4f} | "
              f"{len(base_found - found)} | {len(found - base_found)} | {per_material} | {total['in_bends']} |",
              flush=True)


def compare(new, old):
    """The chord notes old started within 100 ms of their pick that new starts later or never."""
    lost, per_font, held, gained = [], {}, 0, 0
    for name in sorted(new):
        truth, s = new[name]
        if truth["set"] != "chords" or name not in old:
            continue
        _, o = old[name]
        if truth["guitar"] != SET_ASIDE:
            gained += len(set(s["first_on"]) - set(o["first_on"]))
        for index, t_old in sorted(o["first_on"].items()):
            if index in s["first_on"]:
                continue
            note = s["sorted_notes"][index]
            later = s["late_on"].get(index)
            when = f"{1000 * (later - note['start']):.0f} ms" if later is not None else "never"
            key = (truth.get("soundfont", "-"), truth["guitar"] == SET_ASIDE)
            per_font[key] = per_font.get(key, 0) + 1
            rang = o["rang"][index]
            held += truth["guitar"] != SET_ASIDE and rang >= OLD_HELD
            lost.append(f"  {name[:-4]}: {note_name(note['note'])} picked at {note['start']:.3f} s: "
                        f"old {1000 * (t_old - note['start']):.0f} ms (rang "
                        + (f"{1000 * rang:.0f} ms" if rang != float("inf") else "to the end") + f"), new {when}")
    print(f"\nChord notes the old tracker started within {LATE * 1000:.0f} ms of their pick that this one "
          f"starts later or never: {len(lost)}")
    for (font, aside), count in sorted(per_font.items()):
        print(f"  {font}{' (' + SET_ASIDE + ')' if aside else ''}: {count}")
    print(f"  of those not {SET_ASIDE}, the old tracker held {held} for {OLD_HELD:.1f} s or more "
          "(the others it ended within that time)")
    print(f"  and this one starts {gained} in time that the old tracker started later or never (not {SET_ASIDE})")
    print("\n".join(lost))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--events", default="build/release/tests/troxa_track_events")
    parser.add_argument("--set", default="build/tracker-testset")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--soundfont", action="append", help="score only these soundfonts")
    parser.add_argument("--list", action="store_true", help="name every restart, late first start and note in a bend")
    parser.add_argument("--files", action="store_true", help="a row per file")
    parser.add_argument("--reattacks", action="store_true", help="a re-attack of a picked note's pitch finds it too")
    parser.add_argument("--off", default="", help="decision rules to switch off, by name, comma-separated")
    parser.add_argument("--rules", action="store_true", help="list the rules that can be switched off")
    parser.add_argument("--summary", action="store_true", help="one line of figures")
    parser.add_argument("--found", help="write the found notes (file:index, one a line) to this file")
    parser.add_argument("--compare", metavar="OLD_BINARY", help="list chord notes the old binary found in time")
    parser.add_argument("--sweep", action="store_true", help="each rule off in turn")
    args = parser.parse_args()
    if args.sweep:
        sweep(args)
        return
    if args.rules:
        subprocess.run([args.events, "--rules"], check=True)
        return
    results = load(args, args.events, args.off)
    if args.summary or args.found:
        found = print_summary(results)
        if args.found:
            with open(args.found, "w") as f:
                f.write("\n".join(found) + "\n")
    else:
        print_tables(results, args)
    if args.compare:
        compare(results, load(args, args.compare))


if __name__ == "__main__":
    main()
