# Compiles the program into a WebAssembly command for WASI with Debian's
# clang and its wasm32 libraries (packages clang, lld, llvm, wasi-libc,
# libc++-dev-wasm32, libclang-rt-dev-wasm32), and builds the page that runs
# it in a browser:
#   cmake -B build-web --toolchain cmake/wasm32-wasi.cmake
#   cmake --build build-web        # build-web/scrivlet.wasm and build-web/scrivlet.html
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(SCRIVLET_WASI ON)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SCRIVLET_WASI)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# The linker needs an index in each archive of WebAssembly objects, which
# only LLVM's archiver writes: the one of the same LLVM as this clang.
find_program(SCRIVLET_CLANG clang REQUIRED)
file(REAL_PATH ${SCRIVLET_CLANG} clang_path)
get_filename_component(llvm_bin ${clang_path} DIRECTORY)
foreach(tool ar ranlib)
  string(TOUPPER ${tool} variable)
  if(NOT EXISTS ${llvm_bin}/llvm-${tool})
    message(FATAL_ERROR "llvm-${tool} is missing beside ${clang_path}: apt-get install llvm")
  endif()
  set(CMAKE_${variable} ${llvm_bin}/llvm-${tool} CACHE FILEPATH "The archiver of this clang's LLVM" FORCE)
endforeach()

# The chunk tests use WebAssembly's 128-bit SIMD, which every current
# browser has (Chrome 91, Firefox 89, Safari 16.4 and later); the module
# keeps no names, and has no exceptions to unwind.
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fno-exceptions")
# A stack of 1 MiB: composition keeps a segment of marks on it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--strip-all -Wl,-z,stack-size=1048576")
