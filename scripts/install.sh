#!/usr/bin/env bash
# Builds Kestrin in Release, installs Kestrin.vst3 into ~/.vst3 and plays one
# second of test signal through the installed bundle as a smoke check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kestrin_ensure_packages

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Kestrin_VST3 kestrin_play

bundle="$build/engine/Kestrin_artefacts/Release/VST3/Kestrin.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Kestrin.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/Kestrin.vst3"

"$build/tools/kestrin_play" "$dest/Kestrin.vst3" "${KESTRIN_PROGRAM:-1}"
