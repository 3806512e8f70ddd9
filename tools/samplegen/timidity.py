"""Renders MIDI phrases with TiMidity++ and a patch set given by its configuration file
(Debian packages timidity and freepats for /etc/timidity/freepats.cfg)."""

import os
import platform
import subprocess
import tempfile

from fluid import write_midi
from wavfile import read_wav

FREEPATS = "/etc/timidity/freepats.cfg"


def render(notes, sr, program=0, channel=0, config=FREEPATS, bends=(), bend_range=2):
    """Renders the phrase to a mono float array at sample rate sr, dry (no reverb, no chorus)
    and from time zero (TiMidity++ drops the silence before the first note unless told not to).
    TiMidity++'s output changes from run to run with the process's address layout; with address
    space randomisation off (setarch -R) it is the same every time."""
    with tempfile.TemporaryDirectory() as tmp:
        midi_path = os.path.join(tmp, "phrase.mid")
        wav_path = os.path.join(tmp, "phrase.wav")
        write_midi(midi_path, notes, program, channel, bends, bend_range)
        subprocess.run(["setarch", platform.machine(), "-R", "timidity", "-c", config, "-Ow", "--output-mono",
                        "-s", str(sr), "-EFreverb=0", "-EFchorus=0", "--preserve-silence", "-o", wav_path, midi_path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        audio, rate = read_wav(wav_path)
    assert rate == sr
    return audio
