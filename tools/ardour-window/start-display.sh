#!/usr/bin/env bash
# usage: start-display.sh <display number>  -- a 1920x1200 Xvfb with openbox on :<n>, for
# close-cycles.sh. Prints the two pids to stop afterwards.
set -u
n="$1"
Xvfb ":$n" -screen 0 1920x1200x24 -noreset -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/intern-x-atoms.sh"
openbox > /dev/null 2>&1 &
echo "$xvfb $!"
