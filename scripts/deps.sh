#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Sourced by the other scripts; safe to run on its own.
set -euo pipefail

KESTRIN_PACKAGES=(
    juce-modules-source cmake ninja-build pkg-config g++ libgtest-dev libxsimd-dev patch
    fonts-dejavu-core fontconfig-config
    clang libclang-rt-14-dev
    xvfb xauth x11-utils libx11-dev libxtst-dev
)

# Only the DAW session test (tests/daw) needs these: Ardour 7 and its Lua session tool.
KESTRIN_DAW_PACKAGES=(ardour)

# Only the Windows module (scripts/windows.sh) needs these: the MinGW-w64 cross
# compilers (posix threads) and zlib, dpkg-dev to unpack Debian source packages,
# and wine to run the result. About 1 GB installed, so the plain build skips them.
KESTRIN_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    dpkg-dev
    wine64 wine
)

kestrin_missing_packages() { # packages to check (default: KESTRIN_PACKAGES)
    local missing=() wanted=("$@")
    [ "${#wanted[@]}" -gt 0 ] || wanted=("${KESTRIN_PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

kestrin_ensure_packages() { # packages to install when missing (default: KESTRIN_PACKAGES)
    local missing
    missing="$(kestrin_missing_packages "$@")"
    [ -z "$missing" ] && return 0
    echo "Installing missing packages: $missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root to install: $missing" >&2; return 1; }
        sudo="sudo"
    fi
    local apt=(apt-get -o DPkg::Lock::Timeout=600)
    $sudo "${apt[@]}" update -q
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -q --no-install-recommends $missing
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    kestrin_ensure_packages
fi
