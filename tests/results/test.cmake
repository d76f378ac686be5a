# Window tests of the scan results page and the message popup, over the
# program's own templates and built-in pictures (three DPIs).
kv_ui_test_program(DIALOGS)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/results/ResultsTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/results/ResultsTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/results/ResultsTestIds.h)
