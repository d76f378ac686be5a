# A gallery of every control kind with the program's built-in art, plain and
# under the example brand's theme (three DPIs).
kv_ui_test_program()
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gallery/Gallery.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/gallery/Gallery.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gallery/GalleryIds.h)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE
  KV_EXAMPLE_THEME_HOST="${PROJECT_SOURCE_DIR}/res/brand-example/Theme.xml")
