"""Comic sound effects: the old car's klaxon, the spring boing and the "ouch"."""

import math
import os
import subprocess
import tempfile

import numpy as np

import dsp


def klaxon(sr, frames):
    """"A-OO-GA": the motor of an old car horn spins up (the buzz rises from a
    growl to a honk), holds, and the note sags as the button is let go."""
    rng = np.random.default_rng(31)
    end = frames / sr
    pitch = dsp.curve([(0.0, 95.0), (0.06, 150.0), (0.2, 330.0), (0.26, 352.0), (0.44, 362.0), (0.5, 330.0),
                       (end, 250.0)], frames, sr)
    freq = pitch * (1.0 + 0.004 * dsp.smooth_noise(rng, frames, sr, 120.0))
    phase = dsp.phase_from_frequency(freq, sr)
    # The rotor hammers the diaphragm: a narrow, hard pulse.
    buzz = dsp.harmonic_source(phase, freq, sr, dsp.pulse_amplitudes(0.16, 0.6), max_hz=12000.0)
    # The horn's flare: the "a" is throaty, the "oo" opens into a bright bell.
    bell_hz = dsp.curve([(0.0, 500.0), (0.18, 900.0), (0.45, 1000.0), (end, 650.0)], frames, sr)
    x = dsp.resonator(buzz, bell_hz, 300.0, sr) + 0.35 * buzz
    x = dsp.equalise(x, [(2400.0, 1.5, 5.0)], sr)
    x = dsp.highpass(dsp.lowpass(x, 6500.0, sr), 120.0, sr)
    shape = dsp.envelope([(0.0, 0.0), (0.02, 0.45), (0.2, 1.0), (0.46, 1.0), (0.54, 0.5), (end, 0.0)], frames, sr)
    return dsp.normalise(x * shape, 0.85)


def boing(sr, frames):
    """A door-stop spring twanged: a bright pluck whose pitch wobbles fast and
    widely at first and settles as it rings away."""
    end = frames / sr
    t = dsp.times(frames, sr)
    centre = dsp.curve([(0.0, 170.0), (0.12, 220.0), (end, 250.0)], frames, sr)
    wobble_depth = 0.45 * np.exp(-t / 0.28)
    wobble = np.sin(2.0 * math.pi * 12.0 * t - 0.5 * math.pi)
    freq = centre * (1.0 + wobble_depth * wobble)
    phase = dsp.phase_from_frequency(freq, sr)
    tone = dsp.harmonic_source(phase, freq, sr, lambda k: 1.0 / k ** 1.2 * (1.4 if k in (3, 5) else 1.0),
                               max_hz=9000.0)
    # A fixed resonance makes the sweep "wah" like a jaw harp.
    tone = tone + 0.8 * dsp.resonator(tone, 1100.0, 180.0, sr)
    pluck = dsp.envelope([(0.0, 0.0), (0.004, 1.0), (end, 1.0)], frames, sr) * np.exp(-t / 0.22)
    return dsp.normalise(dsp.fit_length(dsp.highpass(tone * pluck, 90.0, sr), frames, 0.08, sr), 0.85)


def ouch(sr, frames):
    """A shout of "Ouch!" from espeak-ng, high and falling, as from a poked eye."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "ouch.wav")
        subprocess.run(["espeak-ng", "-v", "en-us+m3", "-p", "95", "-s", "150", "-a", "180", "-m",
                        "-w", path, '<speak><prosody range="x-high">Ouch!</prosody></speak>'],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        speech, rate = dsp.read_wav(path)
    speech = dsp.resample(speech, rate / sr)
    speech = dsp.highpass(speech[max(0, dsp.onset_index(speech) - 48):], 90.0, sr)
    return dsp.normalise(dsp.fit_length(speech, frames, 0.04, sr), 0.85)
