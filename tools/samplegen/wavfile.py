"""16-bit mono WAV files, needing only numpy."""

import wave

import numpy as np


def write_wav(path, x, sr):
    """16-bit PCM, one channel, with TPDF dither."""
    rng = np.random.default_rng(7)
    dither = (rng.random(len(x)) - rng.random(len(x))) / 32768.0
    pcm = np.clip(np.round((x + dither) * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(int(sr))
        f.writeframes(pcm.tobytes())


def read_wav(path):
    with wave.open(str(path), "rb") as f:
        sr = f.getframerate()
        channels = f.getnchannels()
        pcm = np.frombuffer(f.readframes(f.getnframes()), dtype="<i2").astype(float) / 32768.0
    return pcm.reshape(-1, channels).mean(axis=1), sr
