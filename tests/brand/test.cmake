# Built-in images for the lookup tests.
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/brand/BrandFixtures.rc)
file(GLOB kv_brand_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/brand/fixtures/*)
list(APPEND kv_brand_fixtures ${PROJECT_SOURCE_DIR}/res/brand-example/Theme.xml)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/brand/BrandFixtures.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS "${kv_brand_fixtures}")
# The brand commands of the console program.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvcli)
