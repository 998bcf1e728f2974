#!/usr/bin/env bash
# Runs the built Kestrin.vst3 in Ardour 7, headless on its dummy backend, in four
# processes that each render once: render.lua builds a session (stereo track,
# Kestrin, a factory program, edited parameters), renders it and saves it;
# reopen.lua reopens it, checks the parameters and program, saves a snapshot and
# renders it again; bypass.lua renders it with the client's Bypass on; input.lua
# renders it with the plug-in switched off. Then the renders (the reopened one must
# equal the first) and the plug-in's restored state are checked. Everything
# lives under <build>/ardour, including the scratch HOME, so Ardour's caches never
# see an older bundle.
#
# usage: run-ardour.sh <build dir>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"

bundle="$(find "$build/engine/Kestrin_artefacts" -maxdepth 3 -name Kestrin.vst3 -type d | head -n 1)"
checker="$build/tools/kestrin_render_check"
[ -n "$bundle" ] || { echo "no Kestrin.vst3 under $build" >&2; exit 1; }
[ -x "$checker" ] || { echo "no $checker" >&2; exit 1; }

work="$build/ardour"
rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/vst3"
cp -R "$bundle" "$work/vst3/"
# Ardour trusts its scan only when the cache is strictly newer (in whole seconds)
# than the module; date the copy back so a scan right after it counts.
find "$work/vst3" -exec touch -d '1 minute ago' {} +

export HOME="$work/home" KESTRIN_DAW_DIR="$here"
export VST3_PATH="$work/vst3"
export KESTRIN_SESSION_DIR="$work/session" KESTRIN_SESSION_NAME=kestrin KESTRIN_RENDER_DIR="$work/renders"
# 32-bit float WAV at the session rate, so non-finite samples would show.
export KESTRIN_EXPORT_PRESET=5e0f4c2a-7d1b-4c8e-9a61-3b2f0d9e8c41
cat > "$HOME/.config/ardour7/export/float.preset" <<PRESET
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$KESTRIN_EXPORT_PRESET" name="float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="0" path="$KESTRIN_RENDER_DIR"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
PRESET

# Program 5 "Tightener" (its Input is 1 dB: 0.525 normalised), then edits on top:
# curve 4, band 2 drive, edge 3, mix 60 %, band 3 bypassed.
export KESTRIN_PROGRAM_NAME=Tightener KESTRIN_PROGRAM_INPUT=0.525
export KESTRIN_EDITS="2=0.75;6=0.3;14=0.45;17=0.6;20=1"

LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$work/vst3/Kestrin.vst3"

# Ardour 7.3's AVX-512 mixing routine (x86_avx512f_mix_buffers_no_gain, which the
# export uses) writes 4 floats past the end of a channel's buffer when the two buffers
# sit at 16 and 48 bytes modulo 64, corrupting Ardour's heap: about one script in three
# then crashes, with Kestrin, another plug-in or none. ARDOUR_FPU_FLAGS replaces what
# Ardour detects, so hand it this CPU's own flags without AVX-512F (0x80): it then mixes
# with its AVX routines. Its bits: flush-to-zero 0x1 (with SSE), denormals-are-zero 0x2
# (with SSE2's MXCSR), SSE 0x4, SSE2 0x8, AVX 0x10, FMA 0x40. Not x86: left alone.
ardour_fpu_flags() {
    local cpu bits=0
    cpu=" $(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2) "
    case "$cpu" in *" sse "*) bits=$((bits | 0x1 | 0x4)) ;; *) return 1 ;; esac
    case "$cpu" in *" sse2 "*) bits=$((bits | 0x2 | 0x8)) ;; esac
    case "$cpu" in *" avx "*) bits=$((bits | 0x10)) ;; esac
    case "$cpu" in *" fma "*) bits=$((bits | 0x40)) ;; esac
    echo "$bits"
}
if flags="$(ardour_fpu_flags)"; then
    export ARDOUR_FPU_FLAGS="$flags"
    echo "Ardour's FPU flags: $ARDOUR_FPU_FLAGS (this CPU's, without AVX-512)"
fi

run_lua() { # script, log, marker: the script prints its marker only after every step passed
    local script="$1" log="$2" marker="$3" rc=0
    ardour7-lua "$here/$script" > "$log" 2>&1 || rc=$?
    grep -E "^(FAIL|rendered|program|parameters)" "$log" || true
    if [ "$rc" -gt 128 ]; then
        # Never rerun: a crash Kestrin caused must not hide behind one of Ardour's.
        echo "$script: ardour7-lua died from signal $((rc - 128)); the end of its log:" >&2
        tail -n 20 "$log" >&2
        return 1
    fi
    if ! grep -qx "$marker" "$log" || [ "$rc" -ne 0 ]; then
        echo "$script failed (exit $rc); its log:" >&2
        cat "$log" >&2
        return 1
    fi
}

session_test() {
    rm -rf "$KESTRIN_SESSION_DIR" "$KESTRIN_RENDER_DIR"
    mkdir -p "$KESTRIN_RENDER_DIR"
    run_lua render.lua "$work/render.log" "RENDER DONE" || return

    # The values the host saved, as "index=value;..." for the reopened session to match.
    KESTRIN_SAVED="$(awk '$1 == "param" { printf "%s=%s;", $2, $3 }' "$work/render.log")"
    export KESTRIN_SAVED
    for edit in ${KESTRIN_EDITS//;/ }; do
        awk -v i="${edit%%=*}" -v v="${edit#*=}" '$1 == "param" && $2 == i { d = $3 - v; found = (d < 1e-6 && d > -1e-6) }
            END { exit found ? 0 : 1 }' "$work/render.log" || { echo "FAIL: edit $edit not kept" >&2; return 1; }
    done

    run_lua reopen.lua "$work/reopen.log" "REOPEN DONE" || return
    run_lua bypass.lua "$work/bypass.log" "BYPASS DONE" || return
    run_lua input.lua "$work/input.log" "INPUT DONE" || return

    local r="$KESTRIN_RENDER_DIR"
    "$checker" "$r/processed.wav" "$r/bypassed.wav" "$r/input.wav" "$r/reopened.wav" || return 1

    # The plug-in's own state in the reopened snapshot: a VST3 preset chunk around the
    # module's saved block, which names the program.
    local chunk
    chunk="$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$KESTRIN_SESSION_DIR/reopened.ardour" | head -n 1)"
    if ! printf '%s' "$chunk" | base64 -d 2>/dev/null | tr -d '\0' | grep -aq 'factoryProgram="5"'; then
        echo "FAIL: the reopened plug-in does not hold program 5" >&2
        return 1
    fi
    echo "ok: the reopened plug-in holds program 5"
}

session_test || exit 1
echo "Ardour session test passed."
