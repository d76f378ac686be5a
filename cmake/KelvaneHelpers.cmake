# Helpers shared by the program, library and test targets.

set(KV_RES_DIR ${PROJECT_SOURCE_DIR}/res)

# Gives a target its version block (and manifest) from res/version.rc.in.
#   kv_version_resource(target DESCRIPTION text INTERNAL_NAME text
#                       [FILETYPE VFT_APP|VFT_DLL] [MANIFEST file])
function(kv_version_resource target)
  cmake_parse_arguments(A "" "DESCRIPTION;INTERNAL_NAME;FILETYPE;MANIFEST" "" ${ARGN})
  if(NOT A_FILETYPE)
    set(A_FILETYPE VFT_APP)
  endif()
  if(NOT A_MANIFEST)
    set(A_MANIFEST ${KV_RES_DIR}/app.manifest)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    set(KV_ORIGINAL_FILENAME ${target}.dll)
    set(KV_MANIFEST_ID 2)
  else()
    set(KV_ORIGINAL_FILENAME ${target}.exe)
    set(KV_MANIFEST_ID 1)
  endif()
  set(KV_FILE_DESCRIPTION ${A_DESCRIPTION})
  set(KV_INTERNAL_NAME ${A_INTERNAL_NAME})
  set(KV_FILETYPE ${A_FILETYPE})
  set(KV_MANIFEST ${A_MANIFEST})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${KV_RES_DIR}/version.rc.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
  if(KV_ENGINE_RC)
    set_source_files_properties(${KV_ENGINE_RC} TARGET_DIRECTORY ${target}
                                PROPERTIES OBJECT_DEPENDS "${KV_ENGINE_RC_DEPENDS}")
  endif()
endfunction()

# Resources every program and test program carries: the built-in language
# file, whitelist, exclusion lists and images.
if(EXISTS ${KV_RES_DIR}/engine.rc)
  set(KV_ENGINE_RC ${KV_RES_DIR}/engine.rc)
  # windres reads the DATA files itself: rebuild when one of them changes.
  file(GLOB KV_ENGINE_RC_DEPENDS CONFIGURE_DEPENDS ${KV_RES_DIR}/*.xml ${KV_RES_DIR}/*.h
       ${KV_RES_DIR}/Languages/*.xml)
else()
  set(KV_ENGINE_RC "")
endif()
