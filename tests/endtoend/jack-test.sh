#!/bin/sh
# A guitar through the real app, as a guitarist on Linux uses it: a private JACK server (dummy
# back end, 48 kHz, 128 frames) and the standalone program on a virtual X display with the
# shell's settings picking JACK. A guitar take is played into the app's input and its output
# recorded; the recording must sound as the take asks, the server must see no dropout caused by
# the app and the load must stay far below real time. Then a click on the COMP lamp, the window
# closed with its close button, a clean exit and the plug-in state in the settings file; a
# second start from the settings the app wrote plays again and keeps the compressor on.
#   jack-test.sh <TROXA program> <troxa_endtoend program> <folder for logs and recordings>
# Needs jackd2, xvfb-run, xauth and xdotool (tools/install-deps.sh).
set -eu

app=$1
helper=$2
work=$3

[ -x "$app" ] || { echo "FAIL: no program $app" >&2; exit 1; }
[ -x "$helper" ] || { echo "FAIL: no program $helper" >&2; exit 1; }
for tool in jackd jack_wait jack_lsp xvfb-run xauth xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done

# The whole test is bounded: past the limit the display, the server and the app (which share
# this script's process group) are told to stop, and the clean-up below runs; each helper run
# has a time limit of its own.
overallLimit=150
if [ -z "${TROXA_JACK_TEST_DISPLAY:-}" ]; then
    TROXA_JACK_TEST_DISPLAY=1 exec timeout -k 10 "$overallLimit" xvfb-run -a -s "-screen 0 1920x1200x24" sh "$0" "$@"
fi

# Limits of each step: the take lasts 22 s; everything else is a matter of seconds.
takeSeconds=22
secondTakeSeconds=5
startLimit=30
exitLimit=20
# The server's mean DSP load (share of each period spent processing) while the take plays, in
# percent: the app must run at least four times faster than real time.
meanLoadLimit=25

rm -rf "$work"
mkdir -p "$work"
home=$(mktemp -d)
serverPid=
appPid=

stopProcess() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    waited=0
    while kill -0 "$1" 2>/dev/null && [ "$waited" -lt 50 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -9 "$1" 2>/dev/null || true
}

cleanUp() {
    stopProcess "$appPid"
    stopProcess "$serverPid"
    rm -rf "$home"
}
trap cleanUp EXIT
trap 'echo "FAIL: stopped from outside (over $overallLimit s?)" >&2; exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# A server of our own, under a name no one else uses; clients never start one by themselves.
export JACK_DEFAULT_SERVER="troxa-endtoend-$$"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
# Real-time threads where the system grants them (as root): on a busy machine ordinary threads
# miss 2.7 ms periods whatever the app does.
realtime=--no-realtime
chrt -f 10 true 2>/dev/null && realtime=--realtime
# The server's lines carry the time they came on the monotonic clock, so that a dropout can be
# placed in time: while the take played, or as a client came or went.
mkfifo "$work/jackd.pipe"
python3 -u -c '
import sys, time
for line in sys.stdin:
    sys.stdout.write("%.3f %s" % (time.monotonic(), line))
' <"$work/jackd.pipe" >"$work/jackd.log" &
jackd "$realtime" --name "$JACK_DEFAULT_SERVER" -d dummy --rate 48000 --period 128 >"$work/jackd.pipe" 2>&1 &
serverPid=$!
timeout 10 jack_wait --wait >/dev/null 2>&1 || fail "the JACK server did not start"

timeout 60 "$helper" take "$work/take.wav" || fail "could not make the guitar take"
HOME="$home" "$helper" settings >/dev/null || fail "could not write the shell's settings"
settings="$home/.config/TROXA.settings"

