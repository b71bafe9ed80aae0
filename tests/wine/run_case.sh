#!/usr/bin/env bash
# Runs one case of the Windows test host under Wine: a fresh work folder
# (passed as @W@), then winhost with the DLL and the case's arguments.
# Usage: run_case.sh PREFIX WINHOST DLL [--setup CMD] [--verify CMD] ARGS...
# A setup command runs first, a verify command after the host succeeded;
# both see the work folder's POSIX path as $W and fail the case when they do.
set -eu
prefix=$1 winhost=$2 dll=$3
shift 3
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/tabmend-wine-XXXXXX")
trap 'rm -rf "$work"' EXIT
setup= verify=
while [ "${1:-}" = "--setup" ] || [ "${1:-}" = "--verify" ]; do
  if [ "$1" = "--setup" ]; then setup=$2; else verify=$2; fi
  shift 2
done
if [ -n "$setup" ]; then
  W=$work bash -c "set -e; $setup" || { echo "setup failed"; exit 1; }
fi
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
# Through a file: Wine's background processes outlive the case and would
# keep a pipe to the test runner open.
rc=0
wine "$winhost" --dll "$(winpath "$dll")" --work "$(winpath "$work")" "$@" >"$work.out" 2>&1 </dev/null || rc=$?
cat "$work.out"
rm -f "$work.out"
if [ $rc = 0 ] && [ -n "$verify" ]; then
  W=$work bash -c "set -e; $verify" || { echo "verify failed"; exit 1; }
fi
exit $rc
