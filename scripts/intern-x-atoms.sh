#!/usr/bin/env bash
# Interns, on the X display in $DISPLAY, the atoms the framework asks for without
# creating them: a bare server without a window manager has none of them, and the
# framework fails on its first window unless they exist.
set -euo pipefail
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_STATE WM_CHANGE_STATE _NET_WM_PING \
    _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_WINDOW_TYPE \
    _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_ALLOWED_ACTIONS _NET_FRAME_EXTENTS \
    _NET_WORKAREA _MOTIF_WM_HINTS _WIN_HINTS KWM_WIN_DECORATION _KDE_NET_WM_WINDOW_TYPE_OVERRIDE; do
    xprop -root -f _KESTRIN_ATOM 32a -set _KESTRIN_ATOM "$atom"
done
