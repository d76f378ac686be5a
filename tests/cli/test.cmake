# The commands are tested in this program directly; the shipped
# KelvaneCmd.exe is run from the installable folder, as a user would.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvcli)
add_dependencies(${KV_TEST_TARGET} KelvaneCmd kv_data_files)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE KV_DIST_DIR_HOST="${KV_DIST_DIR}")
