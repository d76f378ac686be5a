# Window tests of the general settings page, the schedule page and the
# schedule editor, with the program's templates and artwork (three DPIs).
kv_ui_test_program(DIALOGS)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/settings/SettingsTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/settings/SettingsTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/settings/SettingsTestIds.h)
