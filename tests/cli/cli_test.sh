#!/usr/bin/env bash
# The command's exit codes, messages and registry options.
set -u
tabmend=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check WHAT EXPECTED_STATUS EXPECTED_STDERR -- command...
  local what=$1 want_status=$2 want_err=$3
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" != "$want_status" ]; then
    echo "FAIL $what: status $status, expected $want_status"; cat "$work/err"; fail=1
  elif [ -n "$want_err" ] && ! grep -qF -- "$want_err" "$work/err"; then
    echo "FAIL $what: stderr lacks '$want_err'"; cat "$work/err"; fail=1
  else
    echo "ok   $what"
  fi
}
mkdir -p "$work/srv/data" "$work/inst" "$work/tmp"
unset TABMEND_REGISTRY
# The command's own temporary files go below this test's folder, where
# nothing else writes.
export TMPDIR="$work/tmp"
check "help" 0 "" -- "$tabmend" --help
grep -q "restore-revcodes" "$work/out" || { echo "FAIL help text"; fail=1; }
check "no command" 2 "no command" -- "$tabmend"
check "unknown command" 2 "unknown command" -- "$tabmend" frobnicate
check "empty registry" 1 "Unable to locate (or create) critical directories." -- "$tabmend" reindex
check "directories given" 0 "" -- "$tabmend" restore-revcodes --install "$work/inst" --data "$work/srv/data"
[ -d "$work/inst/update/backup" ] || { echo "FAIL working folders not created"; fail=1; }
[ -z "$(ls -A "$work/tmp")" ] || { echo "FAIL temporary registry file left behind:" "$work"/tmp/*; fail=1; }
TMPDIR="$work/none" check "temporary registry file goes to TMPDIR" 2 \
  "cannot write a temporary registry file in $work/none" -- \
  "$tabmend" restore-revcodes --install "$work/inst" --data "$work/srv/data"
printf 'REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\r\n"InstallDirectory"="%s"\r\n"DataDirectory"="%s"\r\n' \
  "$work/inst" "$work/srv/nodata" >"$work/r.reg"
check "registry file, data folder missing" 1 "Error restoring Revenue Code charge data [Unable to locate" -- \
  "$tabmend" restore-revcodes --registry "$work/r.reg"
exit $fail
