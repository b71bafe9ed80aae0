#!/usr/bin/env bash
# `tabmend.exe check` under Wine, the folders read from the registry: a sound
# installation passes, a damaged one is named with what to run, and neither
# run changes a file or creates a folder.
# Usage: check_command.sh PREFIX TABMEND_EXE TABMEND_SAMPLE
set -u
prefix=$1 exe=$2 sample=$3
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/tabmend-wine-check-XXXXXX")
key='HKCU\Software\Tessaro\Quillon\General'
# The prefix's registry is shared by the cases: leave it as it was found.
trap 'wine reg delete "$key" /f >/dev/null 2>&1 </dev/null; rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL $*"; fail=1; }
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
snapshot() {
  (cd "$1" && find . -printf '%y %p %s %m %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}

site=$work/site
"$sample" --out "$site" --release 3.2.0.0 >/dev/null || { echo "tabmend-sample failed"; exit 1; }
{ printf '[Database Tables]\r\n'
  for f in "$site"/data/*.dbf; do b=$(basename "$f" .dbf); printf '%s.DBF=\r\n' "${b^^}"; done
} >"$site/install/QUILLON.INI"
mkdir -p "$site/data/archub92/2004"
cp "$site"/data/patient.* "$site/data/archub92/2004/"
for v in ServerDirectory:server InstallDirectory:install DataDirectory:data; do
  wine reg add "$key" /v "${v%%:*}" /t REG_SZ /d "$(winpath "$site/${v#*:}")" /f >/dev/null 2>&1 </dev/null ||
    { echo "cannot write the registry"; exit 1; }
done

# run NAME STATUS ARGS...: through a file, as Wine's background processes
# would keep a pipe open.
run() {
  local name=$1 want=$2
  shift 2
  snapshot "$site" >"$work/before"
  wine "$exe" check "$@" >"$work/out" 2>&1 </dev/null
  local status=$?
  snapshot "$site" >"$work/after"
  cat "$work/out"
  [ "$status" = "$want" ] || bad "$name: exit status $status, expected $want"
  cmp -s "$work/before" "$work/after" || bad "$name: the installation changed"
}

run "sound" 0
grep -q '^sound: [0-9]* tables in 2 folders, release 3.2.0.0' "$work/out" || bad "sound summary"
[ -e "$site/install/update" ] && bad "the check created the working folders"

python3 - "$site" <<'PY'
import sys, struct
path = sys.argv[1] + '/data/archub92/2004/patient.dbf'
b = bytearray(open(path, 'rb').read())
b[4:8] = struct.pack('<I', struct.unpack('<I', b[4:8])[0] + 2)
open(path, 'wb').write(bytes(b))
PY
run "damaged" 1
grep -qF 'archub92\2004\patient.dbf: the header counts' "$work/out" || bad "damage line"
grep -qF -- '-- run `tabmend reindex`' "$work/out" || bad "damage action"
run "damaged, as JSON" 1 --json
tr -d '\r' <"$work/out" | python3 -c 'import json,sys; d=json.load(sys.stdin); sys.exit(0 if d["sound"] is False and [p["kind"] for p in d["problems"]] == ["header"] else 1)' ||
  bad "JSON"
[ $fail = 0 ] && echo "ok   check under Wine"
exit $fail
