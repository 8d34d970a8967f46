# The Windows release: the programs, the help page that F1 opens and the
# licences, side by side in one zip, as a Windows user unpacks and runs them.
#   cpack --config build/windows/CPackConfig.cmake
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ziqiao)
set(CPACK_PACKAGE_VENDOR ziqiao)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ziqiao-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# With a certificate (cmake/WindowsInstaller.cmake) the zip's programs are
# signed too.
set(CPACK_ZIQIAO_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh)
set(CPACK_ZIQIAO_SIGN_PKCS12 "${ZIQIAO_SIGN_PKCS12}")
set(CPACK_ZIQIAO_SIGN_PASSWORD_FILE "${ZIQIAO_SIGN_PASSWORD_FILE}")
set(CPACK_ZIQIAO_SIGN_TIMESTAMP_URL "${ZIQIAO_SIGN_TIMESTAMP_URL}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SignPackage.cmake)
include(CPack)
