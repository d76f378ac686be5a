# Window tests of the static controls: test dialogs, the animation among
# the test program's images.
kv_ui_test_program()
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/uistatic/UiStatic.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/uistatic/UiStatic.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS
                            "${CMAKE_CURRENT_SOURCE_DIR}/uistatic/UiStaticIds.h;${CMAKE_CURRENT_SOURCE_DIR}/uistatic/fixtures/Spinner.gif")
