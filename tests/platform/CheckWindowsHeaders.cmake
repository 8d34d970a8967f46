# Compiles the headers of the system layer and of the window framework
# together with <windows.h>, in both orders, with the mingw-w64 cross
# compiler: a Windows build of either has to include both. Run in script mode:
#   cmake -DCXX=<compiler or empty> -DSOURCE_DIR=<repository> -DWORK=<folder>
#         -P CheckWindowsHeaders.cmake
#
# Left out: the headers of framework/qt/ that include Qt's own, directly or
# through another header of ours (today Dialog.h, DialogUnits.h,
# FileDialog.h, QtMessageBox.h, Shell.h and WaitCursor.h). There is no Qt
# built for Windows to compile them against; the Windows names they use come
# from framework/WinNames.h, which is checked.

cmake_minimum_required(VERSION 3.25)

if(NOT CXX)
  message("SKIPPED: x86_64-w64-mingw32-g++-posix not found (Debian package "
          "g++-mingw-w64-x86-64-posix); the Windows header check cannot run")
  return()
endif()

file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/framework/*.h
     ${SOURCE_DIR}/framework/qt/*.h)
list(SORT headers)

# Which headers need Qt, following the project's own includes.
set(needs_qt "")
foreach(h IN LISTS headers)
  file(READ ${SOURCE_DIR}/${h} text)
  if(text MATCHES "#include <Q")
    list(APPEND needs_qt ${h})
  endif()
endforeach()
set(grew TRUE)
while(grew)
  set(grew FALSE)
  foreach(h IN LISTS headers)
    if(h IN_LIST needs_qt)
      continue()
    endif()
    file(READ ${SOURCE_DIR}/${h} text)
    foreach(q IN LISTS needs_qt)
      string(FIND "${text}" "#include \"${q}\"" at)
      if(at GREATER -1)
        list(APPEND needs_qt ${h})
        set(grew TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endwhile()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(checked "")
set(ours "")
foreach(h IN LISTS headers)
  if(NOT h IN_LIST needs_qt)
    list(APPEND checked ${h})
    string(APPEND ours "#include \"${h}\"\n")
  endif()
endforeach()
# The SDK's names first: what a Windows implementation file does. Ours
# first: nothing of ours may break the SDK's headers either.
file(WRITE ${WORK}/sdk_first.cpp "#include <windows.h>\n${ours}")
file(WRITE ${WORK}/ours_first.cpp "${ours}#include <windows.h>\n")
set(sources ${WORK}/sdk_first.cpp ${WORK}/ours_first.cpp)

# Our values of the Windows names (what framework/WinNames.h declares where
# there is no <windows.h>) against the SDK's.
file(STRINGS ${SOURCE_DIR}/framework/WinNames.h definitions
     REGEX "^ +[A-Z][A-Z0-9_]* = (0x[0-9A-Fa-f]+|[0-9]+),")
set(values "#include <windows.h>\n")
foreach(d IN LISTS definitions)
  string(REGEX REPLACE "^ +([A-Z0-9_]+) = ([0-9A-Fa-fx]+),.*" "\\1;\\2" pair "${d}")
  list(GET pair 0 id)
  list(GET pair 1 value)
  string(APPEND values
    "static_assert(static_cast<unsigned long>(${id}) == ${value}ul, \"${id} is ${value} here\");\n")
endforeach()
# Every name there, so that a value written otherwise is not left unchecked.
file(STRINGS ${SOURCE_DIR}/framework/WinNames.h names REGEX "^ +[A-Z][A-Z0-9_]* =")
list(LENGTH definitions value_count)
list(LENGTH names name_count)
if(value_count EQUAL 0 OR NOT value_count EQUAL name_count)
  message(FATAL_ERROR "framework/WinNames.h: ${value_count} of ${name_count} values "
                      "are plain numbers that this check can compare")
endif()
file(WRITE ${WORK}/values.cpp "${values}")
list(APPEND sources ${WORK}/values.cpp)

list(JOIN checked " " checked_text)
list(JOIN needs_qt " " needs_qt_text)
message("checked: ${checked_text}")
message("left out (need Qt): ${needs_qt_text}")
message("values compared: ${value_count}")

execute_process(
  COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR} ${sources}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
string(REGEX MATCHALL "error:" errors "${out}")
list(LENGTH errors count)
if(NOT status EQUAL 0 OR count GREATER 0)
  message("${out}")
  message(FATAL_ERROR "${count} errors with <windows.h> and the platform headers")
endif()
