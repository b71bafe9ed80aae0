#!/usr/bin/env bash
# Kills `tabmend update` with SIGKILL at chosen system calls of a run over a
# small sample installation, runs it again, and checks with an independent
# reader (Perl XBase) that the data tables hold exactly the records of a run
# that was never cut off.
#
#   tools/kill_test.sh TABMEND TABMEND_SAMPLE [POINTS_PER_CALL] [RECORDS]
#
# For each traced system call the clean run's count is taken and the kill
# is injected at POINTS_PER_CALL places spread over it (default 6), with
# strace -e inject=CALL:signal=KILL:when=N. Needs strace and the Perl XBase
# module (apt packages strace, libdbd-xbase-perl).
set -u
tabmend=$1
sample=$2
per_call=${3:-6}
records=${4:-20}
release=1.65.0.100
here=$(cd "$(dirname "$0")" && pwd)
dump="$here/../tests/xbase/table/tools/xbase_dump.pl"
calls=(unlink rename pwrite64 write fdatasync fsync ftruncate openat)

# LeakSanitizer cannot run under ptrace; a sanitizer build's traced runs
# go without it (the untraced runs keep it).
traced_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

command -v strace >/dev/null || { echo "kill_test: strace is not installed"; exit 1; }
perl -MXBase -e1 2>/dev/null || { echo "kill_test: Perl XBase is not installed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The folders go in a registry file of our own: a killed command could not
# remove the temporary one it writes for --server, --install and --data.
registry() {  # registry ROOT: writes ROOT.reg naming ROOT's folders
  printf 'REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\n"ServerDirectory"="%s"\n"InstallDirectory"="%s"\n"DataDirectory"="%s"\n' \
    "$1/server" "$1/install" "$1/data" >"$1.reg"
}
update() {  # update ROOT: one run of the command over ROOT's folders
  registry "$1"
  "$tabmend" update --registry "$1.reg"
}

# One line per record of every table of ROOT/data, as the independent reader
# sees it, and the list of files.
tables_of() {
  (cd "$1/data" && ls) || return 1
  for dbf in "$1"/data/*.dbf; do
    echo "== $(basename "$dbf")"
    perl "$dump" "$dbf" || return 1
  done
}

"$sample" --out "$work/site" --release "$release" --records "$records" >/dev/null || exit 1
cp -a "$work/site" "$work/clean"
update "$work/clean" || { echo "kill_test: the clean run failed"; exit 1; }
tables_of "$work/clean" >"$work/expected" || exit 1

cp -a "$work/site" "$work/count"
registry "$work/count"
ASAN_OPTIONS=$traced_asan strace -f -c -U name,calls -o "$work/counts" -e trace="$(IFS=,; echo "${calls[*]}")" \
  "$tabmend" update --registry "$work/count.reg" || exit 1

tried=0
failed=0
for call in "${calls[@]}"; do
  total=$(awk -v c="$call" '$1 == c { print $2 }' "$work/counts")
  [ -n "$total" ] && [ "$total" -gt 0 ] || continue
  points=$per_call
  [ "$points" -gt "$total" ] && points=$total
  for ((i = 1; i <= points; i++)); do
    when=$(( (total * i + points - 1) / points ))
    [ "$when" -lt 1 ] && when=1
    rm -rf "$work/run"
    cp -a "$work/site" "$work/run"
    registry "$work/run"
    # In the background, so that the shell does not report the kill.
    ASAN_OPTIONS=$traced_asan strace -f -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$when" \
      "$tabmend" update --registry "$work/run.reg" >/dev/null 2>&1 &
    wait $! 2>/dev/null
    tried=$((tried + 1))
    if ! message=$(update "$work/run" 2>&1); then
      echo "kill_test: killed at $call #$when of $total: the next run failed: $message"
      failed=$((failed + 1))
      continue
    fi
    if ! tables_of "$work/run" >"$work/actual" || ! cmp -s "$work/expected" "$work/actual"; then
      echo "kill_test: killed at $call #$when of $total: the tables differ from a clean run"
      diff "$work/expected" "$work/actual" | head -5
      failed=$((failed + 1))
    fi
  done
done

echo "kill_test: $tried kill points tried, $failed failed"
[ "$tried" -gt 0 ] && [ "$failed" -eq 0 ]
