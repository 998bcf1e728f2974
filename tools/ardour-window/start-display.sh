#!/usr/bin/env bash
# usage: start-display.sh <display number>  -- a 1920x1200 Xvfb with openbox on :<n>, for
# close-cycles.sh. Prints the two pids to stop afterwards.
set -u
n="$1"
Xvfb ":$n" -screen 0 1920x1200x24 -noreset -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
# The atoms the framework looks up without creating them, as the window tests have them.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_STATE WM_CHANGE_STATE _NET_WM_PING \
    _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_WINDOW_TYPE \
    _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_ALLOWED_ACTIONS _NET_FRAME_EXTENTS \
    _NET_WORKAREA _MOTIF_WM_HINTS _WIN_HINTS KWM_WIN_DECORATION _KDE_NET_WM_WINDOW_TYPE_OVERRIDE; do
    xprop -root -f _KESTRIN_ATOM 32a -set _KESTRIN_ATOM "$atom"
done
openbox > /dev/null 2>&1 &
echo "$xvfb $!"
