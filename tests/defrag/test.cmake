# Hive fixtures are written on the host by hivex before the tests run: a Wine
# program cannot wait for a host process. Each file has its expected numbers
# beside it, counted independently by the script.
find_program(KV_HIVEX_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(KV_HIVE_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/hives)
set(kv_hive_script ${PROJECT_SOURCE_DIR}/tools/hive-fixtures/make_hives.py)
set(kv_hive_files "")
foreach(hive minimal compact sparse bigdata)
  list(APPEND kv_hive_files ${KV_HIVE_FIXTURES}/${hive}.hiv ${KV_HIVE_FIXTURES}/${hive}.hiv.expected)
endforeach()
add_custom_command(OUTPUT ${kv_hive_files}
  COMMAND ${KV_HIVEX_PYTHON} ${kv_hive_script} ${KV_HIVE_FIXTURES}
  DEPENDS ${kv_hive_script}
  COMMENT "Writing hive fixtures with hivex")
add_custom_target(kv_hive_fixtures DEPENDS ${kv_hive_files})
add_dependencies(${KV_TEST_TARGET} kv_hive_fixtures)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_HIVE_FIXTURES_HOST="${KV_HIVE_FIXTURES}")
