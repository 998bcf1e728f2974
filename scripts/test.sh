#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs every test through CTest,
# then the sanitizer builds and the Windows module (scripts/windows.sh).
# KESTRIN_SKIP_SANITIZERS=1 skips the sanitizer builds, KESTRIN_SKIP_WINDOWS=1 the
# Windows module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kestrin_ensure_packages

jobs="$(nproc)"
run_build() { # name, extra cmake args...
    local name="$1"; shift
    local dir="$root/build/$name"
    echo "=== $name build ==="
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_build test -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${KESTRIN_SKIP_SANITIZERS:-0}" != 1 ]; then
    run_build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_SANITIZER=thread -DKESTRIN_BUILD_BENCH=OFF
    run_build asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_SANITIZER=address -DKESTRIN_BUILD_BENCH=OFF -DKESTRIN_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
if [ "${KESTRIN_SKIP_WINDOWS:-0}" != 1 ]; then
    bash "$root/scripts/windows.sh"
fi
echo "All tests passed."
