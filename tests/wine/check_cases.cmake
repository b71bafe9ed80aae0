# `tabmend.exe check` on a sound and a damaged installation, the folders
# read from the registry (needs the sample generator of a native build).
set(TABMEND_NATIVE_BUILD "" CACHE PATH "A native build folder, for cases that need its tools")
if(TABMEND_NATIVE_BUILD AND EXISTS ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  add_test(NAME wine_command_check
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_command.sh ${TABMEND_WINEPREFIX}
                   $<TARGET_FILE:tabmend_cli> ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  set_tests_properties(wine_command_check PROPERTIES FIXTURES_REQUIRED wine
                       RESOURCE_LOCK wine_registry TIMEOUT 300)
endif()

# `tabmend.exe plan`, the progress of `update`, and check over a cut-off run.
if(TABMEND_NATIVE_BUILD AND EXISTS ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  add_test(NAME wine_command_plan
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/plan_command.sh ${TABMEND_WINEPREFIX}
                   $<TARGET_FILE:tabmend_cli> ${TABMEND_NATIVE_BUILD}/tools/tabmend-sample)
  set_tests_properties(wine_command_plan PROPERTIES FIXTURES_REQUIRED wine
                       RESOURCE_LOCK wine_registry TIMEOUT 300)
endif()
