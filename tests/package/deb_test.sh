#!/usr/bin/env bash
# The Linux package: made by CPack's DEB generator in a release build folder, it holds the
# program, a desktop entry desktop-file-validate accepts, the icon as SVG and PNG sizes,
# AppStream metainfo appstreamcli accepts with a release entry for the version, and a Debian
# copyright file; its dependencies come from dpkg-shlibdeps; the program in it starts.
# Usage: deb_test.sh RELEASE_BUILD_DIR
set -u
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/recomp-installer_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb: $(ls "$build"/*.deb 2>/dev/null)"

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
echo "contents of $(basename "$deb"):"
grep -v '/$' "$work/contents" | sed 's/^/  /'
has() { grep -qx -- "$1" "$work/contents" || fail "the package holds no $1"; }
has /usr/bin/recomp-installer
has /usr/share/doc/recomp-installer/copyright
entry=$(grep -x '/usr/share/applications/[^/]*\.desktop' "$work/contents") || fail "no desktop entry"
id=$(basename "$entry" .desktop)
has "/usr/share/metainfo/$id.metainfo.xml"
has "/usr/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 32 48 64 128 256; do has "/usr/share/icons/hicolor/${size}x$size/apps/$id.png"; done
# Nothing beside the program and its data.
grep -v '/$' "$work/contents" | grep -qv '^/usr/\(bin\|share\)/' && fail "files outside /usr/bin and /usr/share"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root$entry" || fail "desktop-file-validate refuses $entry"
grep -qx "Icon=$id" "$work/root$entry" || fail "the entry names another icon"
grep -qx "Exec=recomp-installer" "$work/root$entry" || fail "the entry starts something else"
metainfo=$work/root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the metainfo"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" || fail "no release entry for $version"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo launches another entry"
for size in 16 256; do
  file "$work/root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    fail "the $size icon is not $size by $size"
done

copyright=$work/root/usr/share/doc/recomp-installer/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's format"
for licence in "License: MIT" "License: OFL-1.1" SDL2 cairo FreeType HarfBuzz libcurl libzip RE2 utf8proc; do
  grep -q "$licence" "$copyright" || fail "the copyright file does not name $licence"
done

# The dependencies dpkg-shlibdeps found: the packages of the libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0-0 libcairo2 libcurl4 libzip4 libre2-9 libharfbuzz0b libfreetype6 libc6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] || fail "Depends lacks $lib"
done

# The program as installed starts: its usage, and its screens without a display.
"$work/root/usr/bin/recomp-installer" -help 2>"$work/help" || fail "-help: $(cat "$work/help")"
HOME=$work XDG_CONFIG_HOME=$work/config env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
  timeout 60 "$work/root/usr/bin/recomp-installer" -shots "$work/shots" || fail "-shots"
[ -f "$work/shots/screen-5.png" ] || fail "-shots wrote $(ls "$work/shots")"
echo "package test passed"
