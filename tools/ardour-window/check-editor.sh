#!/usr/bin/env bash
# usage: check-editor.sh <ardour pid> <track> <shot prefix>
# After the cycles: open the track's editor from the mixer, then check that it still works.
# A click on Solo "2" must repaint the solo buttons (the click arrived and was painted), and
# a click on Undo must then light Redo, which only the editor's own refresh timer does.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/xinput.sh"
pid="$1"; track="$2"; shots="$3"
w="$(editor_win "$track")"
if [ -z "$w" ]; then
    open_from_mixer "$track"
    w="$(wait_editor "$track" 20)" || { echo "$track: editor did not open"; exit 1; }
    sleep 2
fi
xdotool windowraise "$w"; sleep 1
read -r x y ww h < <(client_geom "$w")
changed() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
solo="360x50+$(( x + 600 ))+$(( y + 34 + 145 ))"       # the five Solo buttons
redo="70x36+$(( x + 894 ))+$(( y + 34 + 33 ))"         # the Redo button
import -window root -crop "$solo" "$shots-solo-before.png"
import -window root -crop "$redo" "$shots-redo-before.png"
click_in_editor "$w" 778 170; sleep 1.5                # Solo "2"
import -window root -crop "$solo" "$shots-solo-after.png"
click_in_editor "$w" 857 51; sleep 1.5                 # Undo
import -window root -crop "$redo" "$shots-redo-after.png"
import -window root "$shots-check.png"
alive "$pid" || { echo "$track: Ardour died"; exit 1; }
s="$(changed "$shots-solo-before.png" "$shots-solo-after.png")"
r="$(changed "$shots-redo-before.png" "$shots-redo-after.png")"
ok=1
if [ "$s" -gt 100 ]; then echo "$track: a click repainted the editor ($s px)"; else echo "$track: NO repaint after a click ($s px)"; ok=0; fi
if [ "$r" -gt 50 ]; then echo "$track: the refresh timer runs (Redo lit after Undo, $r px)"; else echo "$track: the refresh timer does NOT run (Redo unchanged after Undo, $r px)"; ok=0; fi
[ "$ok" = 1 ]
