"""Renders short MIDI phrases with FluidSynth and a General MIDI soundfont
(Debian packages fluidsynth and fluid-soundfont-gm; other soundfonts by path)."""

import os
import struct
import subprocess
import tempfile

from wavfile import read_wav

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TICKS_PER_BEAT = 960
SECONDS_PER_BEAT = 0.5  # the default tempo of 120 beats per minute
DRUM_CHANNEL = 9
BEND_CENTRE = 8192


def _variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def _ticks(seconds):
    return int(round(seconds / SECONDS_PER_BEAT * TICKS_PER_BEAT))


def _bend_message(channel, semitones, bend_range):
    value = max(0, min(16383, BEND_CENTRE + int(round(semitones / bend_range * BEND_CENTRE))))
    return bytes([0xE0 | channel, value & 0x7F, value >> 7])


def write_midi(path, notes, program=0, channel=0, bends=(), bend_range=2):
    """notes: (start seconds, duration seconds, MIDI note, velocity 1..127[, channel]); bends:
    (time seconds, semitones[, channel]), sent with the pitch-bend range set to bend_range
    semitones. A note or bend without a channel of its own goes to channel; a pitch bend moves
    every note of its channel, those still releasing too."""
    notes = [tuple(n[:4]) + ((n[4] if len(n) > 4 else channel),) for n in notes]
    bends = [tuple(b[:2]) + ((b[2] if len(b) > 2 else channel),) for b in bends]
    channels = sorted({n[4] for n in notes} | {b[2] for b in bends} | {channel})
    events = []
    for ch in channels:
        if ch != DRUM_CHANNEL:
            events.append((0, bytes([0xC0 | ch, program])))
    if bends:
        # Registered parameter 0 (pitch-bend sensitivity), then the null parameter.
        for ch in channels:
            for controller, value in ((101, 0), (100, 0), (6, bend_range), (38, 0), (101, 127), (100, 127)):
                events.append((0, bytes([0xB0 | ch, controller, value])))
    for time, semitones, ch in bends:
        events.append((_ticks(time), _bend_message(ch, semitones, bend_range)))
    for start, duration, note, velocity, ch in notes:
        events.append((_ticks(start), bytes([0x90 | ch, note, velocity])))
        events.append((_ticks(start + duration), bytes([0x80 | ch, note, 0])))
    # At one tick, set-up and bends before note-offs before note-ons.
    events.sort(key=lambda e: (e[0], {0xC0: 0, 0xB0: 0, 0xE0: 1, 0x80: 2}.get(e[1][0] & 0xF0, 3)))

    track = bytearray()
    now = 0
    for tick, message in events:
        track += _variable_length(tick - now) + message
        now = tick
    track += b"\x00\xff\x2f\x00"

    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def render_midi(notes, sr, command, program=0, channel=0, bends=(), bend_range=2):
    """Writes the phrase as a MIDI file, runs the synthesizer command(midi_path, wav_path) gives
    and returns the WAV it wrote as a mono float array at sample rate sr."""
    with tempfile.TemporaryDirectory() as tmp:
        midi_path = os.path.join(tmp, "phrase.mid")
        wav_path = os.path.join(tmp, "phrase.wav")
        write_midi(midi_path, notes, program, channel, bends, bend_range)
        subprocess.run(command(midi_path, wav_path), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        audio, rate = read_wav(wav_path)
    assert rate == sr
    return audio


def render(notes, sr, program=0, channel=0, reverb=False, soundfont=SOUNDFONT, bends=(), bend_range=2):
    """Renders the phrase to a mono float array at sample rate sr."""
    return render_midi(notes, sr, lambda midi_path, wav_path: [
        "fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(sr), "-R", "1" if reverb else "0", "-C", "0",
        "-F", wav_path, soundfont, midi_path], program, channel, bends, bend_range)
