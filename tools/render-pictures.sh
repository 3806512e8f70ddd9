#!/bin/sh
# Renders the compiled-in pictures from their vector sources into resources/images/, and the
# contact sheets (each page picture with its hit areas outlined) beside the sources. The
# output is committed; neither the build nor CI runs this.
# Needs: apt-get install librsvg2-bin imagemagick libjpeg-turbo-progs python3
set -e
cd "$(dirname "$0")/.."
export FONTCONFIG_FILE="$(pwd)/tools/pictures/fonts.conf"
export SOURCE_DATE_EPOCH=0
mkdir -p resources/images
for group in tools/pictures/*/render.sh; do
    sh "$group"
done
