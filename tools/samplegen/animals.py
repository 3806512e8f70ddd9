"""The animals, made with a source-filter voice: a band-limited harmonic source
with jitter, roughness and breath noise, shaped by a cascade of moving formant
resonators, like a speech synthesiser tuned to a dog's, cat's or duck's throat."""

import math

import numpy as np

import dsp


def voice(sr, n, pitch, formants, seed, duty=0.3, tilt=1.0, jitter=0.01, roughness=0.0, breath=0.05,
          brightness=0.9, hiss=0.0):
    """pitch: (seconds, Hz) points; formants: list of ((seconds, Hz) points, bandwidth Hz)."""
    rng = np.random.default_rng(seed)
    freq = dsp.curve(pitch, n, sr) * (1.0 + jitter * dsp.smooth_noise(rng, n, sr, 250.0))
    phase = dsp.phase_from_frequency(freq, sr)
    source = dsp.harmonic_source(phase, freq, sr, dsp.pulse_amplitudes(duty, tilt), max_hz=12000.0)
    if roughness > 0.0:
        # Period doubling and irregular pulse heights: the rasp of a bark or a quack.
        source *= 1.0 + roughness * np.sin(math.pi * phase) * (0.6 + 0.4 * dsp.smooth_noise(rng, n, sr, 40.0))
    pulse_gate = 0.3 + 0.7 * np.clip(np.sin(2.0 * math.pi * phase), 0.0, None)
    source += breath * dsp.highpass(rng.standard_normal(n), 500.0, sr) * pulse_gate
    filtered = source
    for points, bandwidth in formants:
        filtered = dsp.resonator(filtered, dsp.curve(points, n, sr), bandwidth, sr)
    # Lip radiation: the mouth passes highs better than lows.
    radiated = np.append(filtered[:1], filtered[1:] - brightness * filtered[:-1])
    if hiss > 0.0:
        # Turbulence at the lips and teeth, which the throat's formants would swallow.
        noise = dsp.bandpass(rng.standard_normal(n), 1200.0, 5000.0, sr, order=4) * pulse_gate
        level = np.sqrt(np.mean(radiated ** 2) / (np.mean(noise ** 2) + 1e-20))
        radiated = radiated + hiss * level * noise
    return radiated


def bark(sr, n, f0, seed):
    """One "woof": an abrupt, harsh voiced burst whose mouth opens and shuts."""
    end = n / sr
    pitch = [(0.0, 0.75 * f0), (0.03, 1.15 * f0), (0.07, 1.05 * f0), (end, 0.7 * f0)]
    formants = [([(0.0, 450.0), (0.035, 850.0), (0.1, 780.0), (end, 520.0)], 180.0),
                ([(0.0, 900.0), (0.035, 1450.0), (0.1, 1350.0), (end, 1000.0)], 260.0),
                ([(0.0, 2500.0), (end, 2300.0)], 400.0),
                ([(0.0, 3600.0), (end, 3500.0)], 600.0)]
    x = voice(sr, n, pitch, formants, seed, duty=0.35, tilt=0.8, jitter=0.04, roughness=0.6, breath=0.35,
              hiss=0.12)
    shape = dsp.envelope([(0.0, 0.0), (0.006, 1.0), (0.05, 0.8), (0.6 * end, 0.35), (end, 0.0)], n, sr)
    return x * shape


def dog(sr, frames):
    """"Woof! Woof!" from a medium-sized dog."""
    out = np.zeros(frames)
    dsp.place(out, dsp.normalise(bark(sr, int(0.19 * sr), 330.0, 1), 1.0), 0.015, sr)
    dsp.place(out, dsp.normalise(bark(sr, int(0.21 * sr), 360.0, 2), 1.0), 0.37, sr)
    return dsp.normalise(dsp.highpass(dsp.fit_length(out, frames, 0.05, sr), 90.0, sr), 0.85)


def cat(sr, frames):
    """"Mee-ow": the mouth opens from a closed hum through "ee" and "ah" to "ow",
    the pitch climbs and then falls away."""
    end = frames / sr
    pitch = [(0.0, 520.0), (0.12, 600.0), (0.32, 780.0), (0.55, 700.0), (0.8, 470.0), (end, 420.0)]
    formants = [([(0.0, 300.0), (0.08, 650.0), (0.3, 1250.0), (0.55, 1100.0), (0.8, 750.0), (end, 600.0)], 160.0),
                ([(0.0, 1800.0), (0.08, 2600.0), (0.3, 2000.0), (0.55, 1700.0), (0.8, 1300.0), (end, 1200.0)], 220.0),
                ([(0.0, 3900.0), (0.3, 3700.0), (end, 3400.0)], 400.0),
                ([(0.0, 5200.0), (end, 5000.0)], 700.0)]
    x = voice(sr, frames, pitch, formants, 3, duty=0.4, tilt=1.1, jitter=0.008, breath=0.12)
    t = dsp.times(frames, sr)
    x *= 1.0 + 0.08 * np.sin(2.0 * math.pi * 6.0 * t)
    shape = dsp.envelope([(0.0, 0.0), (0.05, 0.35), (0.14, 0.9), (0.35, 1.0), (0.62, 0.85), (0.85, 0.3),
                          (end - 0.01, 0.0), (end, 0.0)], frames, sr)
    return dsp.normalise(dsp.highpass(x * shape, 150.0, sr), 0.85)


