# The schedule command is tested in this program directly, and the shipped
# KelvaneCmd.exe from a copy of the installable folder (the process runner and
# JSON reader of the console program's tests).
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/cli/JsonValue.cpp)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvcli)
add_dependencies(${KV_TEST_TARGET} KelvaneCmd kv_data_files)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_DIST_DIR_HOST="${KV_DIST_DIR}")
