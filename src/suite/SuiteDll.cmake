# kv_suite_dll(target KEY pem-file-or-empty OUTPUT_DIR dir): one copy of
# SanquorLight.dll with the public key of that PEM file built in. The
# shipped copy takes KV_UPDATE_PUBLIC_KEY; tests build another with a key
# pair of their own.
set(KV_SUITE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "SanquorLight.dll sources")

function(kv_suite_dll target)
  cmake_parse_arguments(A "" "KEY;OUTPUT_DIR" "" ${ARGN})
  set(KV_SUITE_KEY_BASE64 "")
  if(A_KEY)
    if(NOT EXISTS ${A_KEY})
      message(FATAL_ERROR "Update public key ${A_KEY} does not exist")
    endif()
    file(STRINGS ${A_KEY} lines)
    set(inside FALSE)
    foreach(line ${lines})
      string(STRIP "${line}" line)
      if(line STREQUAL "-----BEGIN PUBLIC KEY-----")
        set(inside TRUE)
      elseif(line STREQUAL "-----END PUBLIC KEY-----")
        set(inside FALSE)
      elseif(inside)
        if(NOT line MATCHES "^[A-Za-z0-9+/=]+$")
          message(FATAL_ERROR "${A_KEY} is not a PEM public key")
        endif()
        string(APPEND KV_SUITE_KEY_BASE64 "${line}")
      endif()
    endforeach()
    if(KV_SUITE_KEY_BASE64 STREQUAL "")
      message(FATAL_ERROR "${A_KEY} holds no PEM public key")
    endif()
  endif()
  set(keydir ${CMAKE_BINARY_DIR}/generated/${target})
  configure_file(${KV_SUITE_SOURCE_DIR}/SuitePublicKey.h.in ${keydir}/SuitePublicKey.h @ONLY)
  file(GLOB srcs CONFIGURE_DEPENDS ${KV_SUITE_SOURCE_DIR}/*.cpp)
  add_library(${target} SHARED ${srcs} ${KV_SUITE_SOURCE_DIR}/SanquorLight.def)
  target_include_directories(${target} PRIVATE ${keydir} ${KV_SUITE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE kv_config winhttp bcrypt shell32 shlwapi advapi32)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME SanquorLight
                                             RUNTIME_OUTPUT_DIRECTORY ${A_OUTPUT_DIR}
                                             ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/${target})
  kv_version_resource(${target} DESCRIPTION "Kelvane update and web page library" INTERNAL_NAME "SanquorLight"
                      FILETYPE VFT_DLL)
endfunction()
