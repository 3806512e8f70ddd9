#!/bin/sh
# The app as a person uses it: starts the real standalone program on a virtual X display,
# clicks each page tab with real pointer events and looks at the window after every click;
# then drags the GAIN knob, presses the nose and pokes an eye on the AMP page, strikes a
# soundboard picture and launches the rocket on the POST page, picks the goat on the CAB page,
# opens and closes the help; drags the window larger, saves a preset under a name typed into
# the save dialog (without and with a window manager) and closes the window with its close
# button. What the person changed must come back in the settings the program saves when it closes.
#   window-test.sh <TROXA program> <folder for the screenshots> <troxa_endtoend program>
# Needs xvfb-run, xauth, xdotool, xwd (x11-apps) and ImageMagick; openbox for the save dialog
# under a window manager (tools/install-deps.sh).
set -eu

app=$1
shots=$2
stateReader=$3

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
    keepSnaps || true
    exit 1
}

# The editor's design canvas and the tabs on it (centre of each tab, then its caption box).
designWidth=1350
designHeight=800
tabNames="PRE_FX AMP CAB POST_FX"
tabCentreY="156 280 402 534"
captionTop="208 322 452 586"

# Colours of the design, as a person sees them drawn.
red="#e8322b"
cream="#fff3dc"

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

# A screenshot taken at once, for effects that last a fraction of a second: the X server's own
# dump of the window; kept as a PNG later (writing one takes a good part of a second).
snap() {
    xwd -id "$window" -silent >"$shots/$1.xwd"
}

# A dump as a PNG file for people to look at, written quickly rather than small.
keep() {
    "$convert" "xwd:$shots/$1.xwd" -quality 10 "$shots/$1.png" && rm -f "$shots/$1.xwd"
}

shoot() {
    snap "$1"
    keep "$1"
}

# The snapped screenshots as PNG files.
keepSnaps() {
    for dump in "$shots"/*.xwd; do
        [ -e "$dump" ] || continue
        name=${dump##*/}
        keep "${name%.xwd}"
    done
}

# The part of a screenshot under a rectangle of the editor in design units (x y width height),
# as an ImageMagick crop.
cropOf() {
    x=$(toWindowX "$1")
    y=$(toWindowY "$2")
    echo "$(( $(toWindowX $(($1 + $3))) - x ))x$(( $(toWindowY $(($2 + $4))) - y ))+${x}+${y}"
}

# A screenshot's file for ImageMagick: a snap is an X window dump.
imageFile() {
    if [ -e "$shots/$1.xwd" ]; then echo "xwd:$shots/$1.xwd"; else echo "$shots/$1.png"; fi
}

# Pixels that differ between two screenshots (by name) within a rectangle in design units.
changedPixels() {
    crop=$(cropOf "$3" "$4" "$5" "$6")
    "$convert" "$(imageFile "$1")" -crop "$crop" +repage "$shots/a.png"
    "$convert" "$(imageFile "$2")" -crop "$crop" +repage "$shots/b.png"
    difference=$(compare -metric AE -fuzz 8% "$shots/a.png" "$shots/b.png" null: 2>&1 || true)
    rm -f "$shots/a.png" "$shots/b.png"
    echo "${difference%%.*}"
}

# Pixels of a colour (within a small tolerance) in a screenshot within a rectangle in design units.
pixelsOf() {
    "$convert" "$(imageFile "$1")" -crop "$(cropOf "$3" "$4" "$5" "$6")" +repage -fuzz 8% \
        -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}

# Pixels that a person calls red (the word "AU!" fading over the cream face stays red).
reddishPixels() {
    "$convert" "$(imageFile "$1")" -crop "$(cropOf "$2" "$3" "$4" "$5")" +repage \
        -fx "(r>0.7 && g<0.45 && b<0.4) ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:
}

