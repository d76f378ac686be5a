# The overview and statistics pages in their real templates, with the
# built-in art, and quick tips served by the update-service stand-in through
# the test copy of SanquorLight.dll (the same library and key as test_suite's).
kv_ui_test_program(DIALOGS)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/overview/OverviewTests.rc
               ${CMAKE_CURRENT_SOURCE_DIR}/suite/SuiteServer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/suite/FakeSuite.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/overview/OverviewTests.rc TARGET_DIRECTORY ${KV_TEST_TARGET}
                            PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/overview/OverviewTestIds.h)

set(KV_SUITE_KEYS ${CMAKE_BINARY_DIR}/tests/suite-keys)
set(KV_OVERVIEW_TIPS_ROOT ${CMAKE_BINARY_DIR}/tests/tips-server)
set(KV_SUITE_DLL_DIR ${KV_TEST_DIR}/suite-dll)
if(NOT EXISTS ${KV_SUITE_KEYS}/public.pem)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/update-server/fixture.py keys ${KV_SUITE_KEYS}
                  RESULT_VARIABLE kv_keys_result)
  if(NOT kv_keys_result EQUAL 0)
    message(FATAL_ERROR "could not make the test key pair (is openssl installed?)")
  endif()
endif()
if(NOT TARGET SanquorLightTest)
  kv_suite_dll(SanquorLightTest KEY ${KV_SUITE_KEYS}/public.pem OUTPUT_DIR ${KV_SUITE_DLL_DIR})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/suite/Sanquor.cts ${KV_SUITE_DLL_DIR}/Sanquor.cts COPYONLY)
endif()
add_dependencies(${KV_TEST_TARGET} SanquorLightTest)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE
  KV_SUITE_DLL_DIR_HOST="${KV_SUITE_DLL_DIR}" KV_UPDATE_ROOT_HOST="${KV_OVERVIEW_TIPS_ROOT}")

# The service's usual releases plus "tips", which lists the tip files.
add_test(NAME overview_tips_release COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/update-server/release.py
         --key ${KV_SUITE_KEYS}/key.pem --out ${KV_OVERVIEW_TIPS_ROOT}/tips
         --file KVTESTTIPS ${CMAKE_CURRENT_SOURCE_DIR}/overview/tips/TipofDay_EN.xml)
add_test(NAME overview_tips_server_start COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/update-server/fixture.py
         start ${KV_OVERVIEW_TIPS_ROOT} --keys ${KV_SUITE_KEYS})
set_tests_properties(overview_tips_release overview_tips_server_start PROPERTIES FIXTURES_SETUP overview_tips)
set_tests_properties(overview_tips_server_start PROPERTIES DEPENDS overview_tips_release)
add_test(NAME overview_tips_server_stop COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/update-server/fixture.py
         stop ${KV_OVERVIEW_TIPS_ROOT})
set_tests_properties(overview_tips_server_stop PROPERTIES FIXTURES_CLEANUP overview_tips)
# The program's entries are added after this file: give them the server.
foreach(kv_dpi 96 144 192)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_tests_properties ${name}@${kv_dpi} PROPERTIES FIXTURES_REQUIRED \"wine;overview_tips\")")
endforeach()
