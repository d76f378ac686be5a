# Window tests of the picture buttons, links and button boxes (three DPIs).
kv_ui_test_program()
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/uibuttons/ButtonTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/uibuttons/ButtonTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/uibuttons/ButtonTestIds.h;${CMAKE_CURRENT_SOURCE_DIR}/uibuttons/TestTool.ico")
