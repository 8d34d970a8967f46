# The installer beside the zip, from the same install rules:
#   cmake --build --preset windows --target installer
# With a certificate (a PKCS#12 file and a file holding its password) both
# programs, the uninstaller and the installer are signed, and the zip's
# programs too (cmake/SignPackage.cmake).
find_program(ZIQIAO_MAKENSIS makensis)
set(ZIQIAO_SIGN_PKCS12 "" CACHE FILEPATH
  "PKCS#12 file whose certificate signs the Windows programs")
set(ZIQIAO_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of ZIQIAO_SIGN_PKCS12")
set(ZIQIAO_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures")
set(ZIQIAO_INSTALLER ${PROJECT_BINARY_DIR}/package/ziqiao-${PROJECT_VERSION}-win64-setup.exe)
set(ZIQIAO_INSTALLER_STAGE ${PROJECT_BINARY_DIR}/installer-stage)
set(ziqiao_build_installer
  ${CMAKE_COMMAND} -DBINARY_DIR=${PROJECT_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
  -DNSI=${PROJECT_SOURCE_DIR}/share/windows/ziqiao.nsi -DICON=${ZIQIAO_ICO}
  -DMAKENSIS=${ZIQIAO_MAKENSIS} -DSIGN_SCRIPT=${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh)
if(ZIQIAO_MAKENSIS)
  add_custom_target(installer
    COMMAND ${ziqiao_build_installer} -DSTAGE=${ZIQIAO_INSTALLER_STAGE}
            -DOUTFILE=${ZIQIAO_INSTALLER}
            -DPKCS12=${ZIQIAO_SIGN_PKCS12} -DPASSWORD_FILE=${ZIQIAO_SIGN_PASSWORD_FILE}
            -DTIMESTAMP_URL=${ZIQIAO_SIGN_TIMESTAMP_URL}
            -P ${PROJECT_SOURCE_DIR}/cmake/BuildInstaller.cmake
    COMMENT "Making ${ZIQIAO_INSTALLER}"
    VERBATIM)
  add_dependencies(installer ziqiao ziqiao-cli ziqiao_icon)
endif()
