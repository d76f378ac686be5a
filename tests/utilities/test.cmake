# Window tests of the utilities pages (three DPIs), over the real templates
# and the built-in art.
kv_ui_test_program(DIALOGS)
# The macro's DIALOGS test reads ARGN, which a macro does not have as a
# variable: the templates are linked here as well.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvdialogs kvart)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/utilities/UtilitiesTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/utilities/UtilitiesTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/utilities/UtilitiesTestIds.h")

# The compacted copies the stand-in saves are a sound hive written by hivex
# on the host (the fixtures of the compaction's own tests).
add_dependencies(${KV_TEST_TARGET} kv_hive_fixtures)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_HIVE_FIXTURES_HOST="${CMAKE_BINARY_DIR}/fixtures/hives")
