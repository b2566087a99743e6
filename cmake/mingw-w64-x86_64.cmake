# Cross-builds the command line for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# variant, package g++-mingw-w64-x86-64-posix). The C and C++ runtimes are linked in, so
# tarvik.exe and the test programs run without any DLL of the compiler beside them.
# The preset windows of CMakePresets.json builds with it:
#   cmake --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tarvik_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tarvik_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarvik_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${tarvik_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tarvik_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and other programs the build runs go through Wine (run_under_wine.sh), in a Wine prefix
# (the Windows drive C: with its user folders and temporary folder) inside the build folder, or
# in a copy of it that a test has to itself (tarvik_needs_wine in tests/CMakeLists.txt).
find_program(TARVIK_WINE NAMES wine64 PATHS /usr/lib/wine)
find_program(TARVIK_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
set(TARVIK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(TARVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh
                                    ${TARVIK_WINE_PREFIX} ${TARVIK_WINE} ${TARVIK_WINESERVER})
endif()
