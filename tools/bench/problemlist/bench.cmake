# The problem list is a control of the user-interface library.
target_link_libraries(${KV_BENCH_TARGET} PRIVATE kvui psapi)
