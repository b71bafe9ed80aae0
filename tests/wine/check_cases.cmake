# `tabmend.exe check` on a sound and a damaged installation, `tabmend.exe
# plan`, the progress of `update` and check over a cut-off run, the folders
# read from the registry (needs the sample generator of a native build).
set(TABMEND_NATIVE_BUILD "" CACHE PATH "A native build folder, for cases that need its tools")
if(TABMEND_NATIVE_BUILD AND EXISTS ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  foreach(area check plan)
    add_test(NAME wine_command_${area}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${area}_command.sh ${TABMEND_WINEPREFIX}
                     $<TARGET_FILE:tabmend_cli> ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
    set_tests_properties(wine_command_${area} PROPERTIES FIXTURES_REQUIRED wine
                         RESOURCE_LOCK wine_registry TIMEOUT 300)
  endforeach()
endif()
