#!/usr/bin/env bash
# Fails when a folder of the source tree includes a header of a folder above
# it. The layers, from the top: cli, host, engine and maint, replace and
# convert, context, xbase, platform; each folder may include itself and the
# folders listed for it below. Inside xbase the same holds for its layers
# (index, expr, table, values, io); the public calls at its root are seen by
# all of them. Usage: tools/check_layers.sh [SRC_DIR]
set -u
src=${1:-"$(dirname "$0")/../src"}
declare -A may=(
  [cli]="cli host context xbase platform"
  [host]="host engine maint replace convert context xbase platform"
  [engine]="engine replace convert context xbase platform"
  [maint]="maint replace convert context xbase platform"
  [convert]="convert replace context xbase platform"
  [replace]="replace context xbase platform"
  [context]="context xbase platform"
  [xbase]="xbase platform"
  [platform]="platform"
)
declare -A may_xbase=(
  [index]="index expr table values io"
  [expr]="expr table values"
  [table]="table values io"
  [values]="values"
  [io]="io"
)
bad=0

# check PARENT PREFIX MAP: every sub-folder of PARENT against the layer map
# named MAP, for includes of the form "PREFIX<folder>/...".
check() {
  local parent=$1 prefix=$2
  local -n rules=$3
  local dir layer allowed file text target
  for dir in "$parent"/*/; do
    [ -d "$dir" ] || continue
    layer=$(basename "$dir")
    allowed=${rules[$layer]-}
    if [ -z "$allowed" ]; then
      echo "$prefix$layer: a folder with no place among the layers"
      bad=1
      continue
    fi
    while IFS=: read -r file _ text; do
      [[ $text =~ ^#include\ \"$prefix([a-z_]+)/ ]] || continue
      target=${BASH_REMATCH[1]}
      case " $allowed " in
        *" $target "*) ;;
        *) echo "${file#"$src"/}: $prefix$layer may not include $prefix$target/"; bad=1 ;;
      esac
    done < <(grep -rn "^#include \"$prefix" "$dir" --include='*.h' --include='*.cpp')
  done
}

check "$src" "" may
check "$src/xbase" "xbase/" may_xbase
[ $bad = 0 ] && echo "layers: every include runs downwards"
exit $bad
