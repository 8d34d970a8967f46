# Makes the Windows zip into a folder of its own and checks what it holds:
# exactly the programs, the help page and the licences and notes, no DLL
# and nothing else.
# Then the command line, unpacked, must find its catalogues beside itself.
#   cmake -DBINARY_DIR=... -DWORK_DIR=... -DNAME=... "-DEXPECTED=a;b" -DWINE=... -P CheckPackage.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${BINARY_DIR}/CPackConfig.cmake -B ${WORK_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(zip ${WORK_DIR}/${NAME}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "no ${NAME}.zip:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${zip}: ${error}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(files)
foreach(entry IN LISTS entries)
  if(entry STREQUAL "" OR entry MATCHES "/$")
    continue()
  endif()
  if(NOT entry MATCHES "^${NAME}/")
    message(FATAL_ERROR "${entry} lies outside the folder ${NAME}/")
  endif()
  string(REGEX REPLACE "^${NAME}/" "" file "${entry}")
  list(APPEND files ${file})
endforeach()
list(SORT files)
list(SORT EXPECTED)
if(NOT files STREQUAL EXPECTED)
  message(FATAL_ERROR "the zip holds\n  ${files}\nbut should hold\n  ${EXPECTED}")
endif()

file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${WORK_DIR}/unpacked)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LANGUAGE=zh_CN
          ${WINE} ${WORK_DIR}/unpacked/${NAME}/ziqiao-cli.exe --bogus
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 2 OR NOT error MATCHES "请尝试执行")
  message(FATAL_ERROR "the unpacked ziqiao-cli.exe gave ${result} and said:\n${error}")
endif()
# The read-me opens as UTF-8 in any Notepad: a byte-order mark, CR LF only.
set(readme ${WORK_DIR}/unpacked/${NAME}/README-Windows.txt)
file(READ ${readme} bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
string(REGEX MATCHALL "0a " ends "${bytes}")
string(REGEX MATCHALL "0d 0a " crlf "${bytes}")
list(LENGTH ends ends)
list(LENGTH crlf crlf)
if(NOT bytes MATCHES "^ef bb bf " OR ends EQUAL 0 OR NOT ends EQUAL crlf)
  message(FATAL_ERROR "README-Windows.txt is not UTF-8 with a byte-order mark and CR LF")
endif()
message(STATUS "${NAME}.zip: ${files}")
