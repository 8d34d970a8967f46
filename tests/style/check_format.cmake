# Fails on any C++ file that clang-format would change, naming where.
# The files are git's tracked ones; without git (a source archive) those
# below the repository's own folders.
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found; the style cannot be checked")
endif()

set(files)
if(GIT)
  execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} ls-files -- "*.cpp" "*.h"
    OUTPUT_VARIABLE tracked
    RESULT_VARIABLE status
    ERROR_QUIET)
  if(status EQUAL 0)
    string(REPLACE "\n" ";" files "${tracked}")
    list(FILTER files EXCLUDE REGEX "^$")
  endif()
endif()
if(NOT files)
  foreach(folder IN ITEMS app bench cli convert fuzz gui platform tests text ui)
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
      ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
endif()
list(LENGTH files count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} C++ files found below ${SOURCE_DIR}")
endif()

execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE differences)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${differences}\nclang-format -i the files above")
endif()
message(STATUS "${count} files as clang-format writes them")
