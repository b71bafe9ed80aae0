#!/usr/bin/env bash
# `tabmend plan`, and what `tabmend update` and `tabmend reindex` print:
# the plan changes nothing and names the updates and folders the run then
# works on, the run prints a line per update that did work and a summary
# (none with --quiet), its JSON has the manual page's shape, a failed run
# says where it stopped and what was put back beside the entry's own text,
# and check names a cut-off update's journal.
# Usage: progress_test.sh TABMEND TABMEND_SAMPLE
set -u
tabmend=$1 sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL $*"; fail=1; }

snapshot() {
  (cd "$1" && find . -printf '%y %p %s %m %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}
# run SITE STATUS COMMAND ARGS...: output in $work/out and $work/err.
run() {
  local site=$1 want=$2
  shift 2
  "$tabmend" "$@" --server "$site/server" --install "$site/install" --data "$site/data" \
    >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = "$want" ] || { bad "$*: status $status, expected $want"; cat "$work/out" "$work/err"; }
}
json() {  # json FILE PYTHON_EXPRESSION_ON_d
  /usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' \
    "$1" "$2" || bad "json ($(basename "$1")): $2"
}

# For each release: the plan, byte for byte harmless, and then the run
# doing what it said.
for release in 1.65.0.100 1.90.0.100 2.24.0.100 3.1.0.0; do
  site=$work/site-$release
  "$sample" --out "$site" --release "$release" --archives 2 --records 4 >/dev/null || bad "tabmend-sample $release"
  snapshot "$site" >"$work/before"
  run "$site" 0 plan --json
  cp "$work/out" "$work/plan.json"
  snapshot "$site" >"$work/after"
  cmp -s "$work/before" "$work/after" || { bad "plan $release changed the installation"; diff "$work/before" "$work/after" | head; }
  json "$work/plan.json" "d['release'] == '$release' and d['release_from'] == 'QUILLON.EXE' and d['would_succeed'] is True"
  run "$site" 0 plan
  grep -q "^installed release $release (from the file version of QUILLON.EXE)" "$work/out" || bad "plan $release text"
  run "$site" 0 update --json
  cp "$work/out" "$work/update.json"
  /usr/bin/python3 - "$work/plan.json" "$work/update.json" <<'PY' || bad "plan and run of $release differ"
import json, sys
plan, run = (json.load(open(p)) for p in sys.argv[1:])
planned = [(u["number"], f["folder"], [(t["table"], t["records"], t["records_at_least"]) for t in f["tables"]])
           for u in plan["updates"] if u["verdict"] == "needed" and not u["introduction"] for f in u["folders"]]
done = [(u["number"], f["folder"], [(t["table"], t["records"]) for t in f["tables"]])
        for u in run["updates"] for f in u["folders"]]
def agree(p, d):  # where a conversion adds records, the plan knows the least
    return p[:2] == d[:2] and len(p[2]) == len(d[2]) and all(
        pt == dt and (pr == dr or (least and dr >= pr)) for (pt, pr, least), (dt, dr) in zip(p[2], d[2]))
if len(planned) != len(done) or not all(agree(p, d) for p, d in zip(planned, done)):
    print("planned:", planned, "\ndone:   ", done)
    sys.exit(1)
PY
  json "$work/update.json" "d['ok'] is True and d['failure'] is None and d['release'] == '$release'"
  run "$site" 0 plan --json
  json "$work/out" "all(u['verdict'] != 'needed' for u in d['updates'])"
done

# The shapes the manual page gives.
json "$work/plan.json" 'sorted(d) == ["current", "failure", "first_update", "installation", "interrupted", "release", "release_from", "updates", "would_succeed"]'
json "$work/plan.json" 'all(sorted(u) == ["folders", "introduction", "message", "number", "verdict"] for u in d["updates"])'
json "$work/plan.json" 'all(sorted(t) == ["earlier_update", "records", "records_at_least", "table"] for u in d["updates"] for f in u["folders"] for t in f["tables"])'
json "$work/update.json" 'sorted(d) == ["failure", "first_update", "ok", "release", "updates", "updates_run"]'

# Lines and summary of a run, and none with --quiet.
site=$work/lines
"$sample" --out "$site" --release 1.83.0.200 --archives 1 >/dev/null || bad "tabmend-sample"
cp -r "$site" "$work/quiet"
run "$site" 0 update
grep -qE '^Update0140: bsprov in the data folder, 3 records carried, [0-9.]+ s$' "$work/out" || { bad "update line"; cat "$work/out"; }
grep -qE '^done: release 1\.83\.0\.200, [0-9]+ updates from Update0139 run, [0-9]+ updates replaced [0-9]+ tables in [0-9]+ folders?, [0-9]+ records carried' "$work/out" ||
  { bad "update summary"; cat "$work/out"; }
[ -s "$work/err" ] && bad "a run without a terminal draws no bar: $(cat "$work/err")"
run "$work/quiet" 0 update --quiet
[ -s "$work/out" ] || [ -s "$work/err" ] && bad "--quiet printed something"
run "$site" 0 update
grep -qx 'done: release 1.83.0.200, [0-9]* updates from Update0139 run, 0 updates replaced 0 tables in 0 folders, 0 records carried, [0-9.]* s' "$work/out" ||
  { bad "second run's summary"; cat "$work/out"; }
run "$site" 0 reindex
grep -qE '^reindexed .*BCPROV\.DBF, [0-9.]+ s$' "$work/out" || { bad "reindex line"; cat "$work/out"; }
grep -qE '^done: [0-9]+ tables reindexed' "$work/out" || bad "reindex summary"
run "$site" 0 reindex --quiet
[ -s "$work/out" ] && bad "reindex --quiet printed something"

# A run that fails late: the plan foresees it, the run puts back every
# table and says so, and the entry's text is on standard error unchanged.
site=$work/fails
"$sample" --out "$site" --release 1.83.0.200 --archives 1 >/dev/null || bad "tabmend-sample"
rm "$site/server/update/clone/updt0068/bcelgrq.mdx"
message='Update0195- Unable to copy clone table files.'
run "$site" 1 plan
grep -qF "Update0195  would fail: $message" "$work/out" || { bad "plan of a failing run"; cat "$work/out"; }
grep -qF "then the run stops at Update0195" "$work/out" || bad "plan's summary of a failing run"
content() { (cd "$1" && find . | sort && find . -type f -print0 | sort -z | xargs -0 md5sum); }
content "$site/data" >"$work/before"
run "$site" 1 update
content "$site/data" >"$work/after"
cmp -s "$work/before" "$work/after" || bad "the failed run left the data changed"
[ "$(cat "$work/err")" = "$message" ] || bad "stderr is not the entry's text: $(cat "$work/err")"
grep -qF "the run stopped at Update0195: $message" "$work/out" || { bad "stop line"; cat "$work/out"; }
grep -qE '^Rolled back: [0-9]+ files of [0-9]+ tables put back in 3 folders \(arch1500\\2001\\, archub92\\2001\\, data folder\)' "$work/out" || { bad "rollback line"; cat "$work/out"; }
grep -qF "The backups stay in " "$work/out" || bad "where the backups are"
run "$site" 1 update --json
json "$work/out" "d['ok'] is False and d['failure']['update'] == 195 and d['failure']['message'] == '$message'"
json "$work/out" "len(d['failure']['put_back']) > 0 and all(sorted(f) == ['file', 'folder', 'from', 'update'] for f in d['failure']['put_back'])"
json "$work/out" "{f['file'] for f in d['failure']['put_back']} >= {'bcprov.dbf', 'bcprov.dbt', 'bcprov.mdx'}"

# A run cut off while it put in the new submit table: check tells that the
# next run finishes it, not that submit is missing; update does finish it.
site=$work/cut
"$sample" --out "$site" --release 3.2.0.0 >/dev/null || bad "tabmend-sample"
{ printf '[Database Tables]\r\n'
  for f in "$site"/data/*.dbf; do b=$(basename "$f" .dbf); printf '%s.DBF=\r\n' "${b^^}"; done
} >"$site/install/QUILLON.INI"
mkdir -p "$site/install/update/backup"
cp "$site/data/submit.dbf" "$site/data/submit.mdx" "$site/install/update/backup/"
rm "$site/data/submit.dbf"
copy=$(printf '%s' "$site/install/update/backup/" | tr / '\\')
printf 'tabmend replacement journal 1\nupdate\t0092\nfile\t\tsubmit.dbf\t%s\nfile\t\tsubmit.mdx\t%s\nend\n' \
  "$copy" "$copy" >"$site/install/update/replace.jnl"
run "$site" 1 check
grep -qF 'replace.jnl: Update0092 was cut off while it replaced submit -- run `tabmend update`' "$work/out" ||
  { bad "check of a cut-off run"; cat "$work/out"; }
grep -qi 'submit.dbf:' "$work/out" && bad "check reported the cut-off table as damaged"
run "$site" 1 check --json
json "$work/out" '[p["kind"] for p in d["problems"]] == ["interrupted-update"]'
run "$site" 0 plan
grep -q '^an update was cut off' "$work/out" || bad "plan names the journal"
run "$site" 0 update
grep -qx 'done: release 3.2.0.0, the tables are current, nothing to do' "$work/out" || { bad "current release summary"; cat "$work/out"; }
run "$site" 0 check
run "$site" 0 update --json
json "$work/out" "d['release'] == '3.2.0.0' and d['first_update'] is None and d['ok'] is True and d['updates'] == []"
printf 'tabmend replacement journal 1\nupdate\t00x2\n' >"$site/install/update/replace.jnl"
run "$site" 1 check
grep -qF 'replace.jnl: an update was cut off, and its journal cannot be read' "$work/out" || { bad "unreadable journal"; cat "$work/out"; }

for command in plan update reindex; do
  "$tabmend" "$command" --help >"$work/out" 2>&1 || bad "$command --help: status $?"
  grep -q "^usage: tabmend $command" "$work/out" || bad "$command --help text"
done
"$tabmend" plan --quiet >/dev/null 2>&1
[ $? = 2 ] || bad "--quiet on plan is a usage error"
[ $fail = 0 ] && echo "ok   plan and progress"
exit $fail
