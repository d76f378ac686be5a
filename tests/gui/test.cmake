# Kelvane.exe is started from the installable folder, as a user would; the
# process helpers are the console program's end-to-end ones.
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp)
target_include_directories(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli)
add_dependencies(${KV_TEST_TARGET} Kelvane KelvaneCmd kv_data_files)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_DIST_DIR_HOST="${KV_DIST_DIR}"
                                                     KV_TEST_DIR_HOST="${KV_TEST_DIR}")
