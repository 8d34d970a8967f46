# GoogleTest built with the project's own compiler from Debian's `googletest`
# sources, for a build whose programs run elsewhere (under Wine): the
# installed libraries are built for the build machine.
set(ZIQIAO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${ZIQIAO_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${ZIQIAO_GOOGLETEST_SOURCE_DIR} "
                      "(Debian package googletest)")
endif()

# GoogleTest alone, built only for the tests that link it, never installed.
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${ZIQIAO_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

foreach(target gtest gtest_main)
  if(NOT TARGET GTest::${target})
    message(FATAL_ERROR "GoogleTest's sources define no GTest::${target}")
  endif()
endforeach()
