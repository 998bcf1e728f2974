#!/usr/bin/env bash
# usage: cycles-one.sh <ardour pid> <cycles> <shot prefix>
# Track T1's editor: opened from the mixer, a click on Solo "All", closed with openbox's
# close button; again. Prints "closes=<n> alive" or "closes=<n> DIED".
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/xinput.sh"
pid="$1"; cycles="$2"; shots="$3"
closes=0
for c in $(seq "$cycles"); do
    w="$(editor_win T1)"
    if [ -z "$w" ]; then
        open_from_mixer T1
        w="$(wait_editor T1 20)" || { alive "$pid" || break; echo "cycle $c: the editor did not open"; exit 1; }
        sleep 1.5
    fi
    click_in_editor "$w" 620 170; sleep 0.7        # Solo "All"
    [ "$c" -eq 1 ] && import -window root "$shots-first.png"
    click_close "$w"
    closes=$(( closes + 1 ))
    wait_editor_gone T1 5 || echo "cycle $c: the editor is still visible after its close"
    sleep 1.5
    alive "$pid" || break
done
alive "$pid" && echo "closes=$closes alive" || echo "closes=$closes DIED"
