#!/usr/bin/env bash
# Builds static libpng and libjpeg for 64-bit Windows (MinGW-w64) from Debian's
# own source packages and installs them into a prefix (default
# build/windows/sysroot), which the Windows build reads as KESTRIN_MINGW_SYSROOT.
# The framework's image code includes both; Debian ships them for Linux only.
#
# Sources come through `apt-get source` with a private deb-src list and private
# package lists under build/windows/apt: the machine's apt configuration is not
# touched. A finished prefix is kept and reused; delete it to build again.
#
#   bash scripts/mingw-libs.sh [prefix]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$root/build/windows"
prefix="${1:-$work/sysroot}"
stamp="$prefix/.kestrin-libs"

if [ -f "$stamp" ]; then
    echo "MinGW image libraries: reusing $prefix ($(cat "$stamp"))"
    exit 0
fi

mirror="${KESTRIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="${KESTRIN_DEBIAN_SUITE:-bookworm}"
apt_dir="$work/apt"
src="$work/deps/src"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"

mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$apt_dir/sources.list"
apt_private=(apt-get -q
    -o Dir::Etc::SourceList="$apt_dir/sources.list"
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
    -o Debug::NoLocking=1
    -o APT::Sandbox::User="$(id -un)")

echo "=== MinGW image libraries: fetching Debian sources ==="
"${apt_private[@]}" update >/dev/null
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && "${apt_private[@]}" source libpng1.6 libjpeg-turbo >/dev/null)
png_dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*')"
jpeg_dir="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*')"

cross_build() { # source dir, build dir, cmake args...
    local source="$1" build="$2"; shift 2
    cmake -Wno-dev -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
    cmake --build "$build" -j "${KESTRIN_JOBS:-$(nproc)}" >/dev/null
    cmake --install "$build" >/dev/null
}

echo "=== MinGW image libraries: building $(basename "$png_dir") and $(basename "$jpeg_dir") ==="
rm -rf "$prefix"
cross_build "$png_dir" "$work/deps/build-png" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
# No SIMD: it needs an assembler the build does not otherwise use, and the
# plug-in never decodes a JPEG on a hot path.
cross_build "$jpeg_dir" "$work/deps/build-jpeg" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# The framework defines JPEG_INTERNALS before including jpeglib.h, which then
# needs the internal header the package does not install.
install -m 644 "$jpeg_dir/jpegint.h" "$prefix/include/"

# jconfig.h skips its `boolean` typedef when the Windows headers came first, but
# the framework includes it inside its own namespace, where the Windows type is
# then found twice through a using-directive. Both are unsigned char; always
# declaring it keeps one type whatever the include order.
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1|' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

echo "$(basename "$png_dir") $(basename "$jpeg_dir")" >"$stamp"
echo "MinGW image libraries installed in $prefix"
