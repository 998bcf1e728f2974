#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs every test through CTest,
# then runs the built plug-in in Ardour (tests/daw), then the sanitizer builds, then
# the Windows module (scripts/windows.sh). KESTRIN_SKIP_SANITIZERS=1 skips the
# sanitizer builds, KESTRIN_SKIP_DAW=1 the Ardour test, KESTRIN_SKIP_WINDOWS=1 the
# Windows module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kestrin_ensure_packages

jobs="$(nproc)"

# The editor's window tests need an X display: a private Xvfb on a free display
# number (KESTRIN_DISPLAY=:N uses a running server instead). A bare server has no
# window manager, so the atoms the framework needs are interned first.
start_display() {
    if [ -n "${KESTRIN_DISPLAY:-}" ]; then
        export DISPLAY="$KESTRIN_DISPLAY"
    else
        local numberFile
        numberFile="$(mktemp)"
        Xvfb -displayfd 3 -screen 0 1920x1200x24 -noreset -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
        xvfbPid=$!
        trap 'kill "$xvfbPid" 2>/dev/null || true' EXIT
        for _ in $(seq 100); do [ -s "$numberFile" ] && break; sleep 0.1; done
        [ -s "$numberFile" ] || { echo "Xvfb did not start" >&2; exit 1; }
        export DISPLAY=":$(cat "$numberFile")"
        rm -f "$numberFile"
    fi
    bash "$root/scripts/intern-x-atoms.sh"
    # Window tests fail rather than skip when the display is missing.
    export KESTRIN_REQUIRE_DISPLAY=1
    echo "Window tests on display $DISPLAY"
}
start_display

run_build() { # name, extra cmake args...
    local name="$1"; shift
    local dir="$root/build/$name"
    echo "=== $name build ==="
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_build test -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${KESTRIN_SKIP_DAW:-0}" != 1 ]; then
    kestrin_ensure_packages "${KESTRIN_DAW_PACKAGES[@]}"
    echo "=== Ardour session test ==="
    bash "$root/tests/daw/run-ardour.sh" "$root/build/test"
fi

if [ "${KESTRIN_SKIP_SANITIZERS:-0}" != 1 ]; then
    # Known framework races only; see the file.
    TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp ${TSAN_OPTIONS:-}" \
        run_build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_SANITIZER=thread -DKESTRIN_BUILD_BENCH=OFF
    run_build asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_SANITIZER=address -DKESTRIN_BUILD_BENCH=OFF -DKESTRIN_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
if [ "${KESTRIN_SKIP_WINDOWS:-0}" != 1 ]; then
    bash "$root/scripts/windows.sh"
fi
echo "All tests passed."
