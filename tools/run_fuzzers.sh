#!/usr/bin/env bash
# Runs every fuzz target found in a fuzz build for a bounded time each, on a
# copy of its seed corpus (fuzz/<area>/corpus/<target>/ when present).
# Usage: tools/run_fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1 seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for exe in $(find "$build/fuzz" -maxdepth 2 -type f -perm -u+x -name 'fuzz_*' | sort); do
  name=$(basename "$exe")
  area=$(basename "$(dirname "$exe")")
  work=$(mktemp -d)
  seeds="$root/fuzz/$area/corpus/$name"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
  echo "--- $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$work" 2>"$work.log"; then
    tail -50 "$work.log"; status=1
  else
    grep -E '^(#[0-9]+.*DONE|Done)' "$work.log" | tail -1 || true
  fi
  rm -rf "$work" "$work.log"
done
exit $status
