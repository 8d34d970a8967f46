# What each Windows program carries besides the tables: the icon IDI_APP,
# the version record and the manifest (resources/win32/Program.rc.in); and
# the post-link step that makes the resources, the tables among them, read-only.
set(ZIQIAO_RESOURCES_WIN32 ${CMAKE_CURRENT_LIST_DIR}/win32 CACHE INTERNAL "")
set(ZIQIAO_ICO ${CMAKE_CURRENT_BINARY_DIR}/ziqiao.ico CACHE INTERNAL "")
set(ZIQIAO_MANIFEST ${ZIQIAO_RESOURCES_WIN32}/Program.manifest CACHE INTERNAL "")
# Every size drawn for the desktop: Explorer's large views and HiDPI screens
# take the larger ones.
set(icon_images)
foreach(size 32 16 48 64 128 256)
  list(APPEND icon_images
    ${PROJECT_SOURCE_DIR}/share/icons/hicolor/${size}x${size}/apps/io.github.ziqiao.Ziqiao.png)
endforeach()
add_custom_command(
  OUTPUT ${ZIQIAO_ICO}
  COMMAND Python3::Interpreter ${ZIQIAO_RESOURCES_WIN32}/make_ico.py ${ZIQIAO_ICO} ${icon_images}
  DEPENDS ${ZIQIAO_RESOURCES_WIN32}/make_ico.py ${icon_images}
  COMMENT "Making the icon file"
  VERBATIM)
add_custom_target(ziqiao_icon DEPENDS ${ZIQIAO_ICO})

# GNU ld leaves .rsrc writable.
function(ziqiao_read_only_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${ZIQIAO_RESOURCES_WIN32}/rsrc_read_only.py
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# Gives the program `target` its icon, version record and manifest.
function(ziqiao_program_resources target)
  get_target_property(ZIQIAO_PROGRAM_NAME ${target} OUTPUT_NAME)
  if(NOT ZIQIAO_PROGRAM_NAME)
    set(ZIQIAO_PROGRAM_NAME ${target})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_program.rc)
  configure_file(${ZIQIAO_RESOURCES_WIN32}/Program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${ZIQIAO_ICO};${ZIQIAO_MANIFEST}")
  add_dependencies(${target} ziqiao_icon)
  ziqiao_read_only_resources(${target})
endfunction()
