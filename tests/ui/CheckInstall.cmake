cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks what landed where.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
  ${BINDIR}/ziqiao
  ${DATADIR}/applications/${APP_ID}.desktop
  ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
  ${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg
  ${DATADIR}/ziqiao/ziqiao.html
  ${BINDIR}/ziqiao-cli
  ${MANDIR}/man1/ziqiao.1
  ${MANDIR}/man1/ziqiao-cli.1
  ${DATADIR}/bash-completion/completions/ziqiao-cli
  ${DATADIR}/zsh/vendor-completions/_ziqiao-cli
  ${DATADIR}/doc/ziqiao/LICENSE)
string(REPLACE "," ";" sizes "${SIZES}")
foreach(size IN LISTS sizes)
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}/apps/${APP_ID}.png)
endforeach()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND test -x ${PREFIX}/${BINDIR}/ziqiao RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program is not executable")
endif()

# The desktop entry names what was installed: the program, which takes the
# file it is to open with, and the icon; its names in English and in
# traditional Chinese.
file(READ ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop entry)
# Whole lines; the semicolons stay text ([=[ ]=] keeps them out of lists).
foreach(line [=[Exec=ziqiao %f]=] [=[MimeType=text/plain\;]=] "Icon=${APP_ID}"
             [=[Name[en]=Ziqiao]=] [=[Name[zh_TW]=字橋]=]
             [=[GenericName[en]=Chinese Text Converter]=])
  string(REPLACE "\\;" ";" line "${line}")
  string(FIND "\n${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\": ${entry}")
  endif()
endforeach()
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed desktop entry is not valid")
  endif()
endif()
message(STATUS "installed as expected under ${PREFIX}")
