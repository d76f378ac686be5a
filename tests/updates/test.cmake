# The update dialog in real windows, through the test copy of SanquorLight.dll
# against the update-service stand-in, with the program's templates and art.
kv_ui_test_program(DIALOGS)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
set(KV_SUITE_KEYS ${CMAKE_BINARY_DIR}/tests/suite-keys)
set(KV_SUITE_ROOT ${CMAKE_BINARY_DIR}/tests/update-server)
set(KV_SUITE_DLL_DIR ${KV_TEST_DIR}/suite-dll)
# tests/suite makes the keys, the test library and the server fixture.
# The program itself runs end to end from a copy of the installable folder.
add_dependencies(${KV_TEST_TARGET} SanquorLightTest Kelvane kv_data_files)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/suite/SuiteServer.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp)
target_include_directories(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/suite)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE
  KV_SUITE_DLL_DIR_HOST="${KV_SUITE_DLL_DIR}" KV_DIST_DIR_HOST="${KV_DIST_DIR}"
  KV_UPDATE_ROOT_HOST="${KV_SUITE_ROOT}")
foreach(dpi 96 144 192)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_tests_properties ${name}@${dpi} PROPERTIES FIXTURES_REQUIRED \"wine;update_server\")")
endforeach()
