"""Small signal-processing kit for the sample generator: sources, resonators,
envelopes, resampling, measuring and WAV output. Everything works on float64
numpy arrays at a given sample rate."""

import math

import numpy as np
from scipy import signal

from wavfile import read_wav, write_wav  # noqa: F401  (kept here for the generators)


def midi_to_hz(note):
    return 440.0 * 2.0 ** ((note - 69.0) / 12.0)


def hz_to_midi(hz):
    return 69.0 + 12.0 * math.log2(hz / 440.0)


def times(n, sr):
    return np.arange(n) / sr


def curve(points, n, sr):
    """Piecewise-linear curve through (seconds, value) points, sampled n times."""
    ts, vs = zip(*points)
    return np.interp(times(n, sr), ts, vs)


def smooth_noise(rng, n, sr, cutoff_hz):
    """Gaussian noise low-passed to cutoff_hz, scaled to unit RMS."""
    white = rng.standard_normal(n + 2048)
    b, a = signal.butter(2, cutoff_hz / (sr / 2))
    slow = signal.lfilter(b, a, white)[2048:]
    return slow / (np.sqrt(np.mean(slow ** 2)) + 1e-12)


def phase_from_frequency(freq_hz, sr):
    """Running phase in cycles for a per-sample frequency track."""
    return np.cumsum(freq_hz) / sr


def harmonic_source(phase_cycles, freq_hz, sr, amplitudes, max_hz=None):
    """Band-limited additive tone: harmonic k gets amplitudes(k) and is dropped
    (smoothly) where k times the frequency nears the top of the band, so fast
    glides never alias."""
    top = max_hz if max_hz is not None else 0.45 * sr
    out = np.zeros_like(phase_cycles)
    k = 1
    while True:
        partial_hz = k * freq_hz
        if np.min(partial_hz) >= top:
            break
        fade = np.clip((top - partial_hz) / (0.1 * top), 0.0, 1.0)
        out += amplitudes(k) * fade * np.sin(2.0 * math.pi * k * phase_cycles)
        k += 1
    return out


def pulse_amplitudes(duty, tilt=1.0):
    """Harmonic amplitudes of a rectangular pulse of the given duty cycle."""
    return lambda k: abs(math.sin(math.pi * k * duty)) / k ** tilt


def resonator(x, freq_hz, bandwidth_hz, sr):
    """Two-pole resonator with unity gain at DC (the formant filter of a cascade
    synthesiser). freq_hz and bandwidth_hz may be scalars or per-sample tracks."""
    n = len(x)
    f = np.broadcast_to(np.asarray(freq_hz, dtype=float), (n,))
    bw = np.broadcast_to(np.asarray(bandwidth_hz, dtype=float), (n,))
    c = -np.exp(-2.0 * math.pi * bw / sr)
    b = 2.0 * np.exp(-math.pi * bw / sr) * np.cos(2.0 * math.pi * f / sr)
    a = 1.0 - b - c
    y = np.zeros(n)
    y1 = y2 = 0.0
    for i in range(n):
        y0 = a[i] * x[i] + b[i] * y1 + c[i] * y2
        y[i] = y0
        y2, y1 = y1, y0
    return y


def formant_cascade(x, formants, sr):
    """Passes x through a cascade of (frequency, bandwidth) resonators."""
    for freq, bw in formants:
        x = resonator(x, freq, bw, sr)
    return x


def peak_eq(x, freq_hz, q, gain_db, sr):
    """Peaking equaliser (the audio cookbook's biquad): boosts or cuts around freq_hz."""
    a = 10.0 ** (gain_db / 40.0)
    w = 2.0 * math.pi * freq_hz / sr
    alpha = math.sin(w) / (2.0 * q)
    b = [1.0 + alpha * a, -2.0 * math.cos(w), 1.0 - alpha * a]
    den = [1.0 + alpha / a, -2.0 * math.cos(w), 1.0 - alpha / a]
    return signal.lfilter(b, den, x)


def equalise(x, bands, sr):
    """Applies (frequency, q, gain dB) peaking bands in turn."""
    for freq, q, gain_db in bands:
        x = peak_eq(x, freq, q, gain_db, sr)
    return x


