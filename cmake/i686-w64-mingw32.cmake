# Cross-compiles the 32-bit Windows console program with Debian's MinGW-w64
# (package g++-mingw-w64-i686):
#   cmake -B build-win32 --toolchain cmake/i686-w64-mingw32.cmake
#   cmake --build build-win32
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The text scans judge sixteen bytes at once in SSE2 registers, which every
# x86 processor of this century has and Windows 8 and later require.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")

# The C and C++ runtimes are linked in, so that the program runs alone; the
# link time is left out of the header, so that a commit builds the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
