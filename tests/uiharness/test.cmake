# Tests of the window test harness itself: the automatic layout check.
kv_ui_test_program()
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/uiharness/LayoutTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/uiharness/LayoutTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/uiharness/LayoutTestIds.h)
