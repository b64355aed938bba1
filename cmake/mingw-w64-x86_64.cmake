# Cross-building the Windows edition (64-bit) with Debian's mingw-w64.
#
# The -posix thread variant is named explicitly: the -win32 variant has no std::thread in
# GCC 12, and installing it switches which variant the unsuffixed name runs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TNX_MINGW_TRIPLE x86_64-w64-mingw32)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TNX_WINDOWS_PREFIX)

set(CMAKE_C_COMPILER ${TNX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TNX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TNX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TNX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TNX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot and from the prefix the libraries built
# for it were installed into (TNX_WINDOWS_PREFIX), never from the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${TNX_MINGW_TRIPLE} ${TNX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only at the libraries built for mingw.
if(TNX_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${TNX_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
# Static libraries only: the programs must run with no DLL beside them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Everything linked in, the C++ runtime and the thread library included, so that the
# programs import only the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
