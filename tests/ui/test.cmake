# Window tests of the dialog layer and the painting base.
kv_ui_test_program()
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ui/UiTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ui/UiTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/UiTestIds.h)
