#!/usr/bin/env bash
# Checks the built Windows module file itself: a 64-bit DLL that exports exactly
# the three VST3 entry points, imports only Windows system DLLs (the C and C++
# runtimes are linked in), and carries the version resource hosts and Windows show.
#
#   check-module.sh <path to Contents/x86_64-win/Kestrin.vst3>
set -uo pipefail
dll="$1"
triple=x86_64-w64-mingw32
failures=0
check() { # description, condition result (0 = passed)
    if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}

headers="$("$triple-objdump" -p "$dll")"

grep -q "file format pei-x86-64" <<<"$headers"
check "a 64-bit PE image" $?
grep -Eq "^[[:space:]]+DLL[[:space:]]*$" <<<"$headers"
check "a DLL" $?

# Names listed in the export table's name pointer section, e.g. "[   1] GetPluginFactory".
exports="$(awk '/\[Ordinal\/Name Pointer\] Table/ {t = 1; next} t && /^[[:space:]]*\[/ {print $NF; next} t {t = 0}' <<<"$headers" | sort | tr '\n' ' ')"
[ "$exports" = "ExitDll GetPluginFactory InitDll " ]
check "exports exactly ExitDll GetPluginFactory InitDll (found: $exports)" $?

# Everything the framework links from Windows; a MinGW runtime DLL (libstdc++,
# libgcc, winpthread) or any other library here would not be on a user's machine.
system_dlls=" advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32"
system_dlls+=" version wininet winmm ws2_32 wsock32 opengl32 rpcrt4 imagehlp d2d1 dwrite dwmapi "
foreign=""
while read -r name; do
    base="$(tr '[:upper:]' '[:lower:]' <<<"${name%.*}")"
    [[ "$system_dlls" == *" $base "* ]] || foreign+="$name "
done < <(awk '/DLL Name:/ {print $3}' <<<"$headers")
[ -z "$foreign" ]
check "imports only Windows system DLLs${foreign:+ (also: $foreign)}" $?

resource="$("$triple-windres" -i "$dll" -O rc 2>/dev/null || true)"
expect_line() { # description, fixed line the decompiled resource must contain
    grep -Fq -- "$2" <<<"$resource"
    check "version resource: $1" $?
}
expect_line "file version 0.3.0.0" "FILEVERSION 0, 3, 0, 0"
expect_line "product version 0.3.0.0" "PRODUCTVERSION 0, 3, 0, 0"
expect_line "file type DLL" "FILETYPE 0x2"
expect_line "company" 'VALUE "CompanyName", "Pellamy"'
expect_line "product name" 'VALUE "ProductName", "Kestrin"'
expect_line "description" 'VALUE "FileDescription", "Kestrin"'
expect_line "file version text" 'VALUE "FileVersion", "0.3.0"'
expect_line "product version text" 'VALUE "ProductVersion", "0.3.0"'

echo "$failures failed check(s)"
[ "$failures" -eq 0 ]
