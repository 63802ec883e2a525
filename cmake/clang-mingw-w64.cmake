# Cross-build for 64-bit Windows with Debian's clang, against the same mingw-w64 headers,
# libstdc++ and runtime as the mingw-w64 build, linked by lld: a second compiler's view of the
# same code.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-windows-gnu)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-windows-gnu)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# llvm-dlltool cannot write the delay-load libraries.
set(CMAKE_DLLTOOL x86_64-w64-mingw32-dlltool)
set(CMAKE_SYSROOT /usr/x86_64-w64-mingw32)
# clang finds no libstdc++ in Debian's gcc folder, whose name ("12-posix") is no bare version:
# it is named here, and the posix threads library that gcc links by itself is added.
file(GLOB gcc LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${gcc}/include/c++ ${gcc}/include/c++/x86_64-w64-mingw32 ${gcc}/include/c++/backward)
# lld takes a library from anywhere on the command line, not only after its users.
foreach(kind EXE SHARED)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc} -lpthread")
endforeach()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
