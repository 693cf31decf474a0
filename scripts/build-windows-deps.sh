#!/bin/sh
# Cross-builds the codec libraries px6.dll links statically (libjpeg-turbo,
# libpng, libtiff, FreeType) for 32-bit Windows from Debian's own source
# packages, with the same mingw-w64 compiler as the DLL. zlib comes from
# Debian's libz-mingw-w64-dev.
#
# The result is a prefix with include/, lib/*.a and lib/pkgconfig/*.pc. It is
# cached: a stamp file records the source versions and this script's hash,
# and a second run with the same inputs does nothing.
#
#   sh scripts/build-windows-deps.sh [PREFIX]
#
# PREFIX defaults to $PX6_WIN_DEPS_PREFIX, then ~/.cache/px6/win32-deps.
# Needs a deb-src entry for the running release (scripts/install-deps.sh
# --windows adds one) and dpkg-dev.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-${PX6_WIN_DEPS_PREFIX:-${HOME:-/root}/.cache/px6/win32-deps}}
triplet=i686-w64-mingw32
jobs=${PX6_JOBS:-8}

# Source package name, and the binary package whose version we build (the
# installed Linux version, so both builds see the same library).
packages="libjpeg-turbo:libjpeg62-turbo-dev tiff:libtiff-dev libpng1.6:libpng-dev freetype:libfreetype-dev"

versions=""
for p in $packages; do
  bin=${p#*:}
  v=$(dpkg-query -W -f '${Version}' "$bin" 2>/dev/null || apt-cache policy "$bin" | awk '/Candidate:/ {print $2}')
  versions="$versions ${p%%:*}=$v"
done
stamp="$versions script=$(sha256sum "$here/scripts/build-windows-deps.sh" | cut -c1-16)"
if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
  echo "windows deps: up to date in $prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/px6-win-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"

cat > "$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_C_FLAGS_INIT "-O2 -msse2 -mfpmath=sse")
EOF

# zlib: Debian's static mingw build, described by a .pc of our own that names
# the static archive (the sysroot also holds an import library for zlib1.dll).
cp /usr/$triplet/include/zlib.h /usr/$triplet/include/zconf.h "$prefix/include/"
cp /usr/$triplet/lib/libz.a "$prefix/lib/"
zver=$(dpkg-query -W -f '${Version}' libz-mingw-w64-dev | sed 's/[-+].*//')
cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library (static, mingw-w64)
Version: $zver
Libs: \${libdir}/libz.a
Cflags: -I\${includedir}
EOF

fetch() {  # fetch SOURCE-PACKAGE VERSION -> prints the unpacked directory
  mkdir -p "$work/src/$1"
  # The installed version first; a mirror may lag a security update, so then
  # every other version the source lists know, newest first.
  for v in "$2" $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -r -V); do
    if (cd "$work/src/$1" && rm -rf ./* && apt-get source -qq --only-source "$1=$v" >> "$work/src/$1.log" 2>&1); then
      [ "$v" = "$2" ] || echo "windows deps: $1 built from source $v (installed: $2)" >&2
      find "$work/src/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
  done
  cat "$work/src/$1.log" >&2; echo "windows deps: cannot fetch the source of $1" >&2; exit 1
}

cmake_build() {  # cmake_build SOURCE-DIR NAME ARGS...
  src=$1; name=$2; shift 2
  cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" > "$work/$name-configure.log" 2>&1 || {
    tail -n 40 "$work/$name-configure.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" > "$work/$name-build.log" 2>&1 || {
    tail -n 40 "$work/$name-build.log" >&2; exit 1; }
  cmake --install "$work/build-$name" > /dev/null
}

ver() { echo "$versions" | tr ' ' '\n' | sed -n "s/^$1=//p"; }

# libjpeg-turbo with the IJG 6b (62) interface, as on Linux. Its SIMD code
# needs nasm; without it the plain C paths are built.
src=$(fetch libjpeg-turbo "$(ver libjpeg-turbo)")
simd=OFF
command -v nasm > /dev/null && simd=ON
cmake_build "$src" jpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
  -DWITH_SIMD=$simd -DWITH_CRT_DLL=ON -DCMAKE_ASM_NASM_COMPILER=nasm

# libpng 1.6 over the static zlib.
src=$(fetch libpng1.6 "$(ver libpng1.6)")
cmake_build "$src" png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_TOOLS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON

# libtiff 4 with JPEG and deflate compression only (no lzma, zstd, webp, jbig, lerc).
src=$(fetch tiff "$(ver tiff)")
cmake_build "$src" tiff -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
  -Dtiff-docs=OFF -Dtiff-cxx=OFF -Djpeg=ON -Dzlib=ON -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF \
  -Dlerc=OFF -Dlibdeflate=OFF -Dpixarlog=ON -Dold-jpeg=ON -Djpeg12=OFF \
  -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

# FreeType with zlib only (no bzip2, brotli, HarfBuzz; PNG glyphs off).
src=$(fetch freetype "$(ver freetype)")
cmake_build "$src" freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

# A static archive needs its dependencies on the link line: fold each .pc
# file's private libraries into its public ones, so that a plain
# `pkg-config --libs` (what CMake's imported targets use) links.
for pc in "$prefix"/lib/pkgconfig/*.pc; do
  awk '
    /^Libs\.private:/ { sub(/^Libs\.private:[ \t]*/, ""); libsPrivate = $0; next }
    /^Requires\.private:/ { sub(/^Requires\.private:[ \t]*/, ""); reqPrivate = $0; next }
    /^Libs:/ { libs = $0; next }
    /^Requires:/ { sub(/^Requires:[ \t]*/, ""); req = $0; next }
    { print }
    END {
      print "Requires: " req " " reqPrivate
      print libs " " libsPrivate
    }' "$pc" > "$pc.new"
  mv "$pc.new" "$pc"
done

echo "$stamp" > "$prefix/.stamp"
echo "windows deps: built in $prefix"
