#!/usr/bin/env bash
# Regenerates resources/samples/*.wav. Needs Debian's python3-numpy,
# python3-scipy, fluidsynth, fluid-soundfont-gm and espeak-ng:
#   apt-get install python3-numpy python3-scipy fluidsynth fluid-soundfont-gm espeak-ng
# Pass file names (for example fart.wav) to remake only those.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 "$here/samplegen/generate_samples.py" "$@"
