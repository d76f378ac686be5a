# The bare WinHTTP loop the library is measured against.
target_link_libraries(${KV_BENCH_TARGET} PRIVATE winhttp psapi)
