#!/bin/sh
# The stage pictures: the PRE and POST page pictures, and the train, rocket, empty pad and
# microphone. The rocket, the pad and the microphone are cut from the layers of the POST page
# source, so they match the page by construction. Also writes the contact sheets (hit areas
# over each picture) into tools/pictures/stage/sheets/. Run from the repository root through
# tools/render-pictures.sh, which points fontconfig at resources/fonts.
set -e
here=tools/pictures/stage
out=resources/images
im=/usr/bin/convert   # ImageMagick itself
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/parts.py" "$here"
cp "$here"/*.svg "$work/"

# layer styles: hide one layer, or show one alone
printf '#rocket { display: none }\n' > "$work/no-rocket.css"
printf 'svg > * { display: none }\nsvg > defs, #rocket { display: inline }\n' > "$work/rocket-only.css"
printf 'svg > * { display: none }\nsvg > defs, #mic { display: inline }\n' > "$work/mic-only.css"

render() { # source, png [, stylesheet]
    if [ -n "$3" ]; then
        rsvg-convert -s "$work/$3" "$work/$1" -o "$work/$2"
    else
        rsvg-convert "$work/$1" -o "$work/$2"
    fi
}

# 8-bit RGBA, no metadata, so that a re-run gives the same bytes
png_out() { # png, crop geometry or "", target
    "$im" "$work/$1" ${2:+-crop "$2" +repage} -strip -define png:exclude-chunks=all \
        -define png:color-type=6 -define png:bit-depth=8 "PNG32:$3"
}

# baseline JPEG, quality 90, from the opaque picture
jpeg_out() { # png, crop geometry or "", target
    "$im" "$work/$1" ${2:+-crop "$2" +repage} -background white -alpha remove -alpha off ppm:- \
        | cjpeg -quality 90 -sample 1x1 -optimize > "$3"
}

render page_post.svg post.png
render page_post.svg post-no-rocket.png no-rocket.css
render page_post.svg post-rocket.png rocket-only.css
render page_post.svg post-mic.png mic-only.css
render page_pre.svg pre.png
render train.svg train.png

# A cut-out layer must lie wholly inside its box, or the cut would clip it.
inside_box() { # layer png, box as "x0,y0 x1,y1", name
    spill=$("$im" "$work/$1" -alpha extract -fill black -draw "rectangle $2" -format '%[fx:maxima.r]' info:)
    if [ "$spill" != "0" ]; then
        echo "render.sh: the $3 reaches outside its box ($2)" >&2
        exit 1
    fi
}
inside_box post-rocket.png "2040,80 2229,344" rocket
inside_box post-mic.png "540,600 819,879" microphone

jpeg_out post.png "" "$out/page_post.jpg"
jpeg_out post-no-rocket.png 190x265+2040+80 "$out/rocket_gone.jpg"
png_out post-rocket.png 190x265+2040+80 "$out/rocket.png"
png_out post-mic.png 280x280+540+600 "$out/mic_overlay.png"
jpeg_out pre.png "" "$out/page_pre.jpg"
png_out train.png "" "$out/train.png"

mkdir -p "$here/sheets"
python3 "$here/sheets.py" "$work"
"$im" "$work/train.png" -background '#c77a3c' -flatten "$work/train-on-table.png"
render sheet_post.svg sheet_post.png
render sheet_pre.svg sheet_pre.png
render sheet_train.svg sheet_train.png
png_out sheet_post.png "" "$here/sheets/page_post.png"
png_out sheet_pre.png "" "$here/sheets/page_pre.png"
png_out sheet_train.png "" "$here/sheets/train.png"

# keep the full-size renders for a look when asked
if [ -n "$STAGE_KEEP" ]; then
    cp "$work"/*.png "$STAGE_KEEP/"
fi
