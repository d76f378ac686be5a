# Window tests of the ignore list, log details and restore pages, with the
# real templates; the shipped KelvaneCmd scans after an ignore entry is added.
kv_ui_test_program(DIALOGS)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/lists/ListsTests.rc
                                         ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/cli/JsonValue.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/backup/BackupTestSupport.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/lists/ListsTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/lists/ListsTestIds.h)
target_include_directories(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli ${CMAKE_CURRENT_SOURCE_DIR}/backup)
add_dependencies(${KV_TEST_TARGET} KelvaneCmd kv_data_files)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_DIST_DIR_HOST="${KV_DIST_DIR}")
