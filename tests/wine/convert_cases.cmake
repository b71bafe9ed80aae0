# From a release before the provider identifier updates: their identifiers
# moved into bcrecid and bsrecid in the data directory and in two archive
# folders of each root, as the native build does.
if(TABMEND_NATIVE_BUILD AND EXISTS ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  set(IDS_SAMPLE "${TABMEND_NATIVE_BUILD}/tools/tabmend-sample --out $W/site --release 1.70.0.100 --archives 2 >/dev/null")
  set(IDS_NATIVE "cp -a $W/site $W/native && ${TABMEND_NATIVE_BUILD}/src/tabmend update --server $W/native/server --install $W/native/install --data $W/native/data")
  # The old identifier fields are gone from the claim and line tables everywhere.
  set(IDS_TABLES "$W/site/data/bcclaim.dbf $W/site/data/bsclaim.dbf $W/site/data/bslines.dbf $W/site/data/bslinesa.dbf $W/site/data/archub92/2001/bcclaim.dbf $W/site/data/arch1500/2002/bslinesa.dbf")
  set(IDS_MOVED "ls ${IDS_TABLES} >/dev/null && ! grep -aq -e C_ATTENDID -e C_REFUPIN -e L_PURSVCID -e LA_SUPRUPN ${IDS_TABLES}")
  add_wine_case(identifier_updates_match_native_build
    SETUP "${IDS_SAMPLE} && ${IDS_NATIVE}"
    VERIFY "diff -r $W/site/data $W/native/data && ${IDS_MOVED}"
    ARGS --reg "ServerDirectory=@W@\\site\\server" --reg "InstallDirectory=@W@\\site\\install"
         --reg "DataDirectory=@W@\\site\\data"
         --call UpdateDatabaseStructures --expect-result 0 --expect-count 0)
endif()
