#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the Windows build's tests.
# With --tty first, inside a pseudo terminal: Wine makes pseudo consoles only when its own
# standard streams are a terminal.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES-mscoree,mshtml=}
if [ "${1:-}" = --tty ]; then
  shift
  # Wine's console draws each character between cursor hide and show: drop those for the log.
  script -qec "$(printf '%q ' wine "$@")" /dev/null |
    sed -u -e 's/\x1b\[?25[lh]//g' -e 's/\x1b\[K\x1b\[1C/ /g'
  exit "${PIPESTATUS[0]}"
fi
exec wine "$@"
