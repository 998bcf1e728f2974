# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#
# The C and C++ runtimes and winpthreads are linked statically, so a built DLL or
# program needs only Windows system DLLs. KESTRIN_MINGW_SYSROOT (cache variable or
# environment) names a prefix holding extra static libraries built for MinGW,
# such as the image libraries JUCE's graphics code includes; its include and lib
# folders are searched by every target.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_triple}-windres)
set(CMAKE_AR ${_mingw_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw_triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KESTRIN_MINGW_SYSROOT AND DEFINED ENV{KESTRIN_MINGW_SYSROOT})
    set(KESTRIN_MINGW_SYSROOT "$ENV{KESTRIN_MINGW_SYSROOT}")
endif()
# try_compile projects see the toolchain file again; hand them the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRIN_MINGW_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple} ${KESTRIN_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package lives on the build machine; it is platform-neutral.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(_mingw_static "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mingw_static}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mingw_static}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mingw_static}")
# Release binaries ship without their symbol tables (half the size).
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

if(KESTRIN_MINGW_SYSROOT)
    foreach(lang C CXX RC)
        set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES "${KESTRIN_MINGW_SYSROOT}/include")
    endforeach()
    # Only searched, never forced: a target that does not use a library pulls nothing.
    foreach(kind EXE SHARED MODULE)
        string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -L${KESTRIN_MINGW_SYSROOT}/lib")
    endforeach()
endif()
