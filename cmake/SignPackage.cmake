# CPack's last step before the zip is packed (CPACK_PRE_BUILD_SCRIPTS): the
# programs, stripped already, are signed where CPack staged them.
if(NOT CPACK_ZIQIAO_SIGN_PKCS12)
  return()
endif()
set(sign sh ${CPACK_ZIQIAO_SIGN_SCRIPT})
if(CPACK_ZIQIAO_SIGN_TIMESTAMP_URL)
  list(APPEND sign -t ${CPACK_ZIQIAO_SIGN_TIMESTAMP_URL})
endif()
foreach(program ziqiao.exe ziqiao-cli.exe)
  set(file ${CPACK_TEMPORARY_DIRECTORY}/${program})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "no ${program} in ${CPACK_TEMPORARY_DIRECTORY} to sign")
  endif()
  execute_process(
    COMMAND ${sign} ${CPACK_ZIQIAO_SIGN_PKCS12} ${CPACK_ZIQIAO_SIGN_PASSWORD_FILE} ${file}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "signing ${program} failed")
  endif()
endforeach()
