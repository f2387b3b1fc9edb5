#!/usr/bin/env bash
# Builds the libraries the installer links, static for 64-bit Windows (MinGW-w64, posix threads),
# from Debian's own source packages, into one prefix kept in a cache outside the checkout.
#
#   prefix=$(bash scripts/windows-deps.sh | tail -1)
#
# The prefix's path is the last line of stdout; all other output goes to stderr, and each
# library's build output to a log in the work folder (its tail is shown when it fails).
# A prefix is keyed on the pinned versions, this script and the compiler: a later run with the
# same key only prints the path. It is built in the work folder and renamed into place at the
# end, so a prefix that exists is complete.
#
# Environment:
#   RECOMP_WINDOWS_DEPS_CACHE  the cache folder: prefixes, downloaded sources, work folders
#                              (default ${XDG_CACHE_HOME:-~/.cache}/recomp-installer/windows-deps)
#   RECOMP_WINDOWS_DEPS_JOBS   parallel jobs for each build (default: nproc)
set -euo pipefail
shopt -s inherit_errexit

# Debian's source packages, pinned to revisions the archive serves: a few newer security
# revisions are listed in its Sources index but not served (zlib +deb12u1, libpng1.6 +deb12u6).
pins=(
  zlib=1:1.2.13.dfsg-1
  libpng1.6=1.6.39-2+deb12u5
  pixman=0.42.2-1
  freetype=2.12.1+dfsg-5+deb12u4
  harfbuzz=6.0.0+dfsg-3
  cairo=1.16.0-7
  libsdl2=2.26.5+dfsg-1
  curl=7.88.1-10+deb12u15
  libzip=1.7.3-1
  re2=20220601+dfsg-1
  utf8proc=2.8.0-1
  nlohmann-json3=3.11.2-2
)
# pixman's Debian diff is not served: its upstream tarball, checked against the .dsc, is built
# alone (the diff only packages it).
orig_only=" pixman "

tools=(meson ninja-build autoconf automake libtool make pkg-config dpkg-dev unicode-data python3
  python3-six perl cmake patch xz-utils bzip2 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64)

host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=${RECOMP_WINDOWS_DEPS_JOBS:-$(nproc)}
self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
cache=${RECOMP_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/recomp-installer/windows-deps}

# Stdout carries only the prefix's path; fd 3 is kept for it.
exec 3>&1 1>&2

