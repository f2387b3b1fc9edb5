#!/usr/bin/env bash
# Makes the Windows release from the linked recomp-installer.exe: the .exe stripped, signed with
# Authenticode when SIGN_CERT and SIGN_KEY name PEM files (a certificate chain and its private
# key; SIGN_PASS_FILE, when set, holds the key's passphrase), and packed with README.txt and
# NOTICES.txt into recomp-installer-VERSION-windows-x64.zip; the debug information stays beside
# the zip as recomp-installer-VERSION-windows-x64.debug, so that a crash dump can be read.
# The .exe's header time, the signing time and the zip's times are SOURCE_DATE_EPOCH (else the
# present): packing the same .exe twice at one SOURCE_DATE_EPOCH gives the same zip.
# Usage: package-windows.sh EXE VERSION NOTICES README OUTDIR
# Prints the zip's path.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 EXE VERSION NOTICES README OUTDIR" >&2; exit 2; }
exe=$1 version=$2 notices=$3 readme=$4 out=$5
name=recomp-installer-$version-windows-x64
# Half a signing setting is a mistake, not a wish for an unsigned release.
if [ -n "${SIGN_CERT:-}${SIGN_KEY:-}" ] && { [ -z "${SIGN_CERT:-}" ] || [ -z "${SIGN_KEY:-}" ]; }; then
  echo "package-windows: SIGN_CERT and SIGN_KEY go together" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"
# The folder holds one release: an earlier version's files go.
rm -f "$out"/recomp-installer-*-windows-x64.zip "$out"/recomp-installer-*-windows-x64.debug
# objcopy stamps the .exe's header with the present unless SOURCE_DATE_EPOCH says otherwise.
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
export SOURCE_DATE_EPOCH=$epoch
objcopy=x86_64-w64-mingw32-objcopy
$objcopy --only-keep-debug "$exe" "$out/$name.debug"
$objcopy --strip-all --add-gnu-debuglink="$out/$name.debug" "$exe" "$stage/recomp-installer.exe"

if [ -n "${SIGN_CERT:-}" ]; then
  pass=()
  [ -n "${SIGN_PASS_FILE:-}" ] && pass=(-readpass "$SIGN_PASS_FILE")
  osslsigncode sign -certs "$SIGN_CERT" -key "$SIGN_KEY" "${pass[@]}" -h sha256 \
    -n "recomp installer" -time "$epoch" -in "$stage/recomp-installer.exe" -out "$stage/signed.exe" >&2
  mv "$stage/signed.exe" "$stage/recomp-installer.exe"
fi
cp "$stage/recomp-installer.exe" "$out/recomp-installer.exe"

cp "$readme" "$stage/README.txt"
cp "$notices" "$stage/NOTICES.txt"
# A zip holds local times: UTC, whatever the machine's zone; no owners or extra times (-X).
touch -d "@$epoch" "$stage/recomp-installer.exe" "$stage/README.txt" "$stage/NOTICES.txt"
rm -f "$out/$name.zip"
(cd "$stage" && TZ=UTC zip -q -X "$out/$name.zip" recomp-installer.exe README.txt NOTICES.txt)
echo "$out/$name.zip"
