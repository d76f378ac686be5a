# Hive fixtures are written on the host by hivex before the tests run: a Wine
# program cannot wait for a host process. Each file has its expected numbers
# beside it, counted independently by the script.
find_program(KV_HIVEX_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(KV_HIVE_FIXTURES ${CMAKE_BINARY_DIR}/fixtures/hives)
set(kv_hive_script ${PROJECT_SOURCE_DIR}/tools/hive-fixtures/make_hives.py)
set(kv_hive_files "")
foreach(hive minimal compact sparse bigdata large)
  list(APPEND kv_hive_files ${KV_HIVE_FIXTURES}/${hive}.hiv ${KV_HIVE_FIXTURES}/${hive}.hiv.expected)
endforeach()
add_custom_command(OUTPUT ${kv_hive_files}
  COMMAND ${KV_HIVEX_PYTHON} ${kv_hive_script} ${KV_HIVE_FIXTURES} --large-mb 2
  DEPENDS ${kv_hive_script}
  COMMENT "Writing hive fixtures with hivex")
add_custom_target(kv_hive_fixtures DEPENDS ${kv_hive_files})
add_dependencies(${KV_TEST_TARGET} kv_hive_fixtures)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_HIVE_FIXTURES_HOST="${KV_HIVE_FIXTURES}")

# The defrag commands are run end to end through the shipped KelvaneCmd.exe,
# with the console program tests' process and JSON helpers.
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/cli/JsonValue.cpp)
target_include_directories(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli)
add_dependencies(${KV_TEST_TARGET} KelvaneCmd kv_data_files)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_DIST_DIR_HOST="${KV_DIST_DIR}")

# A temporary folder in which every name the compaction could give a copy
# (NHV1.tmp to NHVffff.tmp, as Wine spells them; the tests reach the folder
# through a case-sensitive host path) is taken, made on the host where it is quick.
set(KV_TAKEN_TEMP_NAMES ${CMAKE_BINARY_DIR}/fixtures/taken-temp-names)
add_custom_command(OUTPUT ${KV_TAKEN_TEMP_NAMES}/NHVffff.tmp
  COMMAND ${KV_HIVEX_PYTHON} -c "import os,sys; d=sys.argv[1]; os.makedirs(d, exist_ok=True); [open(os.path.join(d, 'NHV%x.tmp' % n), 'w').close() for n in range(1, 0x10000)]" ${KV_TAKEN_TEMP_NAMES}
  COMMENT "Taking every temporary name of the compaction" VERBATIM)
add_custom_target(kv_taken_temp_names DEPENDS ${KV_TAKEN_TEMP_NAMES}/NHVffff.tmp)
add_dependencies(${KV_TEST_TARGET} kv_taken_temp_names)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_TAKEN_TEMP_NAMES_HOST="${KV_TAKEN_TEMP_NAMES}")
