#!/bin/sh
# Installs every Debian 12 package the build, the tests, the benchmarks and the
# fuzz harnesses need (run as root). clang with its sanitizer and libFuzzer
# runtimes builds the harnesses; llvm brings the symbolizer for their reports.
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgeotiff-dev libnetpbm-dev \
  libfreetype-dev libfontconfig-dev fonts-dejavu-core \
  imagemagick libjpeg-turbo-progs libtiff-tools geotiff-bin pngcheck libimage-exiftool-perl netpbm \
  clang libclang-rt-14-dev llvm \
  libexiv2-dev exiv2 \
  python3-numpy python3-scipy python3-opencv libopencv-dev
