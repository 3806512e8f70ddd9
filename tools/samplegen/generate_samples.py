"""Generates TROXA's twenty-one sound samples into resources/samples/.

Run it through tools/generate-samples.sh. The output is deterministic: the same
packages give the same files. Every file is 16-bit PCM, one channel, of the
exact length the engine expects; the pitched ones are measured after writing
and the run fails if any is off its note."""

import argparse
import pathlib
import sys

import animals
import dsp
import effects
import instruments
import pitched

RATE = 48000
HORN_RATE = 44100
PITCH_TOLERANCE_CENTS = 5.0

FART_ROOT = 52.68
# (file, root note, frames, seed, reed duty, bell resonance Hz)
HORNS = [("horn1.wav", 77.92, 3048, 41, 0.30, 1500.0),
         ("horn2.wav", 78.29, 3496, 42, 0.26, 1650.0),
         ("horn3.wav", 77.87, 3740, 43, 0.33, 1400.0),
         ("horn4.wav", 78.28, 3467, 44, 0.28, 1750.0)]
MARIMBA_NOTES = [72, 74, 76, 77, 79, 81, 84]  # C5 D5 E5 F5 G5 A5 C6


def frames(seconds):
    return int(round(seconds * RATE))


def build_table():
    """(file name, sample rate, frames, maker, pitch to check or None)."""
    table = [
        ("sb_dog.wav", RATE, frames(0.74), animals.dog, None),
        ("sb_cat.wav", RATE, frames(0.95), animals.cat, None),
        ("sb_frog.wav", RATE, frames(1.13), animals.frog, None),
        ("sb_car.wav", RATE, frames(0.59), effects.klaxon, None),
        ("sb_drum.wav", RATE, frames(2.2), instruments.drum_fill, None),
        ("sb_duck.wav", RATE, frames(0.74), animals.duck, None),
        ("sb_music.wav", RATE, frames(3.68), instruments.music_box, None),
    ]
    for i, note in enumerate(MARIMBA_NOTES):
        table.append((f"sb_key{i + 1}.wav", RATE, frames(1.6),
                      lambda sr, n, note=note: instruments.marimba_bar(note, sr, n), float(note)))
    table += [
        ("sb_ouch.wav", RATE, frames(0.5), effects.ouch, None),
        ("sb_boing.wav", RATE, frames(0.7), effects.boing, None),
        ("fart.wav", RATE, frames(0.5), lambda sr, n: pitched.fart(sr, n, FART_ROOT), FART_ROOT),
    ]
    for name, root, count, seed, duty, bell in HORNS:
        table.append((name, HORN_RATE, count,
                      lambda sr, n, root=root, seed=seed, duty=duty, bell=bell:
                          pitched.bulb_horn(sr, n, root, seed, duty, bell), root))
    return table


def steady_part(x, sr):
    """The stretch a pitch is judged on: past the attack, before the tail."""
    start = dsp.onset_index(x, -20.0)
    sounding = len(x) - start
    if sounding > sr // 4:  # longer sounds: 50 to 250 ms after the onset
        return x[start + sr // 20:start + sr // 4]
    return x[start + sounding // 4:start + 3 * sounding // 4]


def check_pitch(name, x, sr, note):
    measured = dsp.hz_to_midi(dsp.yin_pitch(steady_part(x, sr), sr, 60.0, 2500.0))
    cents = 100.0 * (measured - note)
    print(f"  {name}: sounds at {measured:.2f} (wanted {note:.2f}, {cents:+.1f} cents)")
    if abs(cents) > PITCH_TOLERANCE_CENTS:
        raise SystemExit(f"{name} is {cents:+.1f} cents off its note")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    default_out = pathlib.Path(__file__).resolve().parents[2] / "resources" / "samples"
    parser.add_argument("--out", type=pathlib.Path, default=default_out)
    parser.add_argument("only", nargs="*", help="file names to make (default: all)")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    for name, sr, count, make, note in build_table():
        if args.only and name not in args.only:
            continue
        audio = make(sr, count)
        assert len(audio) == count, name
        path = args.out / name
        dsp.write_wav(path, audio, sr)
        written, written_rate = dsp.read_wav(path)
        assert written_rate == sr and len(written) == count, name
        print(f"{name}: {count} frames at {sr} Hz, peak {abs(written).max():.2f}")
        if note is not None:
            check_pitch(name, written, sr, note)
    return 0


if __name__ == "__main__":
    sys.exit(main())
