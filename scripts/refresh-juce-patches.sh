#!/usr/bin/env bash
# Makes every patch in cmake/juce/series again against the sources as the patches
# before it leave them, so that the series applies with no offset and no fuzz. Run it
# after editing a patch or after the framework moved under one, and read the diff it
# leaves: patch applies a hunk here with its default fuzz, which is exactly the guess
# the build refuses to make. Usage: scripts/refresh-juce-patches.sh [modules dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
modules="${1:-/usr/share/juce/modules}"
dir="$root/cmake/juce"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/cur"
cp -r "$modules/juce_audio_plugin_client" "$modules/juce_gui_basics" "$work/cur/"
grep -v '^[[:space:]]*\(#\|$\)' "$dir/series" | while read -r name; do
    echo "== $name"
    rm -rf "$work/prev"
    cp -r "$work/cur" "$work/prev"
    (cd "$work/cur" && patch -p0 --forward --batch --no-backup-if-mismatch -i "$dir/$name")
    {
        # Each file the patch touches, in the order it names them.
        grep '^+++ ' "$dir/$name" | awk '{print $2}' | awk '!seen[$0]++' | while read -r file; do
            (cd "$work" && diff -u --label "$file" --label "$file" "prev/$file" "cur/$file") || true
        done
    } > "$work/new.patch"
    mv "$work/new.patch" "$dir/$name"
done
