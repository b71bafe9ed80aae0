# The call frame and the installation directories, against the real Win32
# registry and file system.
set(NO_DIRS "Unable to locate (or create) critical directories.")
set(DIRS_READY "mkdir -p $W/srv/data $W/inst")
set(REG_OK --reg "ServerDirectory=@W@\\srv" --reg "InstallDirectory=@W@\\inst" --reg "DataDirectory=@W@\\srv\\data")

foreach(entry UpdateDatabaseStructures ReindexAllDatabaseFiles)
  add_wine_case(empty_registry_${entry}
    ARGS --call ${entry} --expect-result -1 --expect-count 1 --expect-err "${NO_DIRS}")
endforeach()
add_wine_case(empty_registry_BackupRevenueCodeChargeData
  ARGS --call BackupRevenueCodeChargeData --expect-result -1
       --expect-err "Error backing up Revenue Code charge data [${NO_DIRS}]")
add_wine_case(empty_registry_RestoreRevenueCodeChargeData
  ARGS --call RestoreRevenueCodeChargeData --expect-result -1
       --expect-err "Error restoring Revenue Code charge data [${NO_DIRS}]")

# With no charge file to load, the restore has nothing to do and succeeds.
add_wine_case(revcode_entry_succeeds_with_directories SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --call RestoreRevenueCodeChargeData --expect-result 0 --expect-count 0)

add_wine_case(working_folders_created SETUP "mkdir -p $W/srv/data"
  ARGS --reg "InstallDirectory=@W@\\new\\inst" --reg "DataDirectory=@W@\\srv\\data\\"
       --mkdir "@W@\\new" --call RestoreRevenueCodeChargeData --expect-result 0
       --expect-dir "@W@\\new\\inst\\update\\backup" --expect-dir "@W@\\new\\inst\\private")

add_wine_case(server_derived_from_data SETUP "${DIRS_READY}"
  ARGS --reg "InstallDirectory=@W@\\inst" --reg "DataDirectory=@W@\\srv\\data"
       --call RestoreRevenueCodeChargeData --expect-result 0)

add_wine_case(server_directory_missing SETUP "${DIRS_READY}"
  ARGS --reg "ServerDirectory=@W@\\nowhere" --reg "InstallDirectory=@W@\\inst"
       --reg "DataDirectory=@W@\\srv\\data" --call ReindexAllDatabaseFiles
       --expect-result -1 --expect-err "${NO_DIRS}")

add_wine_case(data_without_backslash SETUP "${DIRS_READY}"
  ARGS --reg "InstallDirectory=@W@\\inst" --reg "DataDirectory=DATA"
       --call ReindexAllDatabaseFiles --expect-result -1 --expect-err "${NO_DIRS}")

add_wine_case(value_of_another_type SETUP "${DIRS_READY}"
  ARGS --reg "ServerDirectory=@W@\\srv" --reg "InstallDirectory=@W@\\inst"
       --reg-dword "DataDirectory=7" --call ReindexAllDatabaseFiles
       --expect-result -1 --expect-err "${NO_DIRS}")

add_wine_case(expandable_value_taken_as_stored SETUP "${DIRS_READY}"
  ARGS --reg-expand "ServerDirectory=@W@\\srv" --reg-expand "InstallDirectory=@W@\\inst"
       --reg-expand "DataDirectory=@W@\\srv\\data" --call RestoreRevenueCodeChargeData --expect-result 0)

# Were the value expanded, the working folders would land below %WINDIR%.
add_wine_case(expandable_value_not_expanded SETUP "${DIRS_READY}"
  ARGS --reg "ServerDirectory=@W@\\srv" --reg-expand "InstallDirectory=@W@\\%WINDIR%"
       --reg "DataDirectory=@W@\\srv\\data" --call RestoreRevenueCodeChargeData
       --expect-result 0 --expect-dir "@W@\\%WINDIR%\\update\\backup")

add_wine_case(variable_overwritten_in_place
  ARGS --preset "%OTHER%=x" --preset "%TABMEND_ERR%=old" --call UpdateDatabaseStructures
       --expect-result -1 --expect-count 2 --expect-var "%OTHER%=x" --expect-var "%TABMEND_ERR%=${NO_DIRS}")

add_wine_case(variable_other_case_is_another
  ARGS --preset "%tabmend_err%=old" --call UpdateDatabaseStructures
       --expect-result -1 --expect-count 2 --expect-var "%tabmend_err%=old" --expect-var "%TABMEND_ERR%=${NO_DIRS}")

add_wine_case(success_leaves_variable_alone SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --preset "%TABMEND_ERR%=from before" --call RestoreRevenueCodeChargeData
       --expect-result 0 --expect-count 1 --expect-var "%TABMEND_ERR%=from before")

add_wine_case(long_text_cut_to_slot
  ARGS --value-size 11 --call ReindexAllDatabaseFiles --expect-result -1
       --expect-var "%TABMEND_ERR%=Unable to ")

add_wine_case(negative_count_writes_nothing
  ARGS --count -1 --call ReindexAllDatabaseFiles --expect-result -1 --expect-count -1
       --expect-untouched)

# A name cut to its slot finds itself again and is overwritten in place.
add_wine_case(cut_name_overwritten_in_place
  ARGS --name-size 8 --preset "%TABMEN=old" --call ReindexAllDatabaseFiles --expect-result -1
       --expect-count 1 --expect-var "%TABMEN=${NO_DIRS}")
