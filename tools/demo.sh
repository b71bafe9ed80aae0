#!/usr/bin/env bash
# The main job, end to end: sets everything up, builds the command and the
# sample generator, writes an installation of an older release into a
# temporary folder, runs `tabmend update` on it the way the installer would
# (the release comes from the file version of its QUILLON.EXE) and shows
# what changed in the table structures; then runs it once more, which finds
# nothing left to do.
# Usage: tools/demo.sh [--no-setup] [--keep] [--release X.Y.Z.W]
set -eu
cd "$(dirname "$0")/.."
setup=1 keep=0 release=1.83.0.200
while [ $# -gt 0 ]; do
  case $1 in
    --no-setup) setup=0 ;;
    --keep) keep=1 ;;
    --release) release=$2; shift ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
  shift
done
[ $setup = 1 ] && bash tools/setup.sh
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/native tabmend_cli tabmend_sample >/dev/null
tabmend=build/native/src/tabmend

site=$(mktemp -d "${TMPDIR:-/tmp}/tabmend-demo-XXXXXX")
[ $keep = 1 ] || trap 'rm -rf "$site"' EXIT
build/native/tools/tabmend-sample --out "$site" --release "$release"
echo "sample installation of release $release in $site"
dirs=(--server "$site/server" --install "$site/install" --data "$site/data")

perl tools/table_structures.pl "$site/data" >"$site/before.txt"
run() {
  echo "\$ tabmend $*"
  if "$tabmend" "$@"; then echo "  -> success"; else echo "  -> failed (exit $?)"; fi
}
run update "${dirs[@]}"
perl tools/table_structures.pl "$site/data" >"$site/after.txt"
echo "table structures that changed (- before, + after):"
diff "$site/before.txt" "$site/after.txt" | sed -n 's/^</  -/p; s/^>/  +/p' || true
run update "${dirs[@]}"
