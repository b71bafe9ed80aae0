#!/usr/bin/env bash
# Runs tabmend.exe under Wine and checks its exit status and output.
# Usage: run_command.sh PREFIX EXE STATUS TEXT ARGS...
set -u
prefix=$1 exe=$2 want_status=$3 want_text=$4
shift 4
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Through a file: Wine's background processes would keep a pipe open.
wine "$exe" "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
[ "$status" = "$want_status" ] || { echo "exit status $status, expected $want_status"; exit 1; }
grep -qF -- "$want_text" "$out" || { echo "output lacks: $want_text"; exit 1; }