log() { printf 'windows-deps: %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_tools() {
  local installed missing=() t
  # dpkg-query fails for a package the machine has never heard of: that one is missing too.
  installed=$({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${tools[@]}" 2>/dev/null || true; } |
    awk '$1 == "ii" { print $2 }')
  for t in "${tools[@]}"; do grep -qx "$t" <<<"$installed" || missing+=("$t"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The key covers everything that shapes the prefix: the sources, how they are built, the
# compiler, and the Unicode data RE2's tables are made from.
cache_key() {
  {
    printf '%s\n' "${pins[@]}"
    cat "$self"
    "$cxx" --version
    dpkg-query -W -f='${Version}\n' unicode-data
  } | sha256sum | cut -c1-16
}

# --- Sources -------------------------------------------------------------------------------

pin_of() { local p; for p in "${pins[@]}"; do [ "${p%%=*}" = "$1" ] && echo "$p" && return; done; }
dsc_of() { local pin=$1 ver=${1#*=}; echo "$srcs/${pin%%=*}_${ver#*:}.dsc"; }
is_orig() { [[ $1 == *.orig.tar.* || $1 == *.orig-*.tar.* ]]; }
dsc_files() { sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$1"; }

# Whether every file of a source package is here with the checksum its .dsc gives (apt checked
# the .dsc itself against the archive's signed index). A damaged file is dropped so that the
# next fetch gets it again.
source_complete() {
  local pin=$1 pkg=${1%%=*} dsc hash name
  dsc=$(dsc_of "$pin")
  [ -f "$dsc" ] || return 1
  while read -r hash _ name; do
    if [ ! -f "$srcs/$name" ]; then
      [[ $orig_only == *" $pkg "* ]] && ! is_orig "$name" && continue
      return 1
    fi
    if ! echo "$hash  $srcs/$name" | sha256sum -c --status; then
      rm -f "$srcs/$name"
      return 1
    fi
  done < <(dsc_files "$dsc")
}

# A deb-src twin of each of the system's deb sources (same URIs, suites, components and key).
add_deb_src() {
  apt-get indextargets --format '$(CREATED_BY)' | grep -qx Sources && return 0
  local d822=/etc/apt/sources.list.d/debian.sources text
  if [ -f "$d822" ]; then
    text=$(awk 'BEGIN { RS = ""; FS = "\n" }
      {
        out = ""; keep = 0; deb = 0; off = 0
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          if (line ~ /^[ \t]/) { if (keep) out = out "\n" line; continue }
          field = tolower(substr(line, 1, index(line, ":") - 1))
          if (field == "types" && line ~ /[: \t]deb([ \t]|$)/) deb = 1
          if (field == "enabled" && line ~ /:[ \t]*no/) off = 1
          keep = field == "uris" || field == "suites" || field == "components" || field == "signed-by"
          if (keep) out = out "\n" line
        }
        if (deb && !off) printf "%sTypes: deb-src%s\n", (n++ ? "\n" : ""), out
      }' "$d822")
    [ -n "$text" ] || die "no deb source in $d822 to mirror"
    printf '%s\n' "$text" | as_root tee /etc/apt/sources.list.d/recomp-installer-src.sources >/dev/null
  elif grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      as_root tee /etc/apt/sources.list.d/recomp-installer-src.list >/dev/null
  else
    die "found no Debian sources to mirror as deb-src"
  fi
}

fetch_sources() {
  mkdir -p "$srcs"
  local pin missing=()
  for pin in "${pins[@]}"; do source_complete "$pin" || missing+=("$pin"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  add_deb_src
  as_root apt-get update -qq
  for pin in "${missing[@]}"; do
    # apt-get fails when any part is not served (pixman's diff); the check after it decides.
    (cd "$srcs" && apt-get source --download-only -qq "$pin") || true
    source_complete "$pin" || die "could not fetch the source package $pin"
  done
}

# Unpacks a source package with Debian's patches applied; prints its folder.
unpack() {
  local pkg=$1 pin dsc dir=$work/src/$1 name
  pin=$(pin_of "$pkg")
  dsc=$(dsc_of "$pin")
  rm -rf "$dir"
  if [[ $orig_only == *" $pkg "* ]]; then
    mkdir -p "$dir"
    while read -r _ _ name; do
      if is_orig "$name"; then tar -xf "$srcs/$name" -C "$dir" --strip-components=1; fi
    done < <(dsc_files "$dsc")
  else
    dpkg-source --no-copy -x "$dsc" "$dir" >&2
  fi
  echo "$dir"
}

# --- Build helpers -------------------------------------------------------------------------

# The work folder's path stays out of the objects (assertions name their source files), so that a
# program linking them is the same wherever they were built.
map=
write_cross_files() {
  map="-ffile-prefix-map=$work/="
  cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_C_FLAGS_INIT "$map")
set(CMAKE_CXX_FLAGS_INIT "$map")
set(CMAKE_FIND_ROOT_PATH $stage /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  cat >"$work/cross.ini" <<EOF
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'

[built-in options]
c_args = ['$map']
cpp_args = ['$map']

[properties]
pkg_config_libdir = ['$stage/lib/pkgconfig']
needs_exe_wrapper = true

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

cmake_build() {
  local pkg=$1 src
  shift
  src=$(unpack "$pkg")
  cmake_build_in "$src" "$pkg" "$@"
}

cmake_build_in() {
  local src=$1 b=$work/build/$2
  shift 2
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  cmake --build "$b" -j"$jobs"
  cmake --install "$b"
}

meson_build() {
  local pkg=$1 src b=$work/build/$1
  shift
  src=$(unpack "$pkg")
  # nofallback: dependencies come from the prefix, never from bundled subprojects.
  meson setup "$b" "$src" --cross-file "$work/cross.ini" --prefix "$stage" --libdir lib \
    --default-library static --buildtype release --wrap-mode nofallback "$@"
  meson compile -C "$b" -j "$jobs"
  meson install -C "$b" --no-rebuild
}

# The zlib the others link, passed by hand so that no other zlib on the machine is picked up.
zlib_args=()

# --- One function per library --------------------------------------------------------------

build_zlib() {
  local src
  src=$(unpack zlib)
  cd "$src"
  # Debian's tarball lacks win32/Makefile.gcc; zlib's own configure knows MinGW from CHOST.
  CHOST=$host CC=$cc AR=$host-ar RANLIB=$host-ranlib CFLAGS="-O2 $map" ./configure --static --prefix="$stage"
  make -j"$jobs" libz.a
  make install
}

build_libpng() {
  cmake_build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    "${zlib_args[@]}"
}

build_pixman() {
  meson_build pixman -Dgtk=disabled -Dlibpng=disabled -Dtests=disabled -Dopenmp=disabled
}

build_freetype() {
  meson_build freetype -Dbrotli=disabled -Dbzip2=disabled -Dharfbuzz=disabled -Dpng=disabled \
    -Dzlib=system -Dtests=disabled
}

build_harfbuzz() {
  meson_build harfbuzz -Dfreetype=enabled -Dglib=disabled -Dgobject=disabled -Dcairo=disabled \
    -Dchafa=disabled -Dicu=disabled -Dgraphite=disabled -Dgdi=disabled -Ddirectwrite=disabled \
    -Dtests=disabled -Ddocs=disabled -Dintrospection=disabled -Dbenchmark=disabled
}

build_cairo() {
  local src
  src=$(unpack cairo)
  cd "$src"
  # Debian exports only cairo_* symbols, which libtool cannot do for a Windows library.
  patch -R -p1 <debian/patches/03_export-symbols.patch
  # _FORTIFY_SOURCE makes calls to __memcpy_chk, which nothing provides at the final link.
  sed -i '/_FORTIFY_SOURCE/d' build/configure.ac.warnings
  # Debian's patches touch configure.ac and Makefile.am, made with an automake this machine
  # lacks; gtk-doc is not needed for the library.
  GTKDOCIZE=true autoreconf -fi
  ./configure --host=$host --prefix="$stage" --enable-static --disable-shared \
    CC=$cc CXX=$cxx CFLAGS="-O2 $map" CPPFLAGS=-DCAIRO_WIN32_STATIC_BUILD=1 PKG_CONFIG=pkg-config \
    --enable-win32 --enable-win32-font --enable-ft --enable-png --enable-fc=no \
    --disable-xlib --disable-xlib-xrender --disable-xcb --disable-quartz --disable-gl \
    --disable-glesv2 --disable-glesv3 --disable-egl --disable-glx --disable-wgl \
    --disable-script --disable-ps --disable-pdf --disable-svg --disable-tee --disable-xml \
    --disable-interpreter --disable-trace --disable-symbol-lookup --disable-gobject \
    --disable-gtk-doc --disable-full-testing
  # The library alone: the tests and tools do not build for Windows.
  make -j"$jobs" -C src install
}

build_sdl2() {
  # The windows video driver is the default; the dummy one is built too.
  cmake_build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

build_curl() {
  local src
  src=$(unpack curl)
  # Debian's last two patches rename the library for its GnuTLS and NSS flavours.
  patch -d "$src" -R -p1 <"$src/debian/patches/99_nss.patch"
  patch -d "$src" -R -p1 <"$src/debian/patches/90_gnutls.patch"
  # Its .pc would list the compiler's own implicit libraries (-lmingw32 among them, which then
  # lands after SDL2main in a combined link line): only curl's own belong there.
  sed -i 's/foreach(_lib ${CMAKE_C_IMPLICIT_LINK_LIBRARIES} ${CURL_LIBS})/foreach(_lib ${CURL_LIBS})/' \
    "$src/CMakeLists.txt"
  grep -q 'foreach(_lib ${CURL_LIBS})' "$src/CMakeLists.txt"
  # Schannel reads Windows' own certificate store: no CA bundle or path is baked in.
  cmake_build_in "$src" curl -DBUILD_CURL_EXE=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_ZLIB=OFF -DUSE_NGHTTP2=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none \
    -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON
}

build_libzip() {
  cmake_build libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF "${zlib_args[@]}"
}

build_re2() {
  local src
  src=$(unpack re2)
  # Debian's tarball drops the generated Unicode tables; RE2's own scripts make them again from
  # the unicode-data package (Debian's patch points them there).
  (cd "$src/re2" && perl make_perl_groups.pl >perl_groups.cc &&
    python3 make_unicode_casefold.py >unicode_casefold.cc &&
    python3 make_unicode_groups.py >unicode_groups.cc)
  cmake_build_in "$src" re2 -DRE2_BUILD_TESTING=OFF
}

build_utf8proc() {
  cmake_build utf8proc -DUTF8PROC_ENABLE_TESTING=OFF
}

# Header-only, but its CMake package lets find_package(nlohmann_json) work in the Windows build.
build_nlohmann_json() {
  cmake_build nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# --- Steps ---------------------------------------------------------------------------------

declare -A step_pid=()

# Starts build_NAME in the background with its output in logs/NAME.log: in the background, and
# not under `if` or `||`, so that set -e holds inside it; in a process group of its own, so that
# a failure elsewhere or an interrupt ends its whole build.
spawn() {
  local name=$1
  set -m
  (
    start=$SECONDS
    set -E
    trap 'echo "windows-deps: $name: failed: $BASH_COMMAND"' ERR
    cd "$work"
    "build_$name"
    echo "windows-deps: $name built in $((SECONDS - start)) s" >&4
  ) >"$work/logs/$name.log" 2>&1 &
  step_pid[$name]=$!
  set +m
}

stop_steps() {
  local pid
  for pid in "${step_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}

# Waits for the named steps, or for all when none are named; on a failure, shows the end of
# its log and stops.
await() {
  local name
  [ $# -gt 0 ] || set -- "${!step_pid[@]}"
  for name in "$@"; do
    if ! wait "${step_pid[$name]}"; then
      unset "step_pid[$name]"
      log "--- $name failed; the end of $work/logs/$name.log:"
      tail -n 40 "$work/logs/$name.log" >&2
      die "building $name failed (work folder kept: $work)"
    fi
    unset "step_pid[$name]"
  done
}

run() { spawn "$1"; await "$1"; }

# zlib -> libpng, freetype, libzip; pixman, libpng, freetype -> cairo; freetype -> harfbuzz.
# curl's configure checks alone take over a minute: it starts first, with everything else that
# needs nothing from the prefix.
build_all() {
  spawn curl
  spawn sdl2
  spawn pixman
  spawn re2
  spawn utf8proc
  spawn nlohmann_json
  run zlib
  spawn libzip
  spawn libpng
  run freetype
  spawn harfbuzz
  await pixman libpng
  run cairo
  await
}

# --- The finished prefix -------------------------------------------------------------------

# Folds a .pc file's private fields into its public ones. The prefix holds only static
# libraries, so what a static link needs is what every link needs: plain `pkg-config --libs`,
# and CMake's pkg_check_modules(IMPORTED_TARGET), which reads only that, then link correctly.
fold_private() {
  awk '
    /^Libs\.private:/ { lp = lp " " substr($0, 15); next }
    /^Requires\.private:/ { r = substr($0, 19); if (r ~ /[^ \t]/) rp = rp (rp ? ", " : "") r; next }
    { line[++n] = $0 }
    # Keeps the last of repeated flags (a static library must come after its users), and the
    # -L folders first.
    function dedup(s,   t, k, i, seenl, seen, ls, rest) {
      k = split(s, t, /[ \t]+/)
      for (i = 1; i <= k; i++)
        if (t[i] ~ /^-L/ && !(t[i] in seenl)) { seenl[t[i]] = 1; ls = ls " " t[i] }
      for (i = k; i >= 1; i--)
        if (t[i] != "" && t[i] !~ /^-L/ && !(t[i] in seen)) { seen[t[i]] = 1; rest = " " t[i] rest }
      return substr(ls rest, 2)
    }
    function trim(s) { gsub(/^[ \t,]+|[ \t,]+$/, "", s); gsub(/[ \t]+/, " ", s); return s }
    END {
      for (i = 1; i <= n; i++) {
        l = line[i]
        if (l ~ /^Libs:/) { l = "Libs: " dedup(substr(l, 6) lp); lp = "" }
        else if (l ~ /^Requires:/) {
          r = trim(substr(l, 10)); rp = trim(rp)
          l = "Requires: " r (r != "" && rp != "" ? ", " : "") rp; rp = ""
        }
        print l
      }
      if (lp != "") print "Libs: " dedup(lp)
      if (trim(rp) != "") print "Requires: " trim(rp)
    }' "$1" >"$1.new"
  mv "$1.new" "$1"
}

fix_pkgconfig() {
  local pc=$stage/lib/pkgconfig f
  # cairo's win32 backends call GDI and AlphaBlend (msimg32), which its .pc does not list.
  sed -i '/^Libs:/s/$/ -lgdi32 -lmsimg32/' "$pc/cairo.pc"
  # utf8proc's .pc asks for the DLL's export macro; a static link wants no dllimport at all.
  sed -i 's/-DUTF8PROC_EXPORTS/-DUTF8PROC_STATIC/' "$pc/libutf8proc.pc"
  grep -q UTF8PROC_STATIC "$pc/libutf8proc.pc" || sed -i '/^Cflags:/s/$/ -DUTF8PROC_STATIC/' "$pc/libutf8proc.pc"
  # Without CURL_STATICLIB curl.h declares every function dllimport.
  grep -q CURL_STATICLIB "$pc/libcurl.pc" || sed -i '/^Cflags:/s/$/ -DCURL_STATICLIB/' "$pc/libcurl.pc"
  # RE2's CMake installs no .pc.
  cat >"$pc/re2.pc" <<EOF
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: re2
Description: RE2 is a fast, safe, thread-friendly regular expression engine.
Version: $(pin_of re2 | sed 's/.*=//; s/+.*//')
Libs: -L\${libdir} -lre2
Cflags: -I\${includedir}
EOF
  for f in "$pc"/*.pc; do fold_private "$f"; done
}

# A CMake file a MinGW-w64 toolchain can include() to find this prefix's libraries.
write_cmake_hint() {
  cat >"$stage/windows-deps.cmake" <<'EOF'
# The libraries built by scripts/windows-deps.sh, static for x86_64-w64-mingw32. Read it after
# the MinGW-w64 toolchain file has set CMAKE_FIND_ROOT_PATH: include() it from there, or pass
#   -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=<this file>
# Then pkg_check_modules(... IMPORTED_TARGET sdl2 cairo ...) and find_package(nlohmann_json)
# find this prefix's libraries.
get_filename_component(_windows_deps "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
list(PREPEND CMAKE_FIND_ROOT_PATH "${_windows_deps}")
list(PREPEND CMAKE_PREFIX_PATH "${_windows_deps}")
# Only this prefix's .pc files: the build machine's own are for Linux.
set(ENV{PKG_CONFIG_LIBDIR} "${_windows_deps}/lib/pkgconfig:${_windows_deps}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
EOF
}

write_versions() {
  {
    echo "Static libraries for $host, built by scripts/windows-deps.sh (key $key)"
    echo "from Debian's source packages:"
    printf '  %s\n' "${pins[@]}"
    echo "compiler: $("$cxx" --version | head -1)"
    echo "RE2's Unicode tables: unicode-data $(dpkg-query -W -f='${Version}' unicode-data)"
    echo "pixman: its upstream tarball without Debian's diff"
  } >"$stage/versions.txt"
}

# Each library's licence texts, from its unpacked source, as share/notices/PACKAGE.txt: a heading
# naming the library and its Debian source package, then the texts, for the programs that ship it.
declare -A notice_files=(
  [zlib]=LICENSE [libpng1.6]=LICENSE [pixman]=COPYING [freetype]="LICENSE.TXT docs/FTL.TXT"
  [harfbuzz]=COPYING [cairo]="COPYING COPYING-LGPL-2.1 COPYING-MPL-1.1" [libsdl2]=LICENSE.txt
  [curl]=COPYING [libzip]=LICENSE [re2]=LICENSE [utf8proc]=LICENSE.md [nlohmann-json3]=LICENSE.MIT
)
declare -A notice_names=(
  [zlib]=zlib [libpng1.6]=libpng [pixman]=pixman [freetype]=FreeType [harfbuzz]=HarfBuzz
  [cairo]=cairo [libsdl2]=SDL2 [curl]=libcurl [libzip]=libzip [re2]=RE2 [utf8proc]=utf8proc
  [nlohmann-json3]=nlohmann/json
)
collect_notices() {
  local pin pkg f out
  mkdir -p "$stage/share/notices"
  for pin in "${pins[@]}"; do
    pkg=${pin%%=*}
    [ -n "${notice_files[$pkg]:-}" ] || die "no licence files named for $pkg"
    out=$stage/share/notices/$pkg.txt
    printf '%s (Debian source package %s %s)\n\n' "${notice_names[$pkg]}" "$pkg" "${pin#*=}" >"$out"
    for f in ${notice_files[$pkg]}; do
      [ -f "$work/src/$pkg/$f" ] || die "$pkg has no $f"
      { cat "$work/src/$pkg/$f"; echo; } >>"$out"
    done
  done
}

finish_prefix() {
  # Only what a build links against is kept.
  rm -rf "$stage/share/doc" "$stage/share/man" "$stage/share/gtk-doc"
  rm -f "$stage"/lib/*.la
  # FreeType and pixman mark their functions for export from a DLL of their own: in a static
  # library those marks would make every program linking it export them.
  local a
  for a in "$stage"/lib/*.a; do $host-objcopy --remove-section=.drectve "$a"; done
  collect_notices
  fix_pkgconfig
  write_cmake_hint
  write_versions
  # The files name the folder they were built in; point them at where the prefix will be.
  local esc
  esc=$(printf '%s' "$stage" | sed 's/[]\/$*.^[|]/\\&/g')
  { grep -rlIZ -- "$stage" "$stage" || true; } | xargs -0 -r sed -i "s|$esc|$prefix|g"
  if grep -rl -- "$stage" "$stage" >&2; then die "files above still name the work folder"; fi
  # Every library the installer asks pkg-config for must resolve.
  PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig:$stage/share/pkgconfig \
    pkg-config --exists --print-errors sdl2 cairo freetype2 harfbuzz libcurl libzip re2 libutf8proc \
    nlohmann_json
}

# --- Main ----------------------------------------------------------------------------------

install_tools
# Absolute: the prefix's files name it.
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
srcs=$cache/sources
key=$(cache_key)
prefix=$cache/$key
if [ -f "$prefix/versions.txt" ]; then
  echo "$prefix" >&3
  exit 0
fi

trap stop_steps EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One build per key at a time; a second run waits, then finds the first one's prefix.
exec 9>"$cache/.lock-$key"
flock 9
if [ -f "$prefix/versions.txt" ]; then
  echo "$prefix" >&3
  exit 0
fi

work=$cache/work-$key
stage=$work/prefix
rm -rf "$work" "$prefix"
mkdir -p "$work/logs" "$work/src" "$work/build" "$stage/lib/pkgconfig"
exec 4>&2
began=$SECONDS

log "fetching sources into $srcs"
# In the background so that set -e holds inside it.
fetch_sources >"$work/logs/sources.log" 2>&1 &
wait $! || { tail -n 40 "$work/logs/sources.log" >&2; die "fetching sources failed"; }
log "sources ready in $((SECONDS - began)) s"

export PKG_CONFIG=pkg-config PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig:$stage/share/pkgconfig PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR
zlib_args=(-DZLIB_LIBRARY="$stage/lib/libz.a" -DZLIB_INCLUDE_DIR="$stage/include")
write_cross_files
log "building with $jobs jobs each; logs in $work/logs"
build_all
finish_prefix
mv "$stage" "$prefix"
rm -rf "$work"
rm -f "$cache/.lock-$key"
log "built in $((SECONDS - began)) s: $prefix"
echo "$prefix" >&3
