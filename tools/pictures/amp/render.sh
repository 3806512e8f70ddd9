#!/bin/sh
# The amp group: head (awake, asleep, lit mouth), knobs, balloons, TNT and the AMP, PRE FX and
# POST FX tab icons, plus their contact sheets in tools/pictures/amp/sheets/.
# Run through tools/render-pictures.sh (from the repository root, with the app's fonts).
set -e
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 tools/pictures/amp/variants.py "$(pwd)" "$work"
