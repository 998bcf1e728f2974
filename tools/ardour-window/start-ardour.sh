#!/usr/bin/env bash
# usage: start-ardour.sh <work dir> <log>
# Opens the work dir's session in Ardour, picks the Dummy backend in the setup dialog,
# starts looping and shows the mixer. Prints Ardour's pid; the log ends with its exit status.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/xinput.sh"
work="$(realpath "$1")"; log="$2"
export HOME="$work/home" VST3_PATH="$work/vst3"
# The wrapper script execs Ardour, so the child of this shell is Ardour itself.
sh -c 'ardour -n "$1"; echo "ardour exit status $?"' sh "$work/session/gui.ardour" > "$log" 2>&1 &
shell=$!
pid=""
for _ in $(seq 50); do pid="$(pgrep -P "$shell" | head -n 1)"; [ -n "$pid" ] && break; sleep 0.1; done
[ -n "$pid" ] || { echo "Ardour did not start" >&2; exit 1; }

# First a warning that the engine's device changed (an untitled dialog): its OK; then the
# setup dialog.
setup=""
for _ in $(seq 300); do
    setup="$(xdotool search --onlyvisible --name '^Audio/MIDI Setup$' 2>/dev/null | head -n 1)"
    [ -n "$setup" ] && break
    for d in $(xdotool search --onlyvisible --class '^ardour' 2>/dev/null); do
        if [ -z "$(xdotool getwindowname "$d")" ]; then
            sleep 0.5; read -r x y w h < <(client_geom "$d")
            xdotool mousemove $(( x + w - 55 )) $(( y + h - 26 )) click 1
        fi
    done
    sleep 0.2
done
[ -n "$setup" ] || { echo "no setup dialog" >&2; exit 1; }
sleep 1
read -r x y w h < <(client_geom "$setup")
xdotool mousemove $(( x + 286 )) $(( y + 50 )) click 1; sleep 1          # Audio System
xdotool mousemove $(( x + 269 )) $(( y + 94 )) click 1; sleep 1          # "None (Dummy)"
read -r x y w h < <(client_geom "$setup")
xdotool mousemove $(( x + w - 60 )) $(( y + h - 30 )) click 1            # Start

main=""
for _ in $(seq 300); do
    main="$(xdotool search --onlyvisible --name ' - Ardour$' 2>/dev/null | head -n 1)"
    [ -n "$main" ] && break
    sleep 0.2
done
[ -n "$main" ] || { echo "no main window" >&2; exit 1; }
sleep 5
read -r x y w h < <(client_geom "$main")
xdotool mousemove $(( x + 109 )) $(( y + 43 )) click 1; sleep 1          # Loop
xdotool mousemove $(( x + w - 23 )) $(( y + 72 )) click 1; sleep 2       # Mix
echo "$pid"
