# The program's artwork, as Kelvane.exe carries it.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
# The example theme of the brand makers' documentation.
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/brand/BrandTheme.rc)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/brand/BrandTheme.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/res/brand-example/Theme.xml)
# The lookup tests' own built-in images: a resource-only module beside the
# test program (BrandFixtures.dll), loaded as data only.
add_library(BrandFixtures SHARED ${CMAKE_CURRENT_SOURCE_DIR}/brand/BrandFixtures.rc)
set_target_properties(BrandFixtures PROPERTIES LINKER_LANGUAGE C PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_DIR})
file(GLOB kv_brand_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/brand/fixtures/*)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/brand/BrandFixtures.rc TARGET_DIRECTORY BrandFixtures
                            PROPERTIES OBJECT_DEPENDS "${kv_brand_fixtures}")
add_dependencies(${KV_TEST_TARGET} BrandFixtures)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_BRAND_FIXTURES_HOST="$<TARGET_FILE:BrandFixtures>")
# The brand commands of the console program.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvcli)

# The artwork's palette check accepts the palette's colours and refuses any
# other, and colours written in other forms.
set(kv_palette_dir ${CMAKE_CURRENT_SOURCE_DIR}/brand/palette)
foreach(case InPalette ForeignColour ForeignShortColour RgbFunction)
  add_test(NAME brand_palette_${case}
           COMMAND ${CMAKE_COMMAND} -DPALETTE=${PROJECT_SOURCE_DIR}/res/art/palette.txt
                   -DSVG=${kv_palette_dir}/${case}.svg -DSTAMP=${CMAKE_CURRENT_BINARY_DIR}/palette_${case}.ok
                   -P ${PROJECT_SOURCE_DIR}/res/art/CheckPalette.cmake)
  if(NOT case STREQUAL "InPalette")
    set_tests_properties(brand_palette_${case} PROPERTIES WILL_FAIL TRUE)
  endif()
endforeach()
