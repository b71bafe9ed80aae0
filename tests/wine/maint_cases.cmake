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
