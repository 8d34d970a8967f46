# Makes the Windows installer: installs the build into a staging folder, as
# the zip is filled (so both carry the same files), signs the programs there
# when a certificate is given, and has makensis pack the folder.
#   cmake -DBINARY_DIR=... -DSTAGE=... -DOUTFILE=... -DNSI=... -DVERSION=...
#         -DICON=... -DMAKENSIS=... [-DSIGN_SCRIPT=... -DPKCS12=...
#         -DPASSWORD_FILE=... [-DTIMESTAMP_URL=...]] -P BuildInstaller.cmake
foreach(name BINARY_DIR STAGE OUTFILE NSI VERSION ICON MAKENSIS)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "BuildInstaller.cmake needs -D${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${STAGE} --strip
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing into ${STAGE} failed:\n${output}")
endif()

set(sign)
if(PKCS12)
  if(NOT PASSWORD_FILE)
    message(FATAL_ERROR "a certificate to sign with needs the file of its password too")
  endif()
  set(sign sh ${SIGN_SCRIPT})
  if(TIMESTAMP_URL)
    list(APPEND sign -t ${TIMESTAMP_URL})
  endif()
  list(APPEND sign ${PKCS12} ${PASSWORD_FILE})
  # Signed after stripping: any change to a signed file breaks its signature.
  foreach(program ziqiao.exe ziqiao-cli.exe)
    execute_process(COMMAND ${sign} ${STAGE}/${program} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "signing ${program} failed")
    endif()
  endforeach()
endif()

# What the installer lays down and the uninstaller takes away again: the
# files one by one, then their folders from the deepest, never a folder
# removed with whatever else lies in it.
file(GLOB_RECURSE files RELATIVE ${STAGE} LIST_DIRECTORIES false ${STAGE}/*)
list(SORT files)
set(install_lines)
set(uninstall_lines)
set(folders)
set(size 0)
set(current "")
foreach(file IN LISTS files)
  cmake_path(GET file PARENT_PATH folder)
  if(NOT folder STREQUAL current)
    set(current ${folder})
    string(REPLACE "/" "\\" windows_folder "${folder}")
    if(folder STREQUAL "")
      string(APPEND install_lines "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install_lines "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    endif()
    while(NOT folder STREQUAL "")
      list(APPEND folders ${folder})
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endif()
  string(REPLACE "/" "\\" windows_file "${file}")
  string(APPEND install_lines "File \"${STAGE}/${file}\"\n")
  string(APPEND uninstall_lines "Delete \"$INSTDIR\\${windows_file}\"\n")
  file(SIZE ${STAGE}/${file} bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
list(REMOVE_DUPLICATES folders)
# The longest names are the deepest: removed first.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()
math(EXPR size_kb "(${size} + 1023) / 1024")

# Beside the staging folder, not in it: they are no part of the release.
set(list_file ${STAGE}-files.nsh)
file(WRITE ${list_file} "${install_lines}")
file(WRITE ${list_file}.uninstall "${uninstall_lines}")

set(defines -DVERSION=${VERSION} -DSTAGE=${STAGE} -DFILES=${list_file} -DSIZE_KB=${size_kb}
  -DICON=${ICON} -DOUTFILE=${OUTFILE})
if(sign)
  set(sign_command)
  foreach(word IN LISTS sign)
    string(APPEND sign_command "\"${word}\" ")
  endforeach()
  list(APPEND defines "-DSIGN=${sign_command}\"%1\"")
endif()
file(REMOVE ${OUTFILE})
# In a fresh build tree the installer may be made before the zip's folder.
get_filename_component(outdir ${OUTFILE} DIRECTORY)
file(MAKE_DIRECTORY ${outdir})
execute_process(COMMAND ${MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 ${defines} ${NSI}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUTFILE})
  message(FATAL_ERROR "makensis failed:\n${output}")
endif()
