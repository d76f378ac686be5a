# The memory counters of the started program.
target_link_libraries(${KV_BENCH_TARGET} PRIVATE psapi)