# The mean brightness of a screenshot within a rectangle in design units, in thousandths.
brightness() {
    "$convert" "$(imageFile "$1")" -crop "$(cropOf "$2" "$3" "$4" "$5")" +repage -colorspace Gray \
        -format "%[fx:round(mean*1000)]" info:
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

# Screenshots until the wanted tab is lit (the window paints at its own pace, and after a drag
# of its corner may still be growing), at most 40 tries.
shootUntilLit() {
    tries=0
    while :; do
        geometry
        shoot "$1"
        [ "$(litTab "$shots/$1.png")" -eq "$2" ] && return 0
        tries=$((tries + 1))
        [ "$tries" -lt 40 ] || return 1
        sleep 0.25
    done
}

# The pointer to a point of the editor in design units, with xdotool's further commands.
pointAt() {
    x=$1
    y=$2
    shift 2
    xdotool mousemove --window "$window" "$(toWindowX "$x")" "$(toWindowY "$y")" "$@"
}

# Out of the way: the rail's curtain below the tabs, where nothing reacts to the pointer.
pointAway() {
    pointAt 75 680
}

# Snaps until a check ($2 and its arguments, given the snap's name) holds, at most 10 s; the
# window paints at its own pace and the program may be slow to answer on a busy machine.
snapUntil() {
    name=$1
    shift
    tries=0
    while :; do
        snap "$name"
        "$@" "$name" && return 0
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || return 1
        sleep 0.1
    done
}

# Clicks a tab and waits for its page.
showPage() {
    pointAt 75 "$(echo "$tabCentreY" | cut -d' ' -f $(($1 + 1)))" click 1
    shootUntilLit "$2" "$1" || fail "after a click on tab $1 the lit tab is $(litTab "$shots/$2.png")"
    pointAway
}

#==============================================================================
# The AMP page: the GAIN knob dragged up by 78 pixels, 3 of its 10 (it turns through its range
# over 260 pixels). While it is held its value bubble shows above it; let go and moved away
# from, the bubble goes and the knob stays turned.
gainKnob="409 522 70 70"
gainBubble="394 486 100 28"
bubbleShows() { [ "$(changedPixels amp_rest "$1" $gainBubble)" -gt 400 ]; }
bubbleGone() { [ "$(changedPixels amp_rest "$1" $gainBubble)" -lt 40 ]; }

dragGainKnob() {
    pointAway
    sleep 0.3
    snap amp_rest
    pointAt 444 557 mousedown 1
    for d in 13 26 39 52 65 78; do
        pointAt 444 $((557 - d))
        sleep 0.03
    done
    snapUntil knob_held bubbleShows || { xdotool mouseup 1; fail "no value bubble over the GAIN knob while it is dragged"; }
    xdotool mouseup 1
    pointAway
    snapUntil knob_turned bubbleGone || fail "the GAIN knob's bubble stays after the pointer left it"
    turned=$(changedPixels amp_rest knob_turned $gainKnob)
    [ "$turned" -gt 500 ] || fail "the GAIN knob did not turn ($turned pixels changed)"
    echo "GAIN knob: dragged, its bubble showed while held, $turned knob pixels turned"
}

# The nose darkens while it is pressed (it honks); a poked eye closes and "AU!" rises over it.
nose="720 380 60 40"
leftEyeX=638
leftEyeY=321
noseDarkened() { [ $(( $(brightness "$1" $nose) * 100 )) -lt $((noseLight * 92)) ]; }

pressNoseAndPokeEye() {
    pointAway
    sleep 0.3
    snap amp_quiet
    noseLight=$(brightness amp_quiet $nose)
    pointAt 751 374 mousedown 1
    snapUntil nose_pressed noseDarkened || { xdotool mouseup 1; fail "the nose did not darken while pressed"; }
    xdotool mouseup 1
    echo "nose: $noseLight thousandths bright, $(brightness nose_pressed $nose) while pressed"

    # The closed eye shows for 0.38 s and the word for 0.45 s, in the window's own time: each
    # poke is snapped at once, and poked again if the snap came too late. The word rises as it
    # fades, so it is looked for along its whole way up: a snap delayed by a busy machine still
    # finds it.
    redBefore=$(reddishPixels amp_quiet $((leftEyeX - 50)) 180 100 120)
    for poke in 1 2 3; do
        pointAt $leftEyeX $leftEyeY click 1
        snap eye_poked
        au=$(reddishPixels eye_poked $((leftEyeX - 50)) 180 100 120)
        closed=$(changedPixels amp_quiet eye_poked $((leftEyeX - 25)) $((leftEyeY - 25)) 50 50)
        [ "$au" -gt $((redBefore + 40)) ] && [ "$closed" -gt 600 ] && break
        [ "$poke" -lt 3 ] || fail "a poked eye showed no AU! ($au red pixels, $redBefore before) or did not close ($closed pixels)"
        sleep 1
    done
    pointAway
    echo "eye: poked, closed ($closed pixels) under AU! ($au red pixels)"
}

#==============================================================================
# The POST page: the dog struck (it sinks in and flashes while held; it plays its sample), then
# the rocket launched: it hops off its pad in a green cloud and lands on it again.
dog="1100 190 117 117"
rocket="1168 38 100 138"
dogStruck() { [ "$(changedPixels dog_hovered "$1" $dog)" -gt 800 ]; }
rocketFlies() { [ "$(changedPixels rocket_hovered "$1" $rocket)" -gt 3000 ]; }
rocketLanded() { [ "$(changedPixels rocket_hovered "$1" $rocket)" -lt 60 ]; }

strikePadAndLaunchRocket() {
    pointAt 1158 247
    sleep 0.4
    snap dog_hovered
    xdotool mousedown 1
    snapUntil dog_held dogStruck || { xdotool mouseup 1; fail "the struck dog did not sink in"; }
    xdotool mouseup 1
    echo "dog: struck, $(changedPixels dog_hovered dog_held $dog) pixels changed while held"

    # Hovered, the idle rocket wears a ring; so it does again once it has landed.
    pointAt 1220 107
    sleep 0.4
    snap rocket_hovered
    xdotool click 1
    snapUntil rocket_flying rocketFlies || fail "the rocket did not lift off"
    flying=$(changedPixels rocket_hovered rocket_flying $rocket)
    snapUntil rocket_landed rocketLanded || fail "the rocket did not land"
    pointAway
    echo "rocket: launched ($flying pixels changed in flight) and landed"
}

#==============================================================================
# The CAB page: the goat card picked; the ON STAGE! badge leaves the 2x12 cabinet's card for
# the goat's (each badge area lies over its card's top right corner).
firstCardBadge="430 140 140 60"
goatCardBadge="430 402 140 60"
badgeOnGoat() {
    [ "$(pixelsOf "$1" "$red" $goatCardBadge)" -gt $((goatRedBefore + 1500)) ] &&
        [ "$(pixelsOf "$1" "$red" $firstCardBadge)" -lt $((firstRedBefore - 1500)) ]
}

pickGoatCabinet() {
    snap cab_before
    goatRedBefore=$(pixelsOf cab_before "$red" $goatCardBadge)
    firstRedBefore=$(pixelsOf cab_before "$red" $firstCardBadge)
    pointAt 381 534 click 1
    pointAway
    snapUntil goat_picked badgeOnGoat || fail "the ON STAGE! badge did not move to the goat"
    echo "goat: picked, its card wears the badge"
}

#==============================================================================
# The help on the PRE page: the window dims and the cream panel opens over it; its close box
# closes it, and the page shows as it did.
panelBlank="250 460 300 60"
outsidePanel="1200 700 100 40"
helpOpen() {
    [ "$(pixelsOf "$1" "$cream" $panelBlank)" -gt 17000 ] &&
        [ $(( $(brightness "$1" $outsidePanel) * 100 )) -lt $((outsideLight * 60)) ]
}
helpClosed() { [ "$(pageDifference "$(imageFile pre_before)" "$(imageFile "$1")")" -lt 200 ]; }

openAndCloseHelp() {
    snap pre_before
    outsideLight=$(brightness pre_before $outsidePanel)
    pointAt 1318 30 click 1
    snapUntil help_open helpOpen || fail "the help did not open over a dimmed window"
    # The close box at the panel's top right: the panel is 980 x 560, centred, its middle at 48 % of the height.
    pointAt $((designWidth / 2 - 490 + 954)) $((designHeight * 48 / 100 - 280 + 26)) click 1
    pointAway
    snapUntil help_closed helpClosed || fail "the help did not close"
    echo "help: opened over a dimmed window and closed"
}

#==============================================================================
# The save dialog: a click on SAVE opens it, the name is typed with real key presses and
# Return saves it. The preset file must carry the typed name, not the pre-filled one (the
# current preset's), and the settings the person made above (GAIN 8, the goat). Once without a
# window manager and once under one, where the dialog is a managed window of its own.
presetFolder="$home/Documents/TAVIX2/TROXA Presets"

# The SAVE badge of the preset bar (at 550, 8, 400 x 40), in design units.
clickSave() {
    geometry
    xdotool mousemove --window "$window" "$(toWindowX 928)" "$(toWindowY 28)" click 1
}

# $1 screenshot name, $2 the name to type, $3 the pre-filled name, which must not be saved as
# well (empty: it names a file saved before).
saveTypedName() {
    shot=$1
    typed=$2
    prefilled=$3
    clickSave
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
    [ -z "$prefilled" ] || [ ! -e "$presetFolder/$prefilled.troxapreset" ] \
        || fail "the pre-filled name \"$prefilled\" was saved as well"
    grep -q 'id="gain" value="\(7\.[89]\|8\.[01]\|8\.0\)' "$saved" || fail "\"$typed\" does not hold GAIN 8"
    grep -q 'id="cab" value="3\.0"' "$saved" || fail "\"$typed\" does not hold the goat"
    tries=0
    while xdotool search --onlyvisible --name '^SAVE PRESET$' >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 40 ] || fail "the save dialog stayed open after Return"
        sleep 0.25
    done
    echo "save dialog: \"$typed\" saved with GAIN 8 and the goat"
}

