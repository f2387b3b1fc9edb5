#!/usr/bin/env bash
# Installs what building and testing the installer needs, from Debian's packages; a minimal
# Debian 12 (debootstrap --variant=minbase) with git is enough to start from.
# Usage: scripts/deps.sh [run|test]   (run: enough to build and start; test: everything)
set -euo pipefail
what=${1:-test}
# CMake only recommends make and a C compiler, and recommends are not installed here.
run_pkgs=(cmake make gcc g++ pkg-config git libsdl2-dev libcairo2-dev libfreetype-dev
  libharfbuzz-dev libcurl4-openssl-dev ca-certificates libzip-dev libre2-dev nlohmann-json3-dev
  libutf8proc-dev libssl-dev fonts-noto-core fonts-noto-mono libx11-dev librsvg2-bin)
test_pkgs=(libgtest-dev libgmock-dev googletest libcpp-httplib-dev zlib1g-dev libbenchmark-dev
  xvfb xdotool xclip x11-utils x11-xserver-utils xauth zip unzip openssl curl python3 procps jq
  g++-mingw-w64-x86-64-posix wine wine64 libclang-rt-14-dev clang-format-14 desktop-file-utils
  xdg-user-dirs dpkg-dev file appstream icoutils osslsigncode)
pkgs=("${run_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}")
# dpkg-query fails for a package the machine has never heard of: that one is missing too.
installed=$({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${pkgs[@]}" 2>/dev/null || true; } |
  awk '$1 == "ii" { print $2 }')
missing=()
for p in "${pkgs[@]}"; do grep -qx "$p" <<<"$installed" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
echo "deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
