#!/bin/sh
# The app as a person uses it: starts the real standalone program on a virtual X display,
# clicks each page tab with real pointer events, looks at the window after every click,
# drags the window larger, saves a preset under a name typed into the save dialog and closes
# the window with its close button.
#   window-test.sh <TROXA program> <folder for the screenshots>
# Needs xvfb-run, xauth, xdotool and ImageMagick; openbox for the save dialog under a window
# manager (tools/install-deps.sh).
set -eu

app=$1
shots=$2

if [ -z "${TROXA_WINDOW_TEST_DISPLAY:-}" ]; then
    TROXA_WINDOW_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" sh "$0" "$@"
fi

# The real ImageMagick (another convert may come first on the path).
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert

rm -rf "$shots"
mkdir -p "$shots"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# The editor's design canvas and the tabs on it (centre of each tab, then its caption box).
designWidth=1350
designHeight=800
tabNames="PRE_FX AMP CAB POST_FX"
tabCentreY="156 280 402 534"
captionTop="208 322 452 586"

HOME="$home" "$app" >"$shots/app.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^TROXA$' | head -n 1) || fail "no TROXA window"
[ -n "$window" ] || fail "no TROXA window"

# The window's frame: JUCE's own border (4 pixels each side), its title bar and, while the
# input is muted, the notice bar; the editor fills the rest, flush with the bottom border.
frame=4
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    editorWidth=$((WIDTH - 2 * frame))
    editorHeight=$(( (editorWidth * designHeight + designWidth / 2) / designWidth ))
    editorX=$frame
    editorY=$((HEIGHT - frame - editorHeight))
}

# Editor design units to window pixels at the current size.
toWindowX() { echo $((editorX + ($1 * editorWidth + designWidth / 2) / designWidth)); }
toWindowY() { echo $((editorY + ($1 * editorWidth + designWidth / 2) / designWidth)); }

shoot() {
    import -window "$window" "$shots/$1.png"
}

# Pixels of the gold caption colour in the caption box under tab $1 (0..3).
goldInCaption() {
    top=$(echo "$captionTop" | cut -d' ' -f $(($1 + 1)))
    x=$(toWindowX 14)
    y=$(toWindowY "$top")
    w=$(( $(toWindowX 136) - x ))
    h=$(( $(toWindowY $((top + 22))) - y ))
    "$convert" "$2" -crop "${w}x${h}+${x}+${y}" +repage -fx "(r>0.8 && g>0.6 && g<0.95 && b<0.45) ? 1 : 0" \
        -format "%[fx:round(mean*w*h)]" info:
}

# The one lit tab of a screenshot: the caption in gold; -1 unless exactly one is.
litTab() {
    lit=-1
    count=0
    for i in 0 1 2 3; do
        if [ "$(goldInCaption "$i" "$1")" -gt 20 ]; then
            lit=$i
            count=$((count + 1))
        fi
    done
    [ "$count" -eq 1 ] && echo "$lit" || echo -1
}

# Differing pixels between two screenshots over the page area (right of the rail, above the bottom bar).
pageDifference() {
    x=$(toWindowX 180)
    y=$(toWindowY 60)
    w=$(( $(toWindowX 1330) - x ))
    h=$(( $(toWindowY 680) - y ))
    "$convert" "$1" -crop "${w}x${h}+${x}+${y}" +repage "$shots/a.png"
    "$convert" "$2" -crop "${w}x${h}+${x}+${y}" +repage "$shots/b.png"
    difference=$(compare -metric AE -fuzz 8% "$shots/a.png" "$shots/b.png" null: 2>&1 || true)
    rm -f "$shots/a.png" "$shots/b.png"
    echo "${difference%%.*}"
}

# Screenshots until the wanted tab is lit (the window paints at its own pace), at most 10 s.
shootUntilLit() {
    tries=0
    while :; do
        shoot "$1"
        [ "$(litTab "$shots/$1.png")" -eq "$2" ] && return 0
        tries=$((tries + 1))
        [ "$tries" -lt 40 ] || return 1
        sleep 0.25
    done
}

geometry
[ "$editorWidth" -eq "$designWidth" ] || fail "opened $editorWidth pixels wide, not $designWidth"
chrome=$((HEIGHT - 2 * frame - designHeight))
[ "$chrome" -ge 20 ] && [ "$chrome" -le 70 ] || fail "opened ${WIDTH}x${HEIGHT}: the editor is not $designWidth x $designHeight"
echo "window ${WIDTH}x${HEIGHT}, editor at $editorX,$editorY"

shootUntilLit 0_open 1 || fail "the window did not open on the AMP page"

previous="$shots/0_open.png"
step=1
# AMP last, so that every click changes the page.
for tab in 0 2 3 1; do
    name=$(echo "$tabNames" | cut -d' ' -f $((tab + 1)))
    centreY=$(echo "$tabCentreY" | cut -d' ' -f $((tab + 1)))
    xdotool mousemove --window "$window" "$(toWindowX 75)" "$(toWindowY "$centreY")" click 1
    shootUntilLit "${step}_$name" "$tab" || fail "after a click on $name the lit tab is $(litTab "$shots/${step}_$name.png")"
    changed=$(pageDifference "$previous" "$shots/${step}_$name.png")
    [ "$changed" -gt 5000 ] || fail "the page area did not change after a click on $name ($changed pixels)"
    echo "$name: lit, $changed page pixels changed"
    previous="$shots/${step}_$name.png"
    step=$((step + 1))
