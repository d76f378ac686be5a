# The list controls and their text live in the user-interface library.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvui)
# Screenshots for people to look at.
target_compile_definitions(${KV_TEST_TARGET} PRIVATE
  KV_SHOTS_ROOT_HOST="${CMAKE_BINARY_DIR}/tests/ui-shots"
  KV_SHOTS_DIR_HOST="${CMAKE_BINARY_DIR}/tests/ui-shots/uilists")