def quack(sr, n, f0, seed):
    """One "quack": a click of the bill, a nasal, buzzing "waa" and a clipped end."""
    rng = np.random.default_rng(seed)
    end = n / sr
    pitch = [(0.0, 1.1 * f0), (0.04, f0), (end, 0.82 * f0)]
    formants = [([(0.0, 600.0), (0.05, 1050.0), (end, 900.0)], 220.0),
                ([(0.0, 1100.0), (0.05, 1750.0), (end, 1600.0)], 250.0),
                ([(0.0, 2700.0), (end, 2600.0)], 300.0),
                ([(0.0, 3800.0), (end, 3700.0)], 500.0)]
    x = voice(sr, n, pitch, formants, seed, duty=0.12, tilt=0.55, jitter=0.03, roughness=0.45, breath=0.2)
    # A nasal notch: the duck's honk is hollow around 1.3 kHz and 2.2 kHz.
    x = dsp.equalise(x, [(1300.0, 3.0, -9.0), (2200.0, 3.0, -6.0)], sr)
    shape = dsp.envelope([(0.0, 0.0), (0.008, 1.0), (0.05, 0.95), (end - 0.03, 0.75), (end, 0.0)], n, sr)
    x *= shape
    click = dsp.bandpass(rng.standard_normal(int(0.012 * sr)), 1500.0, 5000.0, sr)
    click *= np.exp(-np.arange(len(click)) / (0.003 * sr))
    return dsp.place(x, 0.5 * click * np.max(np.abs(x)) / (np.max(np.abs(click)) + 1e-12), 0.0, sr)


def duck(sr, frames):
    """"Quack quack"."""
    out = np.zeros(frames)
    dsp.place(out, dsp.normalise(quack(sr, int(0.2 * sr), 300.0, 11), 1.0), 0.02, sr)
    dsp.place(out, dsp.normalise(quack(sr, int(0.26 * sr), 280.0, 12), 1.0), 0.36, sr)
    return dsp.normalise(dsp.highpass(dsp.fit_length(out, frames, 0.05, sr), 120.0, sr), 0.85)


def ribbit_syllable(sr, n, f0, formant_shift, pulse_rate, seed):
    """A croak syllable: a buzzing throat sac chopped into quick pulses."""
    end = n / sr
    pitch = [(0.0, f0), (end, 0.92 * f0)]
    formants = [([(0.0, 650.0 * formant_shift), (end, 600.0 * formant_shift)], 150.0),
                ([(0.0, 1500.0 * formant_shift), (end, 1400.0 * formant_shift)], 250.0),
                ([(0.0, 2600.0), (end, 2500.0)], 400.0)]
    x = voice(sr, n, pitch, formants, seed, duty=0.25, tilt=0.9, jitter=0.02, roughness=0.3, breath=0.1)
    t = dsp.times(n, sr)
    pulse_phase = (t * pulse_rate) % 1.0
    pulses = (1.0 - np.exp(-pulse_phase / 0.04)) * np.exp(-pulse_phase / 0.22)
    shape = dsp.envelope([(0.0, 0.0), (0.01, 1.0), (end - 0.025, 0.85), (end, 0.0)], n, sr)
    return x * pulses * shape


def frog(sr, frames):
    """"Rib-bit ... rib-bit"."""
    out = np.zeros(frames)
    for start, seed in ((0.02, 21), (0.58, 23)):
        rib = dsp.normalise(ribbit_syllable(sr, int(0.15 * sr), 230.0, 1.0, 48.0, seed), 1.0)
        bit = dsp.normalise(ribbit_syllable(sr, int(0.12 * sr), 260.0, 1.15, 60.0, seed + 1), 0.9)
        dsp.place(out, rib, start, sr)
        dsp.place(out, bit, start + 0.2, sr)
    # The pulses are spiky; a soft saturation brings the croak up to the other animals' loudness.
    out = np.tanh(2.5 * out) / np.tanh(2.5)
    return dsp.normalise(dsp.highpass(dsp.fit_length(out, frames, 0.05, sr), 120.0, sr), 0.85)
