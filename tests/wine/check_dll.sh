#!/usr/bin/env bash
# The DLL exports exactly the four entries under their plain names, imports
# only Windows system DLLs and carries a version resource.
set -eu
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll")
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n '2,$s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(printf '%s\n' BackupRevenueCodeChargeData ReindexAllDatabaseFiles RestoreRevenueCodeChargeData UpdateDatabaseStructures)
if [ "$exports" != "$expected" ]; then
  printf 'exports differ:\n%s\n' "$exports"; exit 1
fi
allowed='^(KERNEL32|ADVAPI32|msvcrt|VERSION|USER32|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.dll$'
fail=0
for dll_name in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  if ! printf '%s' "$dll_name" | grep -qiE "$allowed"; then
    echo "imports a non-system DLL: $dll_name"; fail=1
  fi
  case $dll_name in lib*|*gcc*|*stdc*|*pthread*) echo "imports a runtime DLL: $dll_name"; fail=1;; esac
done
printf '%s\n' "$dump" | grep -q 'Resource Directory' || { echo "no resource directory"; fail=1; }
rsrc=$(mktemp)
"${objdump%objdump}objcopy" -O binary -j .rsrc "$dll" "$rsrc"
LC_ALL=C grep -qaP 'V\x00S\x00_\x00V\x00E\x00R\x00S\x00I\x00O\x00N\x00_\x00I\x00N\x00F\x00O' "$rsrc" ||
  { echo "no version resource"; fail=1; }
rm -f "$rsrc"
[ $fail = 0 ] && echo "exports and imports as expected"
exit $fail
