# Cross-build for 32-bit Windows with mingw-w64 (posix thread model):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# Static codec libraries cross-built by scripts/build-windows-deps.sh are
# found under PX6_WIN_DEPS_PREFIX (default: .deps/win32 in the source tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(PX6_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PX6_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PX6_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PX6_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${PX6_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PX6_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_NM ${PX6_MINGW_TRIPLET}-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${PX6_MINGW_TRIPLET}-objdump CACHE FILEPATH "")
set(CMAKE_DLLTOOL ${PX6_MINGW_TRIPLET}-dlltool CACHE FILEPATH "")

if(NOT PX6_WIN_DEPS_PREFIX)
  if(DEFINED ENV{PX6_WIN_DEPS_PREFIX})
    set(PX6_WIN_DEPS_PREFIX $ENV{PX6_WIN_DEPS_PREFIX})
  else()
    get_filename_component(PX6_WIN_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.deps/win32" ABSOLUTE)
  endif()
endif()
set(PX6_WIN_DEPS_PREFIX "${PX6_WIN_DEPS_PREFIX}" CACHE PATH "Prefix of the cross-built static codec libraries")

# Look for libraries and headers only in the mingw sysroot and the deps prefix;
# programs (python3, pkg-config) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PX6_MINGW_TRIPLET} ${PX6_WIN_DEPS_PREFIX})
set(CMAKE_PREFIX_PATH ${PX6_WIN_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives only: the sysroot also has import libraries of DLLs
# (libz.dll.a), which px6.dll must not depend on. System import libraries
# (libgdi32.a ...) end in .a and are still found.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_ROOT ${PX6_WIN_DEPS_PREFIX})

# pkg-config sees only the cross-built .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${PX6_WIN_DEPS_PREFIX}/lib/pkgconfig:${PX6_WIN_DEPS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tests run under 32-bit Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "")
