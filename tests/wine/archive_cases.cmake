# Whole update runs through the real DLL over an installation with claim
# archive folders (archive_site.sh): one hidden by its Windows attribute,
# one reached by a long name with spaces. Needs the native build's generator
# and command.
if(TABMEND_NATIVE_BUILD AND EXISTS ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  set(ARCHIVE_SITE "${CMAKE_CURRENT_SOURCE_DIR}/archive_site.sh ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample ${TABMEND_NATIVE_BUILD}/src/tabmend $W")
  set(ARCHIVE_REG --reg "ServerDirectory=@W@\\site\\server" --reg "InstallDirectory=@W@\\site\\install"
                  --reg "DataDirectory=@W@\\site\\data")
  # Every folder ends as the native run left it; the hidden one, which that
  # run never saw, byte for byte as before.
  add_wine_case(archive_run_matches_native_build
    SETUP "${ARCHIVE_SITE} match"
    VERIFY "diff -r -x 2003 $W/site/data $W/native/data && diff -r $W/site/data/archub92/2003 $W/hidden-before"
    ARGS ${ARCHIVE_REG} --call UpdateDatabaseStructures --expect-result 0 --expect-count 0)
  # The last multi-folder update, Update0201, finds its clone without an
  # index after the updates before it replaced tables in every archive
  # folder: the run fails there and every folder is put back byte for byte.
  add_wine_case(archive_run_failure_rolls_back_every_folder
    SETUP "${ARCHIVE_SITE} rollback"
    VERIFY "diff -r $W/site/data $W/before"
    ARGS ${ARCHIVE_REG} --call UpdateDatabaseStructures --expect-result -1
         --expect-err "Update0201- Unable to copy clone table files.")
endif()
