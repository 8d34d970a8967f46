# Fails when the committed template is not what xgettext makes of the sources
# (its creation date aside), or when a catalogue lacks one of its messages.
foreach(list IN ITEMS ARGS SOURCES LANGUAGES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
execute_process(
  COMMAND ${XGETTEXT} ${ARGS} -o ${OUT} ${SOURCES}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()

function(read_template path out)
  file(STRINGS ${path} lines)
  list(FILTER lines EXCLUDE REGEX "^\"POT-Creation-Date:")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
read_template(${OUT} current)
read_template(${SOURCE_DIR}/po/ziqiao-cli.pot committed)
if(NOT current STREQUAL committed)
  message(FATAL_ERROR "cli/po/ziqiao-cli.pot is out of date: build the target ziqiao-cli-pot")
endif()

foreach(lang IN LISTS LANGUAGES)
  execute_process(
    COMMAND ${MSGCMP} ${SOURCE_DIR}/po/${lang}.po ${OUT}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cli/po/${lang}.po lacks messages of the template")
  endif()
endforeach()
