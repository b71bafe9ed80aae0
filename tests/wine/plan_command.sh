#!/usr/bin/env bash
# `tabmend.exe plan`, `update` and `check` under Wine, the folders read from
# the registry: the plan changes nothing and names the updates and folders
# that the run then works on, the run prints its lines and summary, a failed
# run says what it put back beside the entry's text, and check names a
# cut-off run's journal.
# Usage: plan_command.sh PREFIX TABMEND_EXE TABMEND_SAMPLE
set -u
prefix=$1 exe=$2 sample=$3
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/tabmend-wine-plan-XXXXXX")
key='HKCU\Software\Tessaro\Quillon\General'
# The prefix's registry is shared by the cases: leave it as it was found.
trap 'wine reg delete "$key" /f >/dev/null 2>&1 </dev/null; rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL $*"; fail=1; }
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
snapshot() {
  (cd "$1" && find . -printf '%y %p %s %m %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}
use_site() {
  for v in ServerDirectory:server InstallDirectory:install DataDirectory:data; do
    wine reg add "$key" /v "${v%%:*}" /t REG_SZ /d "$(winpath "$1/${v#*:}")" /f >/dev/null 2>&1 </dev/null ||
      { echo "cannot write the registry"; exit 1; }
  done
}
# run STATUS ARGS...: standard output (without carriage returns) in
# $work/out, standard error in $work/err; through files, as Wine's
# background processes would keep a pipe open.
run() {
  local want=$1
  shift
  wine "$exe" "$@" >"$work/raw" 2>"$work/err" </dev/null
  local status=$?
  tr -d '\r' <"$work/raw" >"$work/out"
  [ "$status" = "$want" ] || { bad "$*: exit status $status, expected $want"; cat "$work/out" "$work/err"; }
}

site=$work/site
"$sample" --out "$site" --release 1.83.0.200 --archives 1 >/dev/null || { echo "tabmend-sample failed"; exit 1; }
use_site "$site"
snapshot "$site" >"$work/before"
run 0 plan --json
cp "$work/out" "$work/plan.json"
run 0 plan
snapshot "$site" >"$work/after"
cmp -s "$work/before" "$work/after" || bad "the plan changed the installation"
grep -q '^installed release 1.83.0.200 (from the file version of QUILLON.EXE), first update Update0139' "$work/out" ||
  { bad "plan text"; cat "$work/out"; }
run 0 update
grep -qE '^Update0140: bsprov in the data folder, 3 records carried, [0-9.]+ s$' "$work/out" || { bad "update line"; cat "$work/out"; }
grep -q '^done: release 1.83.0.200, ' "$work/out" || bad "update summary"
python3 - "$work/plan.json" "$work/out" <<'PY' || bad "plan and run differ"
import json, re, sys
plan = json.load(open(sys.argv[1]))
planned = [u["number"] for u in plan["updates"] if u["verdict"] == "needed" and not u["introduction"]]
done = [int(m.group(1)) for m in re.finditer(r"^Update(\d{4}): ", open(sys.argv[2]).read(), re.M)]
if planned != done:
    print("planned:", planned, "\ndone:   ", done)
    sys.exit(1)
PY

site=$work/fails
"$sample" --out "$site" --release 1.83.0.200 >/dev/null || { echo "tabmend-sample failed"; exit 1; }
rm "$site/server/update/clone/updt0068/bcelgrq.mdx"
use_site "$site"
run 1 plan
grep -qF 'Update0195  would fail: Update0195- Unable to copy clone table files.' "$work/out" || { bad "plan of a failing run"; cat "$work/out"; }
run 1 update --json
grep -qF 'Update0195- Unable to copy clone table files.' "$work/err" || bad "the entry's text on standard error"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if d["ok"] is False and d["failure"]["update"] == 195 and d["failure"]["put_back"] else 1)' \
  "$work/out" || { bad "JSON of a failed run"; cat "$work/out"; }

site=$work/cut
"$sample" --out "$site" --release 3.2.0.0 >/dev/null || { echo "tabmend-sample failed"; exit 1; }
{ printf '[Database Tables]\r\n'
  for f in "$site"/data/*.dbf; do b=$(basename "$f" .dbf); printf '%s.DBF=\r\n' "${b^^}"; done
} >"$site/install/QUILLON.INI"
mkdir -p "$site/install/update"
"$(dirname "$0")/leave_journal.sh" "$site"
use_site "$site"
run 1 check
grep -qF 'replace.jnl: Update0092 was cut off while it replaced submit' "$work/out" || { bad "check of a cut-off run"; cat "$work/out"; }
run 0 update --quiet
[ -s "$work/out" ] && bad "--quiet printed something"
run 0 check
[ $fail = 0 ] && echo "ok   plan, update and check under Wine"
exit $fail
