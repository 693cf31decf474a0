// Helpers of the PCX, TGA, WBMP and PNM black-box tests: growing memory
// destinations, temporary files, whole-block copies and the tool oracles
// (on top of the BMP tests' helpers for sources and captures).
#pragma once

#include <cstdlib>
#include <string>

#include "api_test_support.h"
#include "format_bmp_test_util.h"

namespace rastertest {

using bmptest::Bytes;
using bmptest::Capture;
using bmptest::HaveTool;
using bmptest::Source;

#define RASTERTEST_NEED_TOOL(path)                                                      \
    do {                                                                                \
        if (!bmptest::HaveTool(path)) GTEST_SKIP() << path << " is not installed";     \
    } while (0)

using Dest = pxtest::MemoryDest;

inline std::string TempPath(const std::string& name) {
    return std::string(::testing::TempDir()) + "/px6_raster_" + std::to_string(getpid()) + "_" + name;
}

using pxtest::TakeBlock;

// The raster of a binary PNM (P4, P5, P6) after its header: magic, width,
// height and (except P4) the maximum value, then one whitespace byte.
inline Bytes PnmRaster(const Bytes& pnm, int* width = nullptr, int* height = nullptr) {
    if (pnm.size() < 2 || pnm[0] != 'P') return {};
    const int fields = pnm[1] == '4' ? 2 : 3;
    size_t pos = 2;
    int values[3] = {};
    for (int f = 0; f < fields; ++f) {
        while (pos < pnm.size() && std::isspace(pnm[pos])) ++pos;
        while (pos < pnm.size() && std::isdigit(pnm[pos])) values[f] = values[f] * 10 + (pnm[pos++] - '0');
    }
    ++pos;
    if (pos > pnm.size()) return {};
    if (width) *width = values[0];
    if (height) *height = values[1];
    return Bytes(pnm.begin() + static_cast<long>(pos), pnm.end());
}

}  // namespace rastertest
