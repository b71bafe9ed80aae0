# Release detection and updates through the real DLL: file versions read by
# the Windows API against the POSIX reader's expected answers, the release
# text cases, and whole update runs over a generated installation whose
# result must match the native build's byte for byte.
set(NO_RELEASE "Unable to determine (or invalid) QUILLON.EXE version number.")
set(DIRS_READY "mkdir -p $W/srv/data $W/inst")
set(REG_OK --reg "ServerDirectory=@W@\\srv" --reg "InstallDirectory=@W@\\inst" --reg "DataDirectory=@W@\\srv\\data")

include(${PROJECT_SOURCE_DIR}/tests/fixtures/exe_versions/exe_versions.cmake)
set(EXES ${CMAKE_CURRENT_BINARY_DIR}/exe_versions)
tabmend_version_exes(wine_version_exes ${EXES})
if(TABMEND_VERSION_EXES_FOUND)
  string(REPLACE "/" "\\" WEXES "Z:${EXES}")
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/fixtures/exe_versions.txt lines REGEX "^[^#]")
  foreach(line ${lines})
    string(REGEX MATCHALL "[^ \t]+" cols "${line}")
    list(GET cols 0 exe)
    list(GET cols 2 change)
    list(GET cols 3 expected)
    add_wine_case(exe_version_${exe}
      ARGS --place-exe "${WEXES}\\${exe}|@W@\\QUILLON.EXE|${change}"
           --expect-version "@W@\\QUILLON.EXE=${expected}")
  endforeach()

  set(V3500 "${WEXES}\\v3500.exe|@W@\\srv\\QUILLON.EXE|-")
  add_wine_case(release_from_exe_nothing_to_do SETUP "${DIRS_READY}"
    ARGS ${REG_OK} --place-exe "${V3500}" --call UpdateDatabaseStructures
         --expect-result 0 --expect-count 0)
  add_wine_case(blank_version_text_reads_the_exe SETUP "${DIRS_READY}"
    ARGS ${REG_OK} --place-exe "${V3500}" --version "  \t " --call UpdateDatabaseStructures
         --expect-result 0 --expect-count 0)
  add_wine_case(version_text_no_release_ignores_exe SETUP "${DIRS_READY}"
    ARGS ${REG_OK} --place-exe "${V3500}" --version "abc" --call UpdateDatabaseStructures
         --expect-result -1 --expect-err "${NO_RELEASE}")
  add_wine_case(exe_with_unlisted_release SETUP "${DIRS_READY}"
    ARGS ${REG_OK} --place-exe "${WEXES}\\v2590100.exe|@W@\\srv\\QUILLON.EXE|-"
         --call UpdateDatabaseStructures --expect-result -1
         --expect-err "Invalid QUILLON.EXE version number [2.59.0.100].")
  add_dependencies(winhost wine_version_exes)
endif()

add_wine_case(no_exe_and_no_version_text SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --call UpdateDatabaseStructures --expect-result -1 --expect-err "${NO_RELEASE}")
add_wine_case(version_text_nothing_to_do SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --version "3.5.0.0" --call UpdateDatabaseStructures
       --expect-result 0 --expect-count 0)
add_wine_case(version_text_unlisted SETUP "${DIRS_READY}"
  ARGS ${REG_OK} --version "3.5.0.1" --call UpdateDatabaseStructures --expect-result -1
       --expect-err "Invalid QUILLON.EXE version number [3.5.0.1].")

# Whole runs need the native build's generator and command (tools/test.sh
# passes TABMEND_NATIVE_BUILD).
set(TABMEND_NATIVE_BUILD "" CACHE PATH "A native build folder, for cases that need its tools")
if(TABMEND_NATIVE_BUILD AND EXISTS ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  set(SAMPLE "${TABMEND_NATIVE_BUILD}/tools/tabmend-sample --out $W/site --release 1.83.0.200 >/dev/null")
  set(NATIVE_RUN "cp -a $W/site $W/native && ${TABMEND_NATIVE_BUILD}/src/tabmend update --server $W/native/server --install $W/native/install --data $W/native/data")
  set(REG_SITE --reg "ServerDirectory=@W@\\site\\server" --reg "InstallDirectory=@W@\\site\\install"
               --reg "DataDirectory=@W@\\site\\data")
  add_wine_case(update_run_matches_native_build
    SETUP "${SAMPLE} && ${NATIVE_RUN}"
    VERIFY "diff -r $W/site/data $W/native/data"
    ARGS ${REG_SITE} --call UpdateDatabaseStructures --expect-result 0 --expect-count 0)
  # From a release before Update0153: its day counts converted in the data
  # directory and in two archive folders of each root, as the native build
  # does.
  set(SAMPLE_ARCHIVES "${TABMEND_NATIVE_BUILD}/tools/tabmend-sample --out $W/site --release 1.83.0.200 --archives 2 >/dev/null")
  add_wine_case(day_count_archive_run_matches_native_build
    SETUP "${SAMPLE_ARCHIVES} && ${NATIVE_RUN}"
    VERIFY "diff -r $W/site/data $W/native/data"
    ARGS ${REG_SITE} --call UpdateDatabaseStructures --expect-result 0 --expect-count 0)
  # The whole run from the oldest release, every conversion in it, over two
  # archive folders of each root.
  set(SAMPLE_OLDEST "${TABMEND_NATIVE_BUILD}/tools/tabmend-sample --out $W/site --release 1.65.0.100 --archives 2 >/dev/null")
  add_wine_case(oldest_release_archive_run_matches_native_build
    SETUP "${SAMPLE_OLDEST} && ${NATIVE_RUN}"
    VERIFY "diff -r $W/site/data $W/native/data"
    ARGS ${REG_SITE} --call UpdateDatabaseStructures --expect-result 0 --expect-count 0)
  # The journal of a run killed while it installed a table: the next call
  # puts the table back from the backup it names, then runs as usual.
  add_wine_case(killed_run_journal_is_finished
    SETUP "${SAMPLE} && ${NATIVE_RUN} && ${CMAKE_CURRENT_SOURCE_DIR}/leave_journal.sh $W/site"
    VERIFY "diff -r $W/site/data $W/native/data && test ! -e $W/site/install/update/replace.jnl"
    ARGS ${REG_SITE} --call UpdateDatabaseStructures --expect-result 0 --expect-count 0)
  add_wine_case(failed_update_rolls_back
    SETUP "${SAMPLE} && rm $W/site/server/update/clone/updt0068/bcelgrq.mdx && cp -a $W/site/data $W/before"
    VERIFY "diff -r $W/site/data $W/before"
    ARGS ${REG_SITE} --call UpdateDatabaseStructures --expect-result -1
         --expect-err "Update0195- Unable to copy clone table files.")
endif()
