# Cross-compiles for another Linux architecture with Debian's cross compiler
# of that name, statically linked, and runs what the build tests under
# qemu-user:
#   cmake -B build-aarch64 --toolchain cmake/cross-linux.cmake -DSCRIVLET_TARGET=aarch64-linux-gnu
#   cmake -B build-s390x --toolchain cmake/cross-linux.cmake -DSCRIVLET_TARGET=s390x-linux-gnu
# (packages g++-aarch64-linux-gnu, g++-s390x-linux-gnu and qemu-user).
if(NOT SCRIVLET_TARGET)
  message(FATAL_ERROR "Name the target: -DSCRIVLET_TARGET=aarch64-linux-gnu or s390x-linux-gnu")
endif()
# The compiler checks that CMake makes read this file again: they need the name too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SCRIVLET_TARGET)
string(REGEX REPLACE "-.*" "" processor "${SCRIVLET_TARGET}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})

set(CMAKE_C_COMPILER ${SCRIVLET_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${SCRIVLET_TARGET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${SCRIVLET_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Static, so that qemu-user runs the programs with no libraries of the
# target's installed; CTest runs the tests' programs under it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${processor})
