# SPDX-License-Identifier: GPL-2.0-or-later
# Cross toolchain for the 32-bit Windows target; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(triple i686-w64-mingw32)
# The -posix compilers give GoogleTest its std::thread support; the release
# DLL uses the -win32 ones, which keep the pthread library out of it.
set(QV_THREAD_MODEL posix CACHE STRING "mingw-w64 thread model: posix or win32")
set(CMAKE_C_COMPILER   ${triple}-gcc-${QV_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${triple}-g++-${QV_THREAD_MODEL})
set(CMAKE_RC_COMPILER  ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every Windows executable built here runs through the project's Wine wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
