cmake_minimum_required(VERSION 3.25)
# The committed PNG icons are what share/icons/make_icons.py draws.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/share/icons/make_icons.py --out ${OUT}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_icons.py failed: ${rc}")
endif()
string(REPLACE "," ";" sizes "${SIZES}")
foreach(size IN LISTS sizes)
  set(path hicolor/${size}/apps/${APP_ID}.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${path}
                          ${SOURCE_DIR}/share/icons/${path}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "share/icons/${path} is not what make_icons.py draws; run it again")
  endif()
endforeach()