saveTypedNames() {
    saveTypedName 10_typed_name "Typed By Keys 7" "Default"
    if command -v openbox >/dev/null 2>&1; then
        openbox >"$shots/openbox.log" 2>&1 &
        windowManager=$!
        sleep 1
        saveTypedName 11_typed_name_window_manager "Typed Under A Window Manager" ""
        kill "$windowManager"
        wait "$windowManager" 2>/dev/null || true
        sleep 0.5
    else
        echo "save dialog under a window manager: skipped, openbox is not installed"
    fi
}

#==============================================================================
# What the person changed, in the plug-in state the program saved on closing.
checkSavedState() {
    HOME="$home" "$stateReader" state "$home/.config/TROXA.settings" >"$shots/saved-state.txt" ||
        fail "no settings saved"
    gain=$(sed -n 's/^gain=//p' "$shots/saved-state.txt")
    cab=$(sed -n 's/^cab=//p' "$shots/saved-state.txt")
    # From 5, 78 of the 260 pixels of the knob's range: 8.
    awk -v g="${gain:-0}" 'BEGIN { exit !(g > 7.8 && g < 8.2) }' || fail "the saved GAIN is '$gain', not 8"
    [ "$cab" = 3 ] || fail "the saved cabinet is '$cab', not the goat (3)"
    echo "saved: GAIN $gain, cabinet $cab (the goat)"
}

