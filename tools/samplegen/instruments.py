"""The recorded instruments: marimba bars, the music-box tune and the drum fill,
played by FluidSynth from the General MIDI soundfont."""

import dsp
import fluid

GM_MUSIC_BOX = 10
GM_MARIMBA = 12

# General MIDI drum keys.
KICK = 36
SNARE = 38
HIGH_TOM = 50
MID_TOM = 47
LOW_TOM = 45
FLOOR_TOM = 41
CRASH = 49
SPLASH = 55


def marimba_bar(note, sr, frames):
    """One struck bar, starting at its onset, tuned to the equal-tempered note."""
    audio = fluid.render([(0.0, 1.2, note, 104)], sr, program=GM_MARIMBA)
    audio = audio[max(0, dsp.onset_index(audio) - 24):]
    start = int(0.03 * sr)
    measured = dsp.yin_pitch(audio[start:start + int(0.2 * sr)], sr, 200.0, 2500.0)
    audio = dsp.resample(audio, dsp.midi_to_hz(note) / measured)
    return dsp.normalise(dsp.fit_length(audio, frames, 0.2, sr), 0.8)


def music_box(sr, frames):
    """"Twinkle, twinkle, little star", first line, with a few low notes under it."""
    beat = 0.215
    melody = [84, 84, 91, 91, 93, 93, 91, None, 89, 89, 88, 88, 86, 86, 84]
    notes = []
    for i, note in enumerate(melody):
        if note is not None:
            held = 2.0 if i in (6, 14) else 1.0
            notes.append((0.02 + i * beat, held * beat, note, 92 if i % 2 == 0 else 80))
    for beat_index, note in ((0, 72), (4, 77), (6, 76), (8, 74), (10, 72), (12, 67), (14, 72)):
        notes.append((0.02 + beat_index * beat, 2.0 * beat, note, 64))
    audio = fluid.render(notes, sr, program=GM_MUSIC_BOX, reverb=True)
    audio = audio[max(0, dsp.onset_index(audio) - 24):]
    return dsp.normalise(dsp.fit_length(audio, frames, 0.35, sr), 0.8)


def drum_fill(sr, frames):
    """A snare-and-toms fill into a kick and crash cymbal that rings out."""
    step = 0.09
    hits = [SNARE, SNARE, SNARE, SNARE, HIGH_TOM, HIGH_TOM, MID_TOM, MID_TOM,
            LOW_TOM, LOW_TOM, FLOOR_TOM, FLOOR_TOM]
    notes = [(0.02 + i * step, step, key, 88 + 10 * (i % 2 == 0)) for i, key in enumerate(hits)]
    final = 0.02 + len(hits) * step
    notes += [(final, 1.2, KICK, 120), (final, 1.2, CRASH, 118)]
    audio = fluid.render(notes, sr, channel=fluid.DRUM_CHANNEL, reverb=True)
    audio = audio[max(0, dsp.onset_index(audio) - 24):]
    return dsp.normalise(dsp.fit_length(audio, frames, 0.4, sr), 0.85)