done

# Drag the editor's corner: the window grows at the editor's aspect ratio.
cornerX=$((editorX + editorWidth - 4))
cornerY=$((editorY + editorHeight - 4))
xdotool mousemove --window "$window" "$cornerX" "$cornerY" mousedown 1
for d in 40 80 120 160 200 240 280 320; do
    xdotool mousemove --window "$window" $((cornerX + d)) $((cornerY + d / 4))
    sleep 0.05
done
xdotool mouseup 1
# The window follows the drag at its own pace: wait until its size has settled.
openWidth=$WIDTH
lastWidth=0
tries=0
while :; do
    sleep 0.25
    geometry
    [ "$WIDTH" -ne "$openWidth" ] && [ "$WIDTH" -eq "$lastWidth" ] && break
    lastWidth=$WIDTH
    tries=$((tries + 1))
    [ "$tries" -lt 40 ] || break
done
contentHeight=$((HEIGHT - 2 * frame - chrome))
echo "resized to ${WIDTH}x${HEIGHT}: editor ${editorWidth}x${contentHeight}"
[ "$editorWidth" -gt "$designWidth" ] || fail "the window did not grow"
# 1.6875 = 1350 / 800, within a pixel of rounding.
ratioError=$(( (editorWidth * 10000 / contentHeight) - 16875 ))
[ "$ratioError" -ge -25 ] && [ "$ratioError" -le 25 ] || fail "aspect $editorWidth / $contentHeight is not 1.6875"
shoot 9_resized
[ "$(litTab "$shots/9_resized.png")" -eq 1 ] || fail "after resizing the AMP tab is not lit"

# ---- Save dialog: a typed name, with and without a window manager --------------------------
# A click on ">" loads the next preset, a click on SAVE opens the dialog, the name is typed
# with real key presses and Return saves it: the preset file must carry the typed name (not the
# pre-filled one) and the values of the preset that was loaded. Expects the preset bar still
# at "Default" the first time, so that ">" loads "Dungeon Synth"; after that save the next ">"
# wraps to "Wemo Frask".
presetFolder="$home/Documents/TAVIX2/TROXA Presets"

# Design points of the preset bar (at 550, 8, 400 x 40): the ">" arrow and the SAVE badge.
clickPresetBar() {
    geometry
    xdotool mousemove --window "$window" "$(toWindowX "$1")" "$(toWindowY 28)" click 1
}

# $1 screenshot name, $2 the name to type, $3 the preset the pre-filled name would have saved,
# $4.. patterns the saved file must hold.
saveTypedName() {
    shot=$1
    typed=$2
    prefilled=$3
    shift 3
    clickPresetBar 882
    sleep 0.5
    clickPresetBar 928
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^SAVE PRESET$' | head -n 1) \
        || fail "no save dialog after a click on SAVE"
    [ -n "$dialog" ] || fail "no save dialog after a click on SAVE"
    xdotool type --delay 40 "$typed"
    sleep 0.3
    import -window root "$shots/$shot.png"
    xdotool key Return
    saved="$presetFolder/$typed.troxapreset"
    tries=0
    while [ ! -f "$saved" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 40 ] \
            || fail "typing \"$typed\" and Return saved no such preset: $(ls "$presetFolder" 2>/dev/null | tr '\n' ' ')"
        sleep 0.25
    done
    [ ! -e "$presetFolder/$prefilled.troxapreset" ] || fail "the pre-filled name \"$prefilled\" was saved as well"
    for pattern in "$@"; do
        grep -q "$pattern" "$saved" || fail "\"$typed\" does not hold $pattern"
    done
    tries=0
    while xdotool search --onlyvisible --name '^SAVE PRESET$' >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 40 ] || fail "the save dialog stayed open after Return"
        sleep 0.25
    done
    echo "save dialog: \"$typed\" saved with the loaded preset's values"
}

saveTypedName 10_typed_name "Typed By Keys 7" "Dungeon Synth" \
    'id="instrument" value="2.0"' 'id="kids" value="3.5"'

if command -v openbox >/dev/null 2>&1; then
    openbox >"$shots/openbox.log" 2>&1 &
    windowManager=$!
    sleep 1
    saveTypedName 11_typed_name_window_manager "Typed Under A Window Manager" "Wemo Frask" \
        'id="instrument" value="3.0"' 'id="cab" value="4.0"'
    kill "$windowManager"
    wait "$windowManager" 2>/dev/null || true
    sleep 0.5
else
    echo "save dialog under a window manager: skipped, openbox is not installed"
fi

# The close button at the right end of the title bar.
xdotool mousemove --window "$window" $((WIDTH - frame - 12)) $((frame + 9)) click 1
waited=0
while kill -0 "$pid" 2>/dev/null; do
    waited=$((waited + 1))
    [ "$waited" -lt 100 ] || fail "the program did not end after its window was closed"
    sleep 0.1
done
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closed cleanly; screenshots in $shots"
