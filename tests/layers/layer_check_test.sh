#!/usr/bin/env bash
# The layer check passes on the source tree and fails on copies of it with a
# wrong-way include planted, across folders and across the engine's layers.
set -u
root=$1
check="$root/tools/check_layers.sh"
bash "$check" "$root/src" || { echo "FAIL: the source tree breaks its layers"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/layers.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fails=0
plant() {  # FILE INCLUDE: a copy of the tree where FILE includes INCLUDE
  rm -rf "$tmp/src" && cp -r "$root/src" "$tmp/src"
  printf '#include "%s"\n' "$2" >>"$tmp/src/$1"
  if bash "$check" "$tmp/src" >/dev/null; then
    echo "FAIL: $1 including $2 passed the check"
    fails=1
  fi
}
plant platform/os.h host/frame.h
plant xbase/engine.h context/call.h
plant context/call.h replace/need_test.h
plant replace/need_test.h engine/catalogue.h
plant engine/catalogue.h host/frame.h
plant maint/reindex_all.h engine/catalogue.h
plant xbase/values/number_text.h xbase/table/table.h
plant xbase/table/table.h xbase/index/mdx_index.h
exit $fails
