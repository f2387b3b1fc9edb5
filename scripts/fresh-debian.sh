#!/usr/bin/env bash
# Proves the README's commands on a bare Debian 12: debootstrap's minimal variant in a folder,
# with the security and updates sources an installed system has, then only git; this checkout's
# committed HEAD cloned into it; `bash scripts/run.sh -shots DIR` and then (unless "run" is
# given) `bash scripts/test.sh` run in a chroot and timed. Needs root and debootstrap; minutes.
# Usage: sudo bash scripts/fresh-debian.sh [run|test] [FOLDER]   (FOLDER: made afresh, kept)
# FRESH_CPUS=0-5 runs the chroot on those CPUs only (taskset), so that nproc counts them alone.
set -euo pipefail
what=${1:-test}
here=$(cd "$(dirname "$0")/.." && pwd)
root=${2:-$(mktemp -d "${TMPDIR:-/tmp}/fresh-debian.XXXXXX")}
mirror=http://deb.debian.org/debian
[ -e "$root/etc" ] && { echo "fresh-debian: $root is not empty" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh-debian: install debootstrap first" >&2; exit 1; }

mounted=()
unmount() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R "${mounted[i]}" 2>/dev/null || true; done
}
trap unmount EXIT

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q --bare "$here" "$root/srv/recomp.git"
git -C "$root/srv/recomp.git" update-ref refs/heads/fresh "$(git -C "$here" rev-parse HEAD)"
for m in proc:proc sys:/sys dev:/dev dev/shm:tmpfs; do
  dir=$root/${m%%:*} src=${m#*:}
  mkdir -p "$dir"
  case $src in
    proc) mount -t proc proc "$dir" ;;
    tmpfs) mount -t tmpfs shm "$dir" ;;
    *) mount --rbind "$src" "$dir" ;;
  esac
  mounted+=("$dir")
done

cat >"$root/tmp/fresh.sh" <<'INSIDE'
set -u
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq && apt-get install -y -qq --no-install-recommends git >/dev/null
git clone -q -b fresh /srv/recomp.git /root/recomp && cd /root/recomp
t=$SECONDS
bash scripts/run.sh -shots /tmp/shots || { echo "fresh-debian: run.sh failed"; exit 1; }
echo "fresh-debian: run.sh -shots passed in $((SECONDS - t)) s: $(ls /tmp/shots | wc -l) screenshots"
[ "$1" = run ] && exit 0
t=$SECONDS
bash scripts/test.sh || { echo "fresh-debian: test.sh failed"; exit 1; }
echo "fresh-debian: test.sh passed in $((SECONDS - t)) s"
INSIDE
cpus=()
[ -n "${FRESH_CPUS:-}" ] && cpus=(taskset -c "$FRESH_CPUS")
"${cpus[@]}" chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-xterm}" LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash /tmp/fresh.sh "$what"
