#!/usr/bin/env bash
# By-hand check, not part of CI: editors closed from the window manager in Ardour 7's own
# window. Ardour's close button only hides an editor; the window manager destroys its
# frame while the editor still has the keyboard focus, so every X request the framework
# then makes on a window up that tree may fail. This drives that with real X input and
# counts Ardour's exits.
#
# Needs an X display with openbox running (start-display.sh makes one), Debian's ardour,
# xdotool, x11-utils and imagemagick, and a built Kestrin.vst3 in <build dir>.
#
# usage: close-cycles.sh <build dir> <one|two> <cycles> <label>
#   one: one Kestrin on a track; each cycle clicks Solo "All" in its editor, closes the
#        editor with openbox's close button and reopens it from the mixer strip.
#   two: two tracks with a Kestrin each; each cycle goes both ways: a click into one editor,
#        then the other one closed and reopened.
# Afterwards, when Ardour still runs, check-editor.sh checks that each editor still takes a
# click and repaints. Prints one line per check; screenshots and logs go to
# <build dir>/ardour-window/<label>*.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"; mode="$2"; cycles="$3"; label="$4"
case "$mode" in one) tracks=1 ;; two) tracks=2 ;; *) echo "mode is one or two" >&2; exit 2 ;; esac
out="$build/ardour-window"; mkdir -p "$out"
work="$out/$label"
"$here/make-session.sh" "$build" "$work" "$tracks" > "$work.setup.log" 2>&1 || { echo "no session: see $work.setup.log"; exit 1; }
pid="$("$here/start-ardour.sh" "$work" "$work.ardour.log")" || { echo "Ardour did not start"; exit 1; }
"$here/cycles-$mode.sh" "$pid" "$cycles" "$work"
import -window root "$work-end.png"
if kill -0 "$pid" 2>/dev/null; then
    for t in T1 $([ "$mode" = two ] && echo T2); do "$here/check-editor.sh" "$pid" "$t" "$work-$t"; done
    kill "$pid"
else
    sleep 1
    grep -m1 -A3 "X Window System error" "$work.ardour.log"
    grep "ardour exit status" "$work.ardour.log"
fi
