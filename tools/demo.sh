#!/usr/bin/env bash
# The main job, end to end: sets everything up, builds the command, writes a
# sample installation into a temporary folder and runs the command on it the
# way the installer would, showing what each step answered.
# Usage: tools/demo.sh [--no-setup] [--keep]
set -eu
cd "$(dirname "$0")/.."
setup=1 keep=0
for a in "$@"; do
  case $a in
    --no-setup) setup=0 ;;
    --keep) keep=1 ;;
    *) echo "unknown option $a"; exit 2 ;;
  esac
done
[ $setup = 1 ] && bash tools/setup.sh
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/native tabmend_cli >/dev/null
tabmend=build/native/src/tabmend

site=$(mktemp -d "${TMPDIR:-/tmp}/tabmend-demo-XXXXXX")
[ $keep = 1 ] || trap 'rm -rf "$site"' EXIT
mkdir -p "$site/server/data" "$site/install"
echo "sample installation in $site"
dirs=(--server "$site/server" --install "$site/install" --data "$site/server/data")

run() {
  echo "\$ tabmend $*"
  if "$tabmend" "$@"; then echo "  -> success"; else echo "  -> failed (exit $?)"; fi
}
run update --version 3.5.0.0 "${dirs[@]}"
run reindex "${dirs[@]}"
run backup-revcodes "${dirs[@]}"
echo "folders after the run:"
(cd "$site" && find . -type d | sort | sed 's/^/  /')
