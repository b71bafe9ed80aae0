#!/usr/bin/env bash
# libtabmend.so exports the four entries and nothing else of its own.
set -eu
got=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TW]$/ {print $3}' | sort)
want=$(printf '%s\n' BackupRevenueCodeChargeData ReindexAllDatabaseFiles RestoreRevenueCodeChargeData UpdateDatabaseStructures)
[ "$got" = "$want" ] || { printf 'exported:\n%s\n' "$got"; exit 1; }
echo "exports as expected"
