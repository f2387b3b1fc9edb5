#!/usr/bin/env bash
# Runs a Windows test program that makes a window under Wine, in a prefix of its own: the shared
# one's desktop has no display. Run with an X server of its own.
# Usage: wine_window_run.sh PROGRAM [ARG...]
set -u
dir=$(mktemp -d)
export WINEPREFIX=$dir/prefix
trap 'wineserver -k 2>/dev/null; rm -rf "$dir"' EXIT
timeout 240 wine "$@"
