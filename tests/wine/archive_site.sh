#!/usr/bin/env bash
# The installation of the Windows cases with claim archive folders: a sample
# installation of a release whose updates all run, three archive folders
# below each root, one of them reached by a long name with spaces.
# Usage: archive_site.sh SAMPLE TABMEND WORK match|rollback
#   match     also hides archub92\2003 with the Windows attribute and runs the
#             native command over a copy without that folder (the native
#             build cannot see the attribute), into WORK/native
#   rollback  also removes the clone index of the last multi-folder update,
#             Update0201, and keeps the data folder as it was in WORK/before
# Runs under run_case.sh, which has set up Wine's environment.
set -eu
sample=$1 tabmend=$2 work=$3 mode=$4
"$sample" --out "$work/site" --release 2.16.0.100 --archives 3 >/dev/null
mv "$work/site/data/arch1500/2002" "$work/site/data/arch1500/Claims archived in 2002 and before"
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
case $mode in
  match)
    hidden=$work/site/data/archub92/2003
    cp -a "$hidden" "$work/hidden-before"
    wine cmd /c attrib +h "$(winpath "$hidden")" >/dev/null 2>&1 </dev/null
    wine cmd /c attrib "$(winpath "$hidden")" </dev/null 2>/dev/null | grep -q '^ *H' ||
      { echo "archive_site: the hidden attribute did not hold"; exit 1; }
    cp -a "$work/site" "$work/native"
    rm -rf "$work/native/data/archub92/2003"
    "$tabmend" update --server "$work/native/server" --install "$work/native/install" \
      --data "$work/native/data"
    # The run must have reached the archive folders, the long-named one too.
    long="arch1500/Claims archived in 2002 and before/bsclaim.dbf"
    if cmp -s "$work/site/data/$long" "$work/native/data/$long"; then
      echo "archive_site: the native run left the archive folders alone"
      exit 1
    fi
    ;;
  rollback)
    rm "$work/site/server/update/clone/updt0071/bsclaim.mdx"
    cp -a "$work/site/data" "$work/before"
    ;;
  *) echo "archive_site: unknown mode $mode"; exit 2 ;;
esac
