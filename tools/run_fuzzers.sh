#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each, on a copy of
# its seed corpus. Usage: tools/run_fuzzers.sh BUILD_DIR SECONDS
set -eu
build=$1 seconds=$2
status=0
while read -r exe corpus; do
  [ -n "$exe" ] || continue
  name=$(basename "$exe")
  work=$(mktemp -d)
  if [ -d "$corpus/$name" ]; then
    cp -r "$corpus/$name/." "$work/"
  elif [ -d "$corpus" ]; then
    find "$corpus" -maxdepth 1 -type f -exec cp {} "$work/" \;
  fi
  echo "--- $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$work" >"$work.log" 2>&1; then
    tail -60 "$work.log"; status=1
  else
    grep -E '^#[0-9]+' "$work.log" | tail -1 || true
  fi
  rm -rf "$work" "$work.log"
done <"$build/fuzzers.txt"
exit $status
