# Window tests of the registry scan page with its options and scanning
# sub-pages, on the program's own templates and artwork, with test scanners
# in the scanner table.
kv_ui_test_program(DIALOGS)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/scanpages/ScanPagesTests.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/scanpages/ScanPagesTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scanpages/ScanPagesTestIds.h)
