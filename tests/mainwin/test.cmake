# Window tests of the main window, its settings page, the about box and the
# splash window, with the program's templates and artwork (three DPIs).
kv_ui_test_program(DIALOGS)
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvart)
# The macro's DIALOGS test reads ARGN, which a macro does not set: link the
# templates here as well.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvdialogs)
