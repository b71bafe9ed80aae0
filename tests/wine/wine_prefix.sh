#!/usr/bin/env bash
# Creates (setup) or removes (cleanup) the throwaway Wine prefix that the
# Windows cases run in. Works as root and without a display.
set -eu
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
  setup)
    rm -rf "$prefix"
    mkdir -p "$prefix"
    wineboot -i </dev/null >"$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
    wineserver -w
    # One server for all cases, so that each case does not start its own.
    wineserver -p </dev/null >/dev/null 2>&1
    ;;
  cleanup)
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix" "$prefix.log"
    ;;
esac
