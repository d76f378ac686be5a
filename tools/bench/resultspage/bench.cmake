# The results page is a window of the user-interface library, made from the
# program's own template.
target_link_libraries(${KV_BENCH_TARGET} PRIVATE kvui kvdialogs kvart psapi)
