#!/usr/bin/env bash
# Runs tls_windows_test.exe under Wine against the fake code host over https on loopback, with
# the host's certificate and one of another authority, made here, to trust.
# Usage: wine_tls_test.sh TLS_TEST_EXE FAKE_HOST
set -u
exe=$1 fake_host=$2
dir=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
windows() { printf 'Z:%s' "${1//\//\\}"; }

mkdir "$dir/site"
echo "hello over tls" > "$dir/site/hello.txt"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost -keyout "$dir/other-key.pem" -out "$dir/other.pem" >/dev/null 2>&1 ||
  fail "openssl could not make the other certificate"
mkfifo "$dir/hold"
"$fake_host" "$dir/site" https < "$dir/hold" > "$dir/web" &
server=$!
exec 3> "$dir/hold"
for _ in $(seq 300); do [ "$(wc -l < "$dir/web")" -ge 2 ] && break; sleep 0.1; done
{ read -r web; read -r ca; } < "$dir/web"
[ -n "${ca:-}" ] || fail "no fake host"
FAKE_HTTPS=$web FAKE_CA=$(windows "$ca") OTHER_CA=$(windows "$dir/other.pem") wine "$exe"
