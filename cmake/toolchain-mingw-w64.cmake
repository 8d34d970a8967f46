# Cross-building the Windows programs on Debian with mingw-w64 (the POSIX
# thread model, for std::thread), linked statically so that each program is
# one file with no DLLs of the toolchain beside it. ctest runs them under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIQIAO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIQIAO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIQIAO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIQIAO_MINGW_TRIPLE}-windres)

# Libraries and packages of the target only: the build machine's GoogleTest
# (or anything else under /usr) must never be found for a Windows program.
set(CMAKE_FIND_ROOT_PATH /usr/${ZIQIAO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC aligns the stack to 16 bytes only on Win64, yet spills 32- and 64-byte
# vectors with aligned moves (GCC bug 54412): the assembler makes them
# unaligned, so the AVX2 and AVX-512 scans do not fault on a spill.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Debian 12's wine64 package has no wine64 on PATH; its `wine` wrapper starts
# /usr/lib/wine/wine64 and sets WINELOADER for the programs Wine starts itself.
find_program(ZIQIAO_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(ZIQIAO_WINE)
  # Through scripts/wine-run.sh, which keeps apart what Wine itself says and
  # leaves it beside ctest's log when a program ends without a word.
  cmake_path(SET ziqiao_wine_run NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${ziqiao_wine_run} ${CMAKE_BINARY_DIR}/Testing/Temporary
      ${ZIQIAO_WINE})
endif()
