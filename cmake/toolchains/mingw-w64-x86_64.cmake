# Cross-builds the Windows programs (x86-64) from Debian with mingw-w64's POSIX-thread
# compilers (g++-mingw-w64-x86-64-posix). Everything is linked statically: the
# programs need no DLL but the vendor's ftd2xx.dll, loaded at run time.
#
# VT_WINDOWS_DEPS names a prefix that holds the libraries built for Windows
# (GoogleTest, and nlohmann_json's headers); scripts/windows fills it.
# Tests and test discovery run the built programs through wine64.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vt_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vt_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vt_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vt_mingw}-windres)

set(VT_WINDOWS_DEPS "" CACHE PATH "Prefix with the libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${vt_mingw} ${VT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(VT_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VT_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VT_WINE64})
endif()
