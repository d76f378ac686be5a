# The list controls and their text live in the user-interface library.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvui)
