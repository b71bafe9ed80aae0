# The maintenance entries through the real DLL where no tables are needed;
# the cases with tables are in tests/maint (wine_entries_check).
set(DIRS_READY "mkdir -p $W/srv/data $W/inst")
set(REG_OK --reg "ServerDirectory=@W@\\srv" --reg "InstallDirectory=@W@\\inst" --reg "DataDirectory=@W@\\srv\\data")

add_wine_case(reindex_without_configuration_file SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --call ReindexAllDatabaseFiles --expect-result -1
       --expect-err "Unable to locate system configuration file (QUILLON.INI).")

add_wine_case(backup_without_revenue_code_table SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --call BackupRevenueCodeChargeData --expect-result -1
       --expect-err "Error backing up Revenue Code charge data [Unable to open Revenue Codes reference file.]")

# The key names as GetPrivateProfileString gives them.
set(INI "printf '[Database Tables]\\r\\n%s' \"$KEYS\" > $W/inst/QUILLON.INI")
add_wine_case(reindex_empty_table_list SETUP "${DIRS_READY} && KEYS='' && ${INI}"
  ARGS ${REG_OK} --call ReindexAllDatabaseFiles --expect-result -1
       --expect-err "Database files list is empty.")
add_wine_case(reindex_key_without_dot SETUP "${DIRS_READY} && KEYS='bcclaim=1\\r\\n' && ${INI}"
  ARGS ${REG_OK} --call ReindexAllDatabaseFiles --expect-result -1
       --expect-err "Unable to locate database file: .DBF")

# Header repair through the Windows file calls: a table 12 bytes longer
# than its header says is cut back and ends in its end-of-file byte; its
# index is junk, so the reindex then fails with the detail text.
add_wine_case(reindex_repairs_header_then_reports_detail
  SETUP "${DIRS_READY} && KEYS='b.dbf=1\\r\\n' && ${INI} && python3 -c \"
import struct,sys
h=bytes([3,124,1,1])+struct.pack('<IHH',10,97,50)+bytes(20)
sys.stdout.buffer.write((h+bytes(610-len(h)))[:610])\" > $W/srv/data/b.dbf && printf 'junk' > $W/srv/data/b.mdx"
  VERIFY "test $(stat -c %s $W/srv/data/b.dbf) = 598 && test $(tail -c 1 $W/srv/data/b.dbf | od -An -tx1 | tr -d ' ') = 1a"
  ARGS ${REG_OK} --call ReindexAllDatabaseFiles --expect-result -1
       --expect-err "Unable to reindex database file: b.DBF [Unable to open database file.]")
