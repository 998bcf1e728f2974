#!/usr/bin/env bash
# usage: make-session.sh <build dir> <work dir> <tracks>
# A scratch HOME (no first-run wizard, the Dummy backend offered), the bundle scanned, and a
# session with a 4 s loop range built headless.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"; work="$(realpath -m "$2")"; tracks="$3"
bundle="$(find "$build/engine/Kestrin_artefacts" -maxdepth 3 -name Kestrin.vst3 -type d | head -n 1)"
[ -n "$bundle" ] || { echo "no Kestrin.vst3 under $build" >&2; exit 1; }
rm -rf "$work"; mkdir -p "$work/home/.config/ardour7" "$work/vst3"
: > "$work/home/.config/ardour7/.a7"
cat > "$work/home/.config/ardour7/config" <<CFG
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
CFG
cp -R "$bundle" "$work/vst3/"
# Ardour trusts its scan only when its cache is newer than the module (whole seconds).
find "$work/vst3" -exec touch -d '1 minute ago' {} +
export HOME="$work/home" VST3_PATH="$work/vst3" SESSION_DIR="$work/session" KESTRIN_TRACKS="$tracks"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$work/vst3/Kestrin.vst3"
ardour7-lua "$here/session.lua"
# Ardour's Lua offers no Location constructor, so the loop range goes into the file:
# 0 to 4 s in superclock ticks (282240000 a second).
sed -i 's|<Locations/>|<Locations><Location id="900001" name="Loop" start="a0" end="a1128960000" flags="IsAutoLoop" locked="0" timestamp="0" cue="0"/></Locations>|' "$work/session/gui.ardour"
grep -q 'name="Loop"' "$work/session/gui.ardour"
