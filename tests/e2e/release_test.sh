#!/usr/bin/env bash
# The Windows release as scripts/package-windows.sh makes it from the linked .exe: the zip's
# files, the notices of every library built in, the resources read back from the .exe in the zip,
# the debug file beside it, the same zip from the same .exe, and Authenticode signing with a
# throwaway certificate.
# Usage: release_test.sh EXE VERSION NOTICES README PACKAGE_SCRIPT BUILD_DIR
set -u
exe=$1 version=$2 notices=$3 readme=$4 package=$5 build_dir=$6
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
name=recomp-installer-$version-windows-x64
export SOURCE_DATE_EPOCH=1798675200
unset SIGN_CERT SIGN_KEY SIGN_PASS_FILE

pack() { bash "$package" "$exe" "$version" "$notices" "$readme" "$home/$1" >/dev/null || fail "packing into $1"; }
pack a
zip=$home/a/$name.zip
[ -f "$zip" ] || fail "no $name.zip"
[ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "NOTICES.txt README.txt recomp-installer.exe " ] ||
  fail "the zip holds: $(unzip -Z1 "$zip")"
mkdir "$home/x"
unzip -q "$zip" -d "$home/x"
grep -qF "recomp installer $version for Windows" "$home/x/README.txt" || fail "README.txt names no version"

# Each library built in, and the runtimes and fonts, with a line of its licence.
while IFS='|' read -r heading phrase; do
  grep -qF "$heading" "$home/x/NOTICES.txt" || fail "NOTICES.txt has no '$heading'"
  grep -qF "$phrase" "$home/x/NOTICES.txt" || fail "NOTICES.txt has no '$phrase'"
done <<'EOF_LIST'
zlib (Debian source package zlib |Jean-loup Gailly and Mark Adler
libpng (Debian source package libpng1.6 |PNG Reference Library License
pixman (Debian source package pixman |Permission is hereby granted, free of charge
FreeType (Debian source package freetype |The FreeType Project LICENSE
HarfBuzz (Debian source package harfbuzz |HarfBuzz is licensed under the so-called "Old MIT" license
cairo (Debian source package cairo |GNU LESSER GENERAL PUBLIC LICENSE
SDL2 (Debian source package libsdl2 |Sam Lantinga
libcurl (Debian source package curl |COPYRIGHT AND PERMISSION NOTICE
libzip (Debian source package libzip |Dieter Baron and Thomas Klausner
RE2 (Debian source package re2 |The RE2 Authors
utf8proc (Debian source package utf8proc |utf8proc
nlohmann/json (Debian source package nlohmann-json3 |Niels Lohmann
the MinGW-w64 runtime and winpthreads|MinGW-w64
the GCC runtime libraries|GCC RUNTIME LIBRARY EXCEPTION
the Noto Sans fonts|The goals of the Open Font License (OFL)
EOF_LIST

# The .exe: stripped, pointing at its debug file, which keeps the symbols; its icon and version.
shipped=$home/x/recomp-installer.exe
objdump=x86_64-w64-mingw32-objdump
$objdump -h "$shipped" | grep -q '\.debug_info' && fail "the shipped .exe keeps its debug information"
$objdump -h "$shipped" | grep -q '\.gnu_debuglink' || fail "the shipped .exe names no debug file"
$objdump -h "$home/a/$name.debug" | grep -q '\.debug_info' || fail "the debug file holds no debug information"
wrestool -l "$shipped" | grep -q 'type=group_icon' || fail "no icon: $(wrestool -l "$shipped")"
# The version resource's texts are UTF-16 (resource_windows_test reads them as Windows does).
wrestool -x --raw --type=16 "$shipped" | strings -a -el > "$home/version"
for want in ProductVersion "$version" "recomp installer" LegalCopyright; do
  grep -qF "$want" "$home/version" || fail "the version resource has no '$want'"
done
# The same commit gives the same .exe: nothing exported, the header's time SOURCE_DATE_EPOCH, no
# build folder's path.
TZ=UTC $objdump -p "$shipped" > "$home/headers"
grep -q 'Export Tables' "$home/headers" && fail "the .exe exports symbols"
stamp=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%a %b %e %H:%M:%S %Y')
grep -qx "Time/Date[[:space:]]*$stamp" "$home/headers" || fail "not SOURCE_DATE_EPOCH: $(grep '^Time/Date' "$home/headers")"
grep -q 'MajorSubsystemVersion	10' "$home/headers" || fail "the subsystem is not 10.0"
strings -a "$shipped" | grep -qE "/root/|$build_dir|/\.cache/" && fail "the .exe names a build folder"
ls "$(dirname "$exe")"/*.dll.a >/dev/null 2>&1 && fail "an import library beside the .exe"

pack b
cmp -s "$zip" "$home/b/$name.zip" || fail "packing the same .exe twice gave different zips"

# Unsigned without a certificate; signed and verified with one.
osslsigncode verify -in "$shipped" >/dev/null 2>&1 && fail "an unsigned build verifies"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=recomp installer test" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$home/key.pem" -out "$home/cert.pem" 2>/dev/null ||
  fail "no throwaway certificate"
SIGN_CERT=$home/cert.pem bash "$package" "$exe" "$version" "$notices" "$readme" "$home/c" 2>"$home/err" &&
  fail "a certificate without its key packed"
grep -q "SIGN_CERT and SIGN_KEY go together" "$home/err" || fail "half a signing setting: $(cat "$home/err")"
SIGN_CERT=$home/cert.pem SIGN_KEY=$home/key.pem pack s
mkdir "$home/s/x"
unzip -q "$home/s/$name.zip" -d "$home/s/x"
osslsigncode verify -CAfile "$home/cert.pem" -in "$home/s/x/recomp-installer.exe" > "$home/verify" 2>&1 ||
  fail "the signature does not verify: $(cat "$home/verify")"
grep -q "Signature verification: ok" "$home/verify" || fail "$(cat "$home/verify")"
cmp -s "$home/s/x/recomp-installer.exe" "$home/s/recomp-installer.exe" || fail "the signed .exe beside the zip differs"
echo "release test passed"
