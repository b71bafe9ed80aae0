#!/bin/sh
# Runs engine_check in a fresh work folder, natively or under Wine.
#   run_check.sh [--wine PREFIX] PROGRAM GROUP...
set -eu
prefix=
if [ "$1" = "--wine" ]; then
  prefix=$2
  shift 2
fi
program=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/tabmend-engine-XXXXXX")
trap 'rm -rf "$work" "$work.out"' EXIT
rc=0
if [ -n "$prefix" ]; then
  export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Through a file: Wine's background processes outlive the program and
  # would keep a pipe to the test runner open.
  wine "$program" "Z:$(printf '%s' "$work" | tr / '\\')" "$@" >"$work.out" 2>&1 </dev/null || rc=$?
  cat "$work.out"
else
  "$program" "$work" "$@" || rc=$?
fi
exit $rc