# Starts the app and waits for its window and for its JACK ports.
startApp() {
    HOME="$home" "$app" >"$work/app-$1.log" 2>&1 &
    appPid=$!
    window=$(timeout "$startLimit" xdotool search --sync --onlyvisible --name '^TROXA$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] || fail "no TROXA window ($1 start)"
    waited=0
    until jack_lsp 2>/dev/null | grep -qx "TROXA:out_2"; do
        kill -0 "$appPid" 2>/dev/null || fail "the app ended while starting ($1 start)"
        waited=$((waited + 1))
        [ "$waited" -lt $((startLimit * 10)) ] || fail "the app did not open the JACK device ($1 start)"
        sleep 0.1
    done
}

# Plays the first $2 seconds of the take into both of the app's inputs and records both outputs;
# keeps the server's log lines written meanwhile.
# The time the virtual machine's host held back this machine's processors ("steal" in
# /proc/stat), in ticks of the system clock; 0 where the kernel does not report it.
stolenTicks() {
    awk '/^cpu / { print ($9 == "" ? 0 : $9) }' /proc/stat
}

playTake() {
    stolenFrom=$(stolenTicks)
    timeout $(($2 + 20)) "$helper" session "$work/take.wav" "$work/$1.wav" "$2" TROXA:in_1 TROXA:in_2 -- TROXA:out_1 TROXA:out_2 \
        >"$work/$1-session.txt" 2>&1 || fail "the take could not be played through the app: $(cat "$work/$1-session.txt")"
    # The server's lines from the take's first period to its last: a client joining or leaving
    # the graph (the take's own, at its ends) may cost the server a cycle, which is no one's
    # processing.
    played=$(sed -n 's/^played on the monotonic clock: //p' "$work/$1-session.txt")
    [ -n "$played" ] || fail "the session did not say when it played"
    awk -v from="${played% *}" -v until="${played#* }" '$1 + 0 >= from + 0 && $1 + 0 <= until + 0' \
        "$work/jackd.log" >"$work/$1-server.txt"
    # Periods in which the host held back one of the processors, rounded up.
    stolenMs=$(( ($(stolenTicks) - stolenFrom) * 1000 / $(getconf CLK_TCK) ))
    stolenPeriods=$(( (stolenMs * 48000 + 128 * 1000 - 1) / (128 * 1000) ))
    cat "$work/$1-session.txt"
    echo "time taken from this machine by its host while playing: $stolenMs ms"
}

# The window's frame (JUCE's border and title bar); the editor fills the rest at 1350 x 800.
frame=4
designWidth=1350
editorGeometry() {
    geometry=$(xdotool getwindowgeometry --shell "$window") || fail "the window is gone"
    eval "$geometry"
    editorWidth=$((WIDTH - 2 * frame))
    editorHeight=$(( (editorWidth * 800 + designWidth / 2) / designWidth ))
    editorY=$((HEIGHT - frame - editorHeight))
}

# A click at a point of the editor given in its design units.
clickEditor() {
    editorGeometry
    xdotool mousemove --window "$window" $((frame + ($1 * editorWidth + designWidth / 2) / designWidth)) \
        $((editorY + ($2 * editorWidth + designWidth / 2) / designWidth)) click 1 || fail "could not click the window"
}

# Closes the window with the close button at the right end of its title bar and waits for the end.
closeApp() {
    editorGeometry
    xdotool mousemove --window "$window" $((WIDTH - frame - 12)) $((frame + 9)) click 1 || fail "could not click the close button"
    waited=0
    while kill -0 "$appPid" 2>/dev/null; do
        waited=$((waited + 1))
        [ "$waited" -lt $((exitLimit * 10)) ] || fail "the app did not end after its window was closed ($1 start)"
        sleep 0.1
    done
    status=0
    wait "$appPid" || status=$?
    appPid=
    [ "$status" -eq 0 ] || fail "the app ended with status $status ($1 start)"
}

expectState() {
    grep -qx "$1" "$work/state-$2.txt" || fail "after the $2 start the settings file lacks $1: $(tr '\n' ' ' <"$work/state-$2.txt")"
}

# --- First start: the settings written as the shell's dialog leaves them.
startApp first
echo "first start: window $window, JACK ports open"
playTake first "$takeSeconds"

# Dropouts while the take played. The server names every client that had not finished its
# cycle when the period ended: "state = Running" (or "finished after current callback") means the
# app was still processing; "state = Triggered" means its thread had not been woken yet, the
# system's doing. A machine that stalls (a busy virtual machine's host does) also wakes the
# server late ("JackTimedDriver::Process XRun"), leaves the take's own client, which only copies
# samples, unfinished, or takes a processor away for whole periods (its steal time). A
# real-time thread whose processor was taken away mid-period looks exactly like a slow one, so
# one dropout in the whole take is not held against the app when nothing else shows: an app
# that is slow or waits for a lock drops out again and again (its slowest blocks take a fifth
# of a period, see the benchmarks). Beyond that the app may not drop out more often than the
# machine stalls.
appXruns=$(grep -c -E "XRun: client (= TROXA was not finished, state = Running|TROXA finished after)" "$work/first-server.txt" || true)
wokenLate=$(grep -c "XRun: client = TROXA was not finished, state = Triggered" "$work/first-server.txt" || true)
stalls=$(grep -c -E "JackTimedDriver::Process XRun|XRun: client (= )?troxa_take " "$work/first-server.txt" || true)
echo "dropouts while playing: $appXruns caused by the app, $wokenLate with its thread not yet woken; the machine stalled $stalls times and lost $stolenPeriods periods to its host"
grep -E "XRun: client (= )?TROXA" "$work/first-server.txt" | head -n 5 || true
isolatedXruns=1
[ "$appXruns" -le $((stalls + stolenPeriods + isolatedXruns)) ] ||
    fail "the server reports $appXruns dropouts caused by the app (the machine stalled $stalls times and lost $stolenPeriods periods)"

meanLoad=$(sed -n 's/^DSP load: mean \([0-9]*\)\..*$/\1/p' "$work/first-session.txt")
[ -n "$meanLoad" ] || fail "no load figures"
[ "$meanLoad" -lt "$meanLoadLimit" ] || fail "the mean DSP load is $meanLoad %, not below $meanLoadLimit %"

timeout 30 "$helper" check "$work/first.wav" "$takeSeconds" || fail "the output does not sound as the take asks"

# The COMP lamp in the bottom bar (the bar at 150, 690; the lamp's centre at 330, 46 in it)
# switches the compressor on; a setting a user changes and expects back next time.
clickEditor 480 736
sleep 0.5
closeApp first
echo "first start: closed cleanly"

HOME="$home" "$helper" state "$settings" >"$work/state-first.txt" || fail "no settings file after the first start"
grep -E "^(deviceType|shouldMuteInput|filterState|stateTag|compOn)=" "$work/state-first.txt" || true
for fact in deviceType=JACK shouldMuteInput=0 filterState=present stateTag=TROXA compOn=1; do
    expectState "$fact" first
done

# --- Second start: from the settings file as the app left it.
startApp second
echo "second start: window $window, JACK ports open"
playTake second "$secondTakeSeconds"
timeout 30 "$helper" check "$work/second.wav" "$secondTakeSeconds" || fail "the second start does not play"
closeApp second
echo "second start: closed cleanly"

# Had the state not been restored, the second start would have saved the compressor off. It
# changed nothing, so it leaves the settings as the first start left them, every parameter.
HOME="$home" "$helper" state "$settings" >"$work/state-second.txt" || fail "no settings file after the second start"
expectState compOn=1 second
cmp -s "$work/state-first.txt" "$work/state-second.txt" ||
    fail "the second start changed the settings: $(diff "$work/state-first.txt" "$work/state-second.txt" | tr '\n' ' ')"
echo "second start: the compressor stayed on, and all $(grep -c . "$work/state-second.txt") settings are as the first start left them"
echo "PASS"