def bandpass(x, low_hz, high_hz, sr, order=2):
    sos = signal.butter(order, [low_hz / (sr / 2), high_hz / (sr / 2)], btype="band", output="sos")
    return signal.sosfilt(sos, x)


def lowpass(x, cutoff_hz, sr, order=2):
    sos = signal.butter(order, cutoff_hz / (sr / 2), output="sos")
    return signal.sosfilt(sos, x)


def highpass(x, cutoff_hz, sr, order=2):
    sos = signal.butter(order, cutoff_hz / (sr / 2), btype="high", output="sos")
    return signal.sosfilt(sos, x)


def envelope(points, n, sr):
    """Amplitude envelope through (seconds, level) points with raised-cosine
    segments, so no corner clicks."""
    t = times(n, sr)
    out = np.zeros(n)
    for (t0, v0), (t1, v1) in zip(points[:-1], points[1:]):
        inside = (t >= t0) & (t < t1)
        u = (t[inside] - t0) / max(t1 - t0, 1e-9)
        out[inside] = v0 + (v1 - v0) * (0.5 - 0.5 * np.cos(math.pi * u))
    out[t >= points[-1][0]] = points[-1][1]
    return out


def place(dst, src, start_seconds, sr):
    """Adds src into dst from a start time, cutting what falls past the end."""
    start = int(round(start_seconds * sr))
    end = min(len(dst), start + len(src))
    if end > start:
        dst[start:end] += src[: end - start]
    return dst


def fit_length(x, n, fade_seconds, sr):
    """Cuts or pads to exactly n frames; the last fade_seconds fade to silence."""
    out = np.zeros(n)
    m = min(n, len(x))
    out[:m] = x[:m]
    fade = min(n, int(fade_seconds * sr))
    if fade > 0:
        out[n - fade:] *= 0.5 + 0.5 * np.cos(np.linspace(0.0, math.pi, fade))
    return out


def fade_in(x, seconds, sr):
    count = min(len(x), max(1, int(seconds * sr)))
    x = x.copy()
    x[:count] *= 0.5 - 0.5 * np.cos(np.linspace(0.0, math.pi, count))
    return x


def normalise(x, peak):
    top = np.max(np.abs(x))
    return x * (peak / top) if top > 0 else x


def resample(x, ratio):
    """Plays x back ratio times faster (band-limited, for retuning)."""
    n_out = int(round(len(x) / ratio))
    return signal.resample(x, n_out)


def onset_index(x, threshold_db=-40.0):
    """First frame that reaches threshold_db below the peak."""
    level = np.max(np.abs(x)) * 10.0 ** (threshold_db / 20.0)
    above = np.nonzero(np.abs(x) >= level)[0]
    return int(above[0]) if len(above) else 0


def yin_pitch(x, sr, min_hz=60.0, max_hz=2000.0, threshold=0.15):
    """YIN pitch estimate in Hz over the whole of x (0 when none found)."""
    max_lag = int(sr / min_hz)
    min_lag = max(2, int(sr / max_hz))
    w = len(x) - max_lag - 1
    if w <= 0:
        return 0.0
    d = np.zeros(max_lag + 1)
    for tau in range(1, max_lag + 1):
        diff = x[:w] - x[tau:tau + w]
        d[tau] = np.dot(diff, diff)
    cmnd = np.ones(max_lag + 1)
    running = np.cumsum(d[1:])
    cmnd[1:] = d[1:] * np.arange(1, max_lag + 1) / np.maximum(running, 1e-20)
    tau = min_lag
    while tau < max_lag:
        if cmnd[tau] < threshold:
            while tau + 1 < max_lag and cmnd[tau + 1] < cmnd[tau]:
                tau += 1
            break
        tau += 1
    else:
        tau = min_lag + int(np.argmin(cmnd[min_lag:max_lag]))
    if 1 <= tau < max_lag:
        s0, s1, s2 = cmnd[tau - 1], cmnd[tau], cmnd[tau + 1]
        denom = s0 - 2.0 * s1 + s2
        shift = 0.5 * (s0 - s2) / denom if abs(denom) > 1e-12 else 0.0
        return sr / (tau + shift)
    return sr / tau


def spectral_centroid(x, sr):
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    freqs = np.fft.rfftfreq(len(x), 1.0 / sr)
    return float(np.sum(freqs * spectrum) / (np.sum(spectrum) + 1e-12))
