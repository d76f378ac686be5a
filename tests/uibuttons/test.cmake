# The buttons live in the user-interface library.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvui)