#==============================================================================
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

dragGainKnob
pressNoseAndPokeEye
showPage 3 5_POST_FX
strikePadAndLaunchRocket
showPage 2 6_CAB
pickGoatCabinet
showPage 0 7_PRE_FX
openAndCloseHelp
showPage 1 8_AMP

# Drag the editor's corner: the window grows at the editor's aspect ratio.
cornerX=$((editorX + editorWidth - 4))
cornerY=$((editorY + editorHeight - 4))
xdotool mousemove --window "$window" "$cornerX" "$cornerY" mousedown 1
for d in 40 80 120 160 200 240 280 320; do
    xdotool mousemove --window "$window" $((cornerX + d)) $((cornerY + d / 4))
    sleep 0.05
done
xdotool mouseup 1
# The window follows the drag at its own pace (slowly on a busy machine): wait until its size
# has stayed the same for a second.
openWidth=$WIDTH
lastWidth=0
steady=0
tries=0
while :; do
    sleep 0.25
    geometry
    if [ "$WIDTH" -ne "$openWidth" ] && [ "$WIDTH" -eq "$lastWidth" ]; then
        steady=$((steady + 1))
        [ "$steady" -lt 4 ] || break
    else
        steady=0
    fi
    lastWidth=$WIDTH
    tries=$((tries + 1))
    [ "$tries" -lt 80 ] || break
done
contentHeight=$((HEIGHT - 2 * frame - chrome))
echo "resized to ${WIDTH}x${HEIGHT}: editor ${editorWidth}x${contentHeight}"
[ "$editorWidth" -gt "$designWidth" ] || fail "the window did not grow"
# 1.6875 = 1350 / 800, within a pixel of rounding.
ratioError=$(( (editorWidth * 10000 / contentHeight) - 16875 ))
[ "$ratioError" -ge -25 ] && [ "$ratioError" -le 25 ] || fail "aspect $editorWidth / $contentHeight is not 1.6875"
# The content is laid out anew at its own pace too.
shootUntilLit 9_resized 1 || fail "after resizing the AMP tab is not lit"

saveTypedNames

# The close button at the right end of the title bar, where the window is now; clicked again
# should the program still run after 5 s.
clicks=0
while kill -0 "$pid" 2>/dev/null; do
    [ "$clicks" -lt 3 ] || fail "the program did not end after its window was closed"
    geometry
    xdotool mousemove --window "$window" $((WIDTH - frame - 12)) $((frame + 9)) click 1 2>/dev/null || true
    clicks=$((clicks + 1))
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 50 ]; do
        waited=$((waited + 1))
        sleep 0.1
    done
done
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closed cleanly"
checkSavedState
keepSnaps
echo "screenshots in $shots"
