#!/usr/bin/env bash
# `tabmend check` on generated installations: a sound one passes, planted
# damage and old structures are named with what to run, the JSON is what
# the manual page shows, every command has its --help, and no run changes a
# byte, a file or a folder of the installation.
# Usage: check_test.sh TABMEND TABMEND_SAMPLE
set -u
tabmend=$1 sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL $*"; fail=1; }

# Every path below the folder with its type, size, mode, time and content.
snapshot() {
  (cd "$1" && find . -printf '%y %p %s %m %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}

# An installation of release $2 in $1, its tables listed in QUILLON.INI and
# a few of them also in a claim archive folder.
make_site() {
  "$sample" --out "$1" --release "$2" --records 5 >/dev/null || { bad "tabmend-sample $2"; return; }
  { printf '[Database Tables]\r\n'
    for f in "$1"/data/*.dbf; do b=$(basename "$f" .dbf); printf '%s.DBF=\r\n' "${b^^}"; done
  } >"$1/install/QUILLON.INI"
  mkdir -p "$1/data/archub92/2004" "$1/data/arch1500/old"
  cp "$1"/data/patient.* "$1"/data/upin.* "$1/data/archub92/2004/"
  cp "$1"/data/payer.* "$1/data/arch1500/old/"
}

# run NAME STATUS SITE ARGS...: runs check, compares the exit status, and
# fails when the installation changed.
run() {
  local name=$1 want=$2 site=$3
  shift 3
  snapshot "$site" >"$work/before"
  "$tabmend" check --server "$site/server" --install "$site/install" --data "$site/data" "$@" \
    >"$work/out" 2>"$work/err"
  local status=$?
  snapshot "$site" >"$work/after"
  [ "$status" = "$want" ] || { bad "$name: status $status, expected $want"; cat "$work/out" "$work/err"; }
  cmp -s "$work/before" "$work/after" || { bad "$name: the installation changed"; diff "$work/before" "$work/after" | head; }
}

json() {  # json PYTHON_EXPRESSION_ON_d: fails unless it is true of the last output
  /usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if eval(sys.argv[2]) else 1)' \
    "$work/out" "$1" || bad "json: $1"
}

site=$work/sound
make_site "$site" 3.2.0.0
run "sound installation" 0 "$site"
grep -q '^sound: [0-9]* tables in 3 folders, release 3.2.0.0$' "$work/out" || { bad "sound summary"; cat "$work/out"; }
[ -e "$site/install/update" ] && bad "the check created the working folders"

run "sound installation as JSON" 0 "$site" --json
json 'sorted(d) == ["installation", "problems", "sound", "tables"] and d["sound"] is True and d["problems"] == []'
json 'sorted(d["installation"]) == ["config", "data", "first_update", "install", "release", "server"]'
json 'd["installation"]["release"] == "3.2.0.0" and d["installation"]["first_update"] is None'
json 'd["installation"]["config"].endswith("\\install\\QUILLON.INI")'
json 'all(sorted(t) == ["folder", "memo_fields", "notes", "opened", "records", "sound", "source", "table", "tags"] for t in d["tables"])'
json 'all(t["sound"] and t["opened"] and t["records"] == 6 for t in d["tables"])'
json '{t["source"] for t in d["tables"]} == {"listed", "archive"}'
json 'any(t["table"] == "PATIENT.DBF" and t["memo_fields"] > 0 and t["tags"] for t in d["tables"])'

# Damage of three kinds in three places.
python3 - "$site" <<'PY'
import sys, struct
site = sys.argv[1]
def edit(path, change):
    b = bytearray(open(path, 'rb').read()); change(b); open(path, 'wb').write(bytes(b))
def count_off(b):
    b[4:8] = struct.pack('<I', struct.unpack('<I', b[4:8])[0] + 2)
edit(site + '/data/payer.dbf', count_off)
edit(site + '/data/archub92/2004/patient.dbt', lambda b: b.__delitem__(slice(512, None)))
def first_record_changed(b):  # a byte of the first record, after the deletion flag
    header = struct.unpack('<H', b[8:10])[0]
    b[header + 1] = ord('~') if b[header + 1] != ord('~') else ord('!')
edit(site + '/data/upin.dbf', first_record_changed)
PY
run "damaged installation" 1 "$site"
grep -qF 'data\PAYER.DBF: the header counts 8 records, the file holds 6 -- run `tabmend reindex`' "$work/out" ||
  bad "count line"
grep -q 'archub92\\2004\\patient.dbf: the memo of record .* -- restore it from a backup' "$work/out" || bad "memo line"
grep -q 'data\\UPIN.DBF: tag .* -- run `tabmend reindex`' "$work/out" || bad "index line"
grep -q '^not sound: ' "$work/out" || bad "damaged summary"
[ $fail = 0 ] || cat "$work/out"
run "damaged installation as JSON" 1 "$site" --json
json 'd["sound"] is False and all(sorted(p) == ["action", "detail", "folder", "kind", "table"] for p in d["problems"])'
json '{p["kind"] for p in d["problems"]} == {"header", "memo", "index"}'
json '[t["table"] for t in d["tables"] if not t["sound"]] == ["PAYER.DBF", "UPIN.DBF", "patient.dbf"]'

old=$work/old
make_site "$old" 1.83.0.200
run "old release" 1 "$old"
grep -q 'its structure is older than release 1.83.0.200 expects (update.*) -- run `tabmend update`' "$work/out" ||
  { bad "old structure line"; cat "$work/out"; }
run "old release as JSON" 1 "$old" --json
json 'd["installation"]["first_update"] == 139 and "old-structure" in {p["kind"] for p in d["problems"]}'

# Texts that need escapes survive as one JSON string each: a quote, a tab,
# a byte that is no UTF-8 (read as U+00E9) and one that is (U+00FC).
odd=$work/$'q"u\tote\xe9\xc3\xbc'
mkdir -p "$odd/data" "$odd/install" "$odd/server"
run "folder names that need escapes" 1 "$odd" --json
json 'd["installation"]["data"].endswith("q\"u\tote\u00e9\u00fc\\data\\") and d["problems"][0]["kind"] == "configuration"'

for command in update reindex backup-revcodes restore-revcodes check; do
  "$tabmend" "$command" --help >"$work/out" 2>&1 || bad "$command --help: status $?"
  grep -q "^usage: tabmend $command" "$work/out" || bad "$command --help text"
done
"$tabmend" reindex --json >/dev/null 2>&1
[ $? = 2 ] || bad "--json outside check is a usage error"
[ $fail = 0 ] && echo "ok   check"
exit $fail
