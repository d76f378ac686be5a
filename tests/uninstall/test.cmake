# The command rules are tested directly; the shipped Uninstall.exe is run
# under Wine with a recording stand-in in place of the system's installer.
target_link_libraries(${KV_TEST_TARGET} PRIVATE kvuninstall)

add_executable(kv_recording_installer WIN32 ${CMAKE_CURRENT_LIST_DIR}/standin/RecordingInstaller.cpp)
set_target_properties(kv_recording_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_DIR})
if(MINGW)
  target_link_options(kv_recording_installer PRIVATE -municode)
endif()

add_dependencies(${KV_TEST_TARGET} Uninstall kv_recording_installer)
target_compile_definitions(${KV_TEST_TARGET} PRIVATE
  KV_UNINSTALL_EXE="$<TARGET_FILE:Uninstall>"
  KV_RECORDING_INSTALLER_EXE="$<TARGET_FILE:kv_recording_installer>")
