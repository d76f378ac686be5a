# A second SanquorLight.dll with a key pair made in the build tree, the
# update-service stand-in started around the run, and the library's parsing
# units compiled into the test program itself.
set(KV_SUITE_KEYS ${CMAKE_BINARY_DIR}/tests/suite-keys)
set(KV_SUITE_ROOT ${CMAKE_BINARY_DIR}/tests/update-server)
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
add_dependencies(${KV_TEST_TARGET} SanquorLightTest SanquorLight)
target_sources(${KV_TEST_TARGET} PRIVATE ${KV_SUITE_SOURCE_DIR}/Manifest.cpp ${KV_SUITE_SOURCE_DIR}/PageUrl.cpp
               ${KV_SUITE_SOURCE_DIR}/ServiceUrl.cpp ${KV_SUITE_SOURCE_DIR}/Sha256.cpp
               ${KV_SUITE_SOURCE_DIR}/ManifestSignature.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cli/JsonValue.cpp)
add_dependencies(${KV_TEST_TARGET} KelvaneCmd Kelvane kv_data_files)
target_link_libraries(${KV_TEST_TARGET} PRIVATE winhttp bcrypt)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE
  KV_SUITE_DLL_DIR_HOST="${KV_SUITE_DLL_DIR}" KV_DIST_DIR_HOST="${KV_DIST_DIR}"
  KV_UPDATE_ROOT_HOST="${KV_SUITE_ROOT}")

add_test(NAME update_server_start COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/update-server/fixture.py
         start ${KV_SUITE_ROOT} --keys ${KV_SUITE_KEYS} --whitelist ${CMAKE_CURRENT_SOURCE_DIR}/suite/whitelist.xml)
set_tests_properties(update_server_start PROPERTIES FIXTURES_SETUP update_server)
add_test(NAME update_server_stop COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/update-server/fixture.py
         stop ${KV_SUITE_ROOT})
set_tests_properties(update_server_stop PROPERTIES FIXTURES_CLEANUP update_server)
# The program's test entry is added after this file: give it the server when
# the folder is done (the name is expanded now, the call made then).
cmake_language(EVAL CODE
  "cmake_language(DEFER CALL set_tests_properties ${name} PROPERTIES FIXTURES_REQUIRED \"wine;update_server\")")
