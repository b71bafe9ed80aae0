#!/bin/sh
# Runs a Windows program under Wine in a fresh, throw-away prefix (unless
# WINEPREFIX is set).   wine_run.sh PROGRAM ARGS...
set -eu
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'wineserver -w 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$work/prefix"
  mkdir "$WINEPREFIX"
  export WINEPREFIX
fi
wine "$@"
