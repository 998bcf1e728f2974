#!/usr/bin/env bash
# Cross-builds the Windows x64 module with MinGW-w64 and checks it: the DLL's
# exports, imports and version resource, then a smoke run under wine inside Xvfb
# whose fixed render must equal the Linux module's bit for bit.
#
# The module lands in build/windows/build/engine/Kestrin_artefacts/Release/VST3/.
# KESTRIN_XVFB_DISPLAY picks the first display number to try (default 99).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kestrin_ensure_packages "${KESTRIN_PACKAGES[@]}" "${KESTRIN_WINDOWS_PACKAGES[@]}"

jobs="${KESTRIN_JOBS:-$(nproc)}"
work="$root/build/windows"
win="$work/build"
linux="$root/build/test"

bash "$root/scripts/mingw-libs.sh" "$work/sysroot"

echo "=== Linux module: reference render ==="
# The same build as scripts/test.sh, so in CI this only relinks what changed.
cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$linux" -j "$jobs" --target Kestrin_VST3 kestrin_smoke
mkdir -p "$win"
"$linux/tools/smoke/kestrin_smoke" "$linux/engine/Kestrin_artefacts/RelWithDebInfo/VST3/Kestrin.vst3" \
    --render="$win/linux-render.raw" | grep -E "^(FAIL|PASSED|FAILED)"

echo "=== Windows module: cross build ==="
cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DKESTRIN_MINGW_SYSROOT="$work/sysroot" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCH=OFF \
    -DKESTRIN_REFERENCE_RENDER="$win/linux-render.raw" >/dev/null
cmake --build "$win" -j "$jobs"

echo "=== Windows module: checks and wine smoke run ==="
# One display for the whole wine run; the wine server must not outlive it, or a
# later run would inherit a server bound to a display that is gone.
export WINEPREFIX="$win/wineprefix"
wineserver -k 2>/dev/null || true
xvfb-run -a -n "${KESTRIN_XVFB_DISPLAY:-99}" -s "-noreset -screen 0 1920x1200x24" \
    bash -c 'status=0; ctest --test-dir "$1" --output-on-failure || status=$?; wineserver -k 2>/dev/null; exit $status' \
    _ "$win"
echo "Windows module: $win/engine/Kestrin_artefacts/Release/VST3/Kestrin.vst3"
[ -f "$win/editor-under-wine.png" ] && echo "Its editor as wine showed it: $win/editor-under-wine.png"
exit 0
