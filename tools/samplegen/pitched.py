"""The two pedal sounds that must sound at a known pitch: the fart and the
squeezed bulb horn. Both are built from a band-limited harmonic source whose
phase follows a designed frequency track, so their pitch is exact; the
character comes from jitter, noise, resonances and envelopes."""

import math

import numpy as np

import dsp


def fart(sr, frames, root_note, seed=52):
    """A lip-buzz: a raspy pulse train with wet flutter, a rising onset, a
    steady middle at the root note and a sputtering, sagging end."""
    rng = np.random.default_rng(seed)
    f0 = dsp.midi_to_hz(root_note)
    t = dsp.times(frames, sr)
    end = frames / sr

    cents = dsp.curve([(0.0, -150.0), (0.045, -10.0), (0.07, 0.0), (0.36, 0.0), (0.44, -140.0),
                       (end, -420.0)], frames, sr)
    cents += 4.0 * np.sin(2.0 * math.pi * 5.3 * t)           # a little wobble, centred on the root
    jitter_depth = dsp.curve([(0.0, 0.012), (0.36, 0.012), (0.42, 0.06), (end, 0.09)], frames, sr)
    jitter = jitter_depth * dsp.smooth_noise(rng, frames, sr, 300.0)
    freq = f0 * 2.0 ** (cents / 1200.0) * (1.0 + jitter)
    phase = dsp.phase_from_frequency(freq, sr)

    # Lips slap shut: a narrow, asymmetric pulse has strong upper harmonics.
    buzz = dsp.harmonic_source(phase, freq, sr, dsp.pulse_amplitudes(0.28, 1.0), max_hz=8000.0)
    # Turbulence gated by each slap.
    gate = np.clip(np.sin(2.0 * math.pi * phase), 0.0, None) ** 3
    hiss = dsp.bandpass(rng.standard_normal(frames), 300.0, 3000.0, sr) * gate
    source = buzz + 0.5 * hiss

    # Cheeks: a low body resonance, a nasal honk around 600 Hz, some bite at 1.3 kHz.
    body = dsp.equalise(source, [(240.0, 1.2, 8.0), (600.0, 1.5, 6.0), (1300.0, 1.2, 1.0)], sr)
    body = dsp.highpass(dsp.lowpass(body, 2400.0, sr, order=3), 80.0, sr)

    flutter = 1.0 + 0.22 * dsp.smooth_noise(rng, frames, sr, 22.0)
    # Sputter: towards the end the flow breaks up into irregular puffs.
    puffs = np.clip(0.6 + dsp.smooth_noise(rng, frames, sr, 30.0), 0.0, 1.3)
    breakup = dsp.curve([(0.0, 0.0), (0.37, 0.0), (0.43, 1.0), (end, 1.0)], frames, sr)
    flutter *= (1.0 - breakup) + breakup * puffs
    shape = dsp.envelope([(0.0, 0.0), (0.012, 1.0), (0.06, 0.85), (0.36, 0.8), (0.46, 0.45), (end, 0.0)],
                         frames, sr)
    return dsp.normalise(body * flutter * shape, 0.9)


def bulb_horn(sr, frames, root_note, seed, duty, bell_hz):
    """A squeeze of a clown's bulb horn: a reed blown hard, the pitch rising as
    the pressure builds, a bright nasal bell, and a sag as the bulb empties."""
    rng = np.random.default_rng(seed)
    f0 = dsp.midi_to_hz(root_note)
    end = frames / sr

    cents = dsp.curve([(0.0, -90.0), (0.009, -15.0), (0.016, 0.0), (end - 0.016, 0.0), (end, -60.0)],
                      frames, sr)
    freq = f0 * 2.0 ** (cents / 1200.0) * (1.0 + 0.002 * dsp.smooth_noise(rng, frames, sr, 200.0))
    phase = dsp.phase_from_frequency(freq, sr)

    reed = dsp.harmonic_source(phase, freq, sr, dsp.pulse_amplitudes(duty, 0.7), max_hz=16000.0)
    air = dsp.bandpass(rng.standard_normal(frames), 2000.0, 8000.0, sr) * 0.08
    bell = dsp.equalise(reed + air, [(bell_hz, 1.4, 7.0), (2.3 * bell_hz, 1.6, 5.0)], sr)
    bell = dsp.highpass(dsp.lowpass(bell, 7000.0, sr), 350.0, sr)

    shape = dsp.envelope([(0.0, 0.0), (0.006, 1.0), (0.02, 0.92), (end - 0.014, 0.85), (end, 0.0)], frames, sr)
    return dsp.normalise(bell * shape, 0.9)
