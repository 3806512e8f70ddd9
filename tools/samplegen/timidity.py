"""Renders MIDI phrases with TiMidity++ and a patch set given by its configuration file
(Debian packages timidity and freepats for /etc/timidity/freepats.cfg)."""

import platform

from fluid import render_midi

FREEPATS = "/etc/timidity/freepats.cfg"


def render(notes, sr, program=0, channel=0, config=FREEPATS, bends=(), bend_range=2):
    """Renders the phrase to a mono float array at sample rate sr, dry (no reverb, no chorus)
    and from time zero (TiMidity++ drops the silence before the first note unless told not to).
    TiMidity++'s output changes from run to run with the process's address layout; with address
    space randomisation off (setarch -R) it is the same every time."""
    return render_midi(notes, sr, lambda midi_path, wav_path: [
        "setarch", platform.machine(), "-R", "timidity", "-c", config, "-Ow", "--output-mono", "-s", str(sr),
        "-EFreverb=0", "-EFchorus=0", "--preserve-silence", "-o", wav_path, midi_path], program, channel, bends, bend_range)
