#!/bin/sh
# Installs every Debian 12 package the build, the tests, the benchmarks and the
# fuzz harnesses need (run as root). clang with its sanitizer and libFuzzer
# runtimes builds the harnesses; llvm brings the symbolizer for their reports.
set -e
export DEBIAN_FRONTEND=noninteractive
# Windows build: 32-bit Wine runs its tests, and the codec libraries are
# cross-built from Debian's source packages (scripts/build-windows-deps.sh).
dpkg --add-architecture i386
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat > /etc/apt/sources.list.d/px6-deb-src.sources <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgeotiff-dev libnetpbm-dev \
  libfreetype-dev libfontconfig-dev fonts-dejavu-core \
  imagemagick libjpeg-turbo-progs libtiff-tools geotiff-bin pngcheck libimage-exiftool-perl netpbm \
  gifsicle giflib-tools libgif-dev \
  clang libclang-rt-14-dev llvm \
  libexiv2-dev exiv2 libimagequant-dev \
  python3-numpy python3-scipy python3-opencv python3-skimage libopencv-dev libopencv-contrib-dev python3-pil \
  libvips-dev python3-pycryptodome
apt-get install -y --no-install-recommends libwmf-bin  # wmf2gd renders the WMF test files
apt-get install -y --no-install-recommends libfftw3-dev
apt-get install -y --no-install-recommends libcairo2-dev fonts-liberation2  # drawing peers; metric-compatible faces
apt-get install -y --no-install-recommends \
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev \
  nasm dpkg-dev wine wine32:i386 wine64
