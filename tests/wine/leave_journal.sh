#!/usr/bin/env bash
# Leaves in the sample installation SITE what a run killed while it put the
# new "submit" table in place leaves behind: the backup, the live .dbf gone,
# a staged copy cut short, and the journal that names the backup (with the
# Windows paths the library sees under Wine).
# Usage: leave_journal.sh SITE
set -eu
site=$1
win=$(printf 'Z:%s' "$site" | tr / '\\')
backup="$site/install/update/backup"
mkdir -p "$backup"
cp "$site/data/submit.dbf" "$site/data/submit.mdx" "$backup/"
rm "$site/data/submit.dbf"
head -c 100 "$backup/submit.dbf" >"$site/data/submit.~bf"
copy="$win\\install\\update\\backup\\"
printf 'tabmend replacement journal 1\nupdate\t0092\nfile\t\tsubmit.dbf\t%s\nfile\t\tsubmit.mdx\t%s\nend\n' \
  "$copy" "$copy" >"$site/install/update/replace.jnl"
