#!/bin/sh
# Runs ini_probe under Wine over every INI file of a folder and checks that
# the Windows seam and the portable reader both give the key names recorded
# next to each file (NAME.keys).
#   ini_compare.sh PROBE_EXE FIXTURE_DIR
set -eu
probe=$1
dir=$2
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'wineserver -w 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$work/prefix"
  mkdir "$WINEPREFIX"
  export WINEPREFIX
fi
cd "$dir"
files=$(ls *.ini)
for f in $files; do
  echo "== $f"
  cat "${f%.ini}.keys"
done > "$work/expected.txt"
# shellcheck disable=SC2086
wine "$probe" --system $files > "$work/system.txt"
# shellcheck disable=SC2086
wine "$probe" --reader $files > "$work/reader.txt"
status=0
diff -u "$work/expected.txt" "$work/system.txt" || status=1
diff -u "$work/expected.txt" "$work/reader.txt" || status=1
exit $status
