# Sourced: finding Kestrin's editor windows in Ardour and clicking them with xdotool (XTest).
# Offsets are Ardour 7.3's own layout with its default theme.

# The visible editor window of a track (T1, T2), or nothing.
editor_win() { xdotool search --onlyvisible --name "^$1: Kestrin" 2>/dev/null | head -n 1; }

wait_editor() { # track, seconds; prints the window
    local i w
    for i in $(seq $(( $2 * 5 ))); do
        w="$(editor_win "$1")"
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}

wait_editor_gone() { # track, seconds
    local i
    for i in $(seq $(( $2 * 5 ))); do
        [ -z "$(editor_win "$1")" ] && return 0
        sleep 0.2
    done
    return 1
}

# x y width height of a window's client area, on the screen.
client_geom() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# A click in the plug-in's own view, below the 34 px tool bar Ardour puts above it.
click_in_editor() { # window, x, y in the plug-in's view
    local x y w h; read -r x y w h < <(client_geom "$1")
    xdotool mousemove $(( x + $2 )) $(( y + 34 + $3 )) click 1
}

# Openbox's close button, at the right end of the frame's title bar.
click_close() { # window
    local x y w h; read -r x y w h < <(client_geom "$1")
    xdotool mousemove $(( x + w - 10 )) $(( y - 11 )) click 1
}

# Double-click on the plug-in in a track's mixer strip, which opens its editor.
open_from_mixer() { # track
    local main mx my mw mh n
    main="$(xdotool search --onlyvisible --name ' - Ardour$' | head -n 1)"
    read -r mx my mw mh < <(client_geom "$main")
    n="${1#T}"
    xdotool mousemove $(( mx + 336 + (n - 1) * 110 )) $(( my + 206 )) click --repeat 2 --delay 80 1
}

alive() { kill -0 "$1" 2>/dev/null; }
