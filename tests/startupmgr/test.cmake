# The shipped KelvaneCmd.exe is run from the installable folder, as a user
# would, through the console program tests' process helpers.
target_sources(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli/CliProcess.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/cli/JsonValue.cpp)
target_include_directories(${KV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvcli)
add_dependencies(${KV_TEST_TARGET} KelvaneCmd kv_data_files)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_DIST_DIR_HOST="${KV_DIST_DIR}")
