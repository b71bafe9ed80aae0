#!/usr/bin/env bash
# One whole update run through tabmend.dll under Wine next to the native
# build's run over a copy of the same installation.
# Usage: wine_ratio.sh PREFIX SAMPLE TABMEND WINHOST DLL [CLAIMS [ARCHIVES [RELEASE [FOLDER]]]]
#   PREFIX    a Wine prefix (made, and removed afterwards, when it does not exist)
#   SAMPLE    the native tabmend-sample, TABMEND the native command
#   CLAIMS    claims of each family (institutional, professional), spread
#             evenly over the data folder and ARCHIVES archive folders below
#             each root; every other data table holds as many records as a
#             claim table (default 20000, 3 archive folders)
#   RELEASE   the installed release (default 1.65.0.100: every conversion runs)
#   FOLDER    where the installation goes; kept when given (default: a
#             temporary folder, removed)
# Writes the installation, copies it twice, runs `tabmend update` on one copy
# and winhost's UpdateDatabaseStructures on the other, checks that both
# succeeded and left the same bytes, and prints both times and their ratio.
# The Wine time is the entry call itself, as winhost measures it; the
# process's start-up (an empty winhost with the server kept alive) and the
# whole winhost run are printed beside it.
set -eu
prefix=$1 sample=$2 tabmend=$3 winhost=$4 dll=$5
claims=${6:-20000} archives=${7:-3} release=${8:-1.65.0.100} folder=${9:-}
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$folder
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/wine-ratio-XXXXXX")
else
  rm -rf "$work"
  mkdir -p "$work"
fi
own_prefix=
if [ ! -d "$prefix/drive_c" ]; then
  "$here/../../tests/wine/wine_prefix.sh" setup "$prefix"
  own_prefix=1
fi
cleanup() {
  if [ -z "$folder" ]; then rm -rf "$work"; fi
  if [ -n "$own_prefix" ]; then "$here/../../tests/wine/wine_prefix.sh" cleanup "$prefix"; fi
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

per_folder=$((claims / (archives + 1)))
[ "$per_folder" -gt 0 ] || { echo "wine_ratio: too few claims"; exit 2; }
"$sample" --out "$work/site" --release "$release" --records "$per_folder" \
  --archives "$archives" >/dev/null
cp -a "$work/site" "$work/native"
mv "$work/site" "$work/wine"
echo "installation of $release: $per_folder records a table in the data folder and in" \
     "$archives archive folders of each root, $(du -sm "$work/wine" | cut -f1) MB"

start=$(now)
"$tabmend" update --quiet --server "$work/native/server" --install "$work/native/install" \
  --data "$work/native/data"
native=$(seconds "$start" "$(now)")

# A server that outlives each client for a minute (unless one runs already),
# so that the runs below do not each start one.
wineserver -p60 </dev/null >/dev/null 2>&1 || true
# Through files: Wine's background processes would keep a pipe open.
# The second of two empty runs: the first may still be waking the prefix.
for _ in 1 2; do
  start=$(now)
  wine "$winhost" >"$work/empty.out" 2>&1 </dev/null
  empty=$(seconds "$start" "$(now)")
done
site=$(winpath "$work/wine")
start=$(now)
rc=0
wine "$winhost" --dll "$(winpath "$dll")" --reg "ServerDirectory=$site\\server" \
  --reg "InstallDirectory=$site\\install" --reg "DataDirectory=$site\\data" \
  --call UpdateDatabaseStructures --expect-result 0 --expect-count 0 --print-seconds \
  >"$work/wine.out" 2>&1 </dev/null || rc=$?
whole=$(seconds "$start" "$(now)")
if [ $rc != 0 ]; then
  cat "$work/wine.out"
  echo "wine_ratio: the run under Wine failed"
  exit 1
fi
call=$(sed -n 's/^seconds=//p' "$work/wine.out")

if ! diff -r "$work/native" "$work/wine" >"$work/diff.out"; then
  head -20 "$work/diff.out"
  echo "wine_ratio: the two runs left different files"
  exit 1
fi
echo "both runs succeeded and left the same bytes ($(du -sm "$work/wine" | cut -f1) MB)"
echo "native run: $native s"
echo "run under Wine: $call s in the entry; $whole s for all of winhost; an empty winhost: $empty s"
awk -v w="$call" -v n="$native" 'BEGIN { printf "Wine / native = %.2f\n", (n > 0 ? w / n : 0) }'
