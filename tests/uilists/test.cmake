# Window tests of the list controls (three DPIs); the text and comparer
# tests run with them.
kv_ui_test_program()
