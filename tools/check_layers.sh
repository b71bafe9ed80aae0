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
for dir in "$src"/xbase/*/; do
  [ -d "$dir" ] || continue
  layer=$(basename "$dir")
  allowed=${may_xbase[$layer]-}
  if [ -z "$allowed" ]; then
    echo "xbase/$layer: a folder with no place among the engine's layers"
    bad=1
    continue
  fi
  while IFS=: read -r file _ text; do
    [[ $text =~ ^#include\ \"xbase/([a-z_]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    case " $allowed " in
      *" $target "*) ;;
      *) echo "${file#"$src"/}: xbase/$layer may not include xbase/$target/"; bad=1 ;;
    esac
  done < <(grep -rn '^#include "xbase/' "$dir" --include='*.h' --include='*.cpp')
done
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  allowed=${may[$layer]-}
  if [ -z "$allowed" ]; then
    echo "$layer: a folder with no place among the layers"
    bad=1
    continue
  fi
  while IFS=: read -r file _ text; do
    [[ $text =~ ^#include\ \"([a-z_]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    case " $allowed " in
      *" $target "*) ;;
      *) echo "${file#"$src"/}: $layer may not include $target/"; bad=1 ;;
    esac
  done < <(grep -rn '^#include "' "$dir" --include='*.h' --include='*.cpp')
done
[ $bad = 0 ] && echo "layers: every include runs downwards"
exit $bad
