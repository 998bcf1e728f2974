#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Sourced by the other scripts; safe to run on its own.
set -euo pipefail

KESTRIN_PACKAGES=(
    juce-modules-source cmake ninja-build pkg-config g++ libgtest-dev libxsimd-dev
    fonts-dejavu-core fontconfig-config
    clang libclang-rt-14-dev
    xvfb xauth x11-utils libx11-dev
)

kestrin_missing_packages() {
    local missing=()
    for p in "${KESTRIN_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

kestrin_ensure_packages() {
    local missing
    missing="$(kestrin_missing_packages)"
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
