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
include(CPack)
