#!/usr/bin/env bash
# usage: cycles-two.sh <ardour pid> <cycles> <shot prefix>
# Editors of T1 and T2, placed apart so each one's close button and a control stay visible.
# Each cycle goes both ways: a click into T1's editor, T2's closed with openbox's close
# button and reopened from the mixer; then a click into T2's, T1's closed and reopened.
# Prints "closes=<n> alive" or "closes=<n> DIED".
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/xinput.sh"
pid="$1"; cycles="$2"; shots="$3"
# Frames' top-left corners; below the mixer strips' plug-in boxes.
declare -A place_x=([T1]=0 [T2]=640) place_y=([T1]=560 [T2]=620)
# Where each editor is clicked: T1's Solo "All"; T2's Solo "4" (its "All" lies under T1).
declare -A click_x=([T1]=620 [T2]=918)

open_placed() { # track; prints the editor window
    local w x y ww h
    w="$(editor_win "$1")"
    if [ -z "$w" ]; then
        open_from_mixer "$1"
        w="$(wait_editor "$1" 20)" || return 1
        sleep 1.5
    fi
    read -r x y ww h < <(client_geom "$w")
    # openbox's frame adds 1 px of border and a 20 px title bar
    if [ "$x" -ne $(( place_x[$1] + 1 )) ] || [ "$y" -ne $(( place_y[$1] + 20 )) ]; then
        xdotool windowmove "$w" "${place_x[$1]}" "${place_y[$1]}"; sleep 1
    fi
    echo "$w"
}

closes=0
click_then_close() { # track clicked, track closed
    local clicked closed
    clicked="$(open_placed "$1")" || { echo "cycle $c: $1's editor did not open"; return 1; }
    closed="$(open_placed "$2")" || { echo "cycle $c: $2's editor did not open"; return 1; }
    click_in_editor "$clicked" "${click_x[$1]}" 170; sleep 0.7
    [ "$c" -eq 1 ] && import -window root "$shots-first-$1.png"
    click_close "$closed"
    closes=$(( closes + 1 ))
    wait_editor_gone "$2" 5 || echo "cycle $c: $2's editor is still visible after its close"
    sleep 1.5
    alive "$pid"
}
for c in $(seq "$cycles"); do
    click_then_close T1 T2 || break
    click_then_close T2 T1 || break
done
alive "$pid" && echo "closes=$closes alive" || echo "closes=$closes DIED"
