/*
 * Displaces points by noise, by a height map or by a grid of glass tiles, giving for each the
 * source position to show there. Setup checks the sizes and stores or builds what Map needs, so it
 * has to succeed before Map is called. Marble looks up a table built in Setup, the Perlin and bump
 * map kinds take differences over a 3 x 3 neighbourhood, and the glass block combines a zoomed
 * view, bevel ramps and textures filled in Setup.
 */
#include "geometry/transforms/texture_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "core/thread_state.h"

namespace CPXImgTransform {

namespace {

// v brought into 0 .. n - 1 by whole periods of n (n > 0).
inline int64_t Wrap(double v, uint32_t n) {
    // The cast cuts toward zero and % keeps the sign, so a negative remainder needs one n added:
    // -3.0 with n = 8 gives -3, then 5.
    int64_t i = static_cast<int64_t>(v) % static_cast<int64_t>(n);
    if (i < 0) i += n;
    return i;
}

}  // namespace

bool CMarblePoints::Setup(uint32_t w, uint32_t h, double marbleTurbulence, double scaleX, double scaleY) {
    if (!SetImageSize(w, h)) return false;
    xScale = scaleX;
    yScale = scaleY;
    turbulence = marbleTurbulence;
    try {
        tableX.assign(256, 0.0);
        tableY.assign(256, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        // 0.00390625 is 1 / 256, so the table spans turbulence full turns. With turbulence 1,
        // entry 64 is a quarter turn and holds about (-yScale, 0).
        const double t = turbulence * 2 * pi * i * 0.00390625;
        tableX[i] = -std::sin(t) * yScale;
        tableY[i] = std::cos(t) * yScale;
    }
    noise.Init();
    return true;
}

bool CMarblePoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double n = noise.Noise(x / xScale, y / yScale, 0);
    // The noise may stray a little past -1 .. 1: the index stays in the table.
    const double raw = (n + 1) * 127;
    // Noise of -1, 0 and 1 gives entries 0, 127 and 254; entry 255 is left to noise of about 1.008
    // and more.
    const int i = raw <= 0 ? 0 : raw >= 255 ? 255 : static_cast<int>(raw);
    *srcX = x + tableX[i];
    *srcY = y + tableY[i];
    return true;
}

bool CPerlinDispPoints::Setup(uint32_t w, uint32_t h, double dispAmount, double scaleX, double scaleY) {
    if (!SetImageSize(w, h)) return false;
    amount = dispAmount;
    xScale = scaleX;
    yScale = scaleY;
    noise.Init();
    return true;
}

bool CPerlinDispPoints::Map(double x, double y, double* srcX, double* srcY) const {
    double n[3][3];  // n[row][column], rows y - 1 .. y + 1, columns x - 1 .. x + 1
    // Larger scales bring the nine samples closer together in the noise. x moves by the top row
    // minus the bottom one and y by the right column minus the left, which pushes the point along
    // the noise's contour lines, not up or down its slope.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) n[r][c] = noise.Noise((x + c - 1) / xScale, (y + r - 1) / yScale, 0);
    *srcX = x + amount * (n[0][0] + n[0][1] + n[0][2] - n[2][0] - n[2][1] - n[2][2]);
    *srcY = y + amount * (n[0][2] + n[1][2] + n[2][2] - n[0][0] - n[1][0] - n[2][0]);
    return true;
}

bool CBumpMapDispPoints::Setup(uint32_t w, uint32_t h, double bumpStrength, const uint8_t* bumpMap, uint32_t mapW,
                               uint32_t mapH) {
    if (!SetImageSize(w, h)) return false;
    // Map takes remainders by both map sizes, so neither may be 0. It reads rows mapWidth bytes
    // apart, with no padding.
    if (!bumpMap || mapW == 0 || mapH == 0) return false;
    strength = bumpStrength;
    map = bumpMap;
    mapWidth = mapW;
    mapHeight = mapH;
    return true;
}

bool CBumpMapDispPoints::Map(double x, double y, double* srcX, double* srcY) const {
    double m[3][3];  // m[row][column] about (x, y)
    for (int r = 0; r < 3; ++r) {
        const uint8_t* row = map + static_cast<size_t>(mapWidth) * static_cast<size_t>(Wrap(y + r - 1, mapHeight));
        for (int c = 0; c < 3; ++c) m[r][c] = row[Wrap(x + c - 1, mapWidth)] / 255.0;
    }
    *srcX = x + strength * (m[0][0] + m[1][0] + m[2][0] - m[0][2] - m[1][2] - m[2][2]);
    *srcY = y + strength * (m[2][0] + m[2][1] + m[2][2] - m[0][0] - m[0][1] - m[0][2]);
    return true;
}

bool CGlassBlock::Setup(uint32_t w, uint32_t h, uint32_t blockW, uint32_t blockH, uint32_t edgeW, uint32_t edgeK,
                        bool plain, double zoomFactor, double scale, double strength) {
    if (!SetImageSize(w, h)) return false;
    if (blockW == 0 || blockH == 0) return false;
    OperationScope depth;
    blockWidth = blockW;
    blockHeight = blockH;
    edgeWidth = edgeW;
    edgeShift = edgeK;
    plainEdges = plain ? 1 : 0;
    zoom = zoomFactor;
    noiseScale = scale;
    noiseStrength = strength;
    imageWidth = w;
    imageHeight = h;
    spanX = imageWidth * (1 - zoom);
    spanY = imageHeight * (1 - zoom);
    // The extra cell takes the rest of the image, or points at x = w when the division is exact: w
    // = 100 gives 4 columns with blockW = 30 and 5 with blockW = 25.
    gridColumns = w / blockW + 1;
    gridRows = h / blockH + 1;
    const uint64_t cell = static_cast<uint64_t>(blockW) * blockH;
    const uint64_t cells = static_cast<uint64_t>(gridColumns) * gridRows;
    // The product is tested by division before it is formed, since it could wrap in 64 bits.
    if (cells != 0 && cell > UINT64_MAX / cells) return false;
    const uint64_t total = cell * cells;
    if (total > static_cast<uint64_t>(SIZE_MAX)) return false;
    try {
        textures.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint64_t c = 0; c < cells; ++c) {
        std::unique_ptr<CPXPerlinNoise> texture(new (std::nothrow) CPXPerlinNoise);
        if (!texture) return false;
        texture->Init();
        if (!texture->GetSlice8Bit(textures.data() + c * cell, blockW, blockH, blockW, noiseScale, 0, 0, 0, 0, 0, 0,
                                   0))
            return false;
    }
    return true;
}

bool CGlassBlock::Map(double x, double y, double* srcX, double* srcY) const {
    // A point left of or above the image or past the grid (an earlier
    // transform may have moved it there) has no cell: it stays where it is.
    if (!(x >= 0) || !(y >= 0)) {
        *srcX = x;
        *srcY = y;
        return true;
    }
    const double bxd = std::trunc(x / blockWidth), byd = std::trunc(y / blockHeight);
    // The test is made in double because an infinite or huge quotient must not reach the cast
    // below; NaN has already failed the x >= 0 and y >= 0 tests.
    if (bxd >= gridColumns || byd >= gridRows) {
        *srcX = x;
        *srcY = y;
        return true;
    }
    const uint32_t bx = static_cast<uint32_t>(bxd), by = static_cast<uint32_t>(byd);
    const double lx = x - bxd * blockWidth, ly = y - byd * blockHeight;
    // Across a block the view covers spanX plus zoom * blockWidth source columns. With width 100,
    // zoom 0.75 and blocks of 20, the block from x = 20 starts at source 15 and runs to 55. Zoom 1
    // leaves the position as it is; zoom 0 shows the whole image in each block.
    double sx = lx / blockWidth * spanX + zoom * x;
    double sy = ly / blockHeight * spanY + zoom * y;
    const double e = edgeWidth, k = edgeShift;
    bool edge = false;
    // The bevel ramps from edgeShift at the border to 0 at edgeWidth: width 4 and shift 8 add 6 at
    // lx = 1. With edgeWidth 0 the test fails, so nothing is divided by 0.
    if (lx < e) {
        sx += (e - lx) / e * k;
        edge = true;
    }
    const double rx = (bxd + 1) * blockWidth - x;
    if (rx < e) {
        sx -= (e - rx) / e * k;
        edge = true;
    }
    if (ly < e) {
        sy += (e - ly) / e * k;
        edge = true;
    }
    const double ry = (byd + 1) * blockHeight - y;
    if (ry < e) {
        sy -= (e - ry) / e * k;
        edge = true;
    }
    if (!(plainEdges && edge)) {
        const uint8_t* t =
            textures.data() + (static_cast<size_t>(gridColumns) * by + bx) * blockWidth * static_cast<size_t>(blockHeight);
        const uint32_t px = std::min<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x) % blockWidth), blockWidth - 1);
        const uint32_t py = std::min<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(y) % blockHeight), blockHeight - 1);
        // Neighbours stop at the cell's own border, as the bytes beyond it belong to another row
        // or cell.
        const uint32_t px0 = px > 0 ? px - 1 : 0, px2 = std::min(px + 1, blockWidth - 1);
        const uint32_t py0 = py > 0 ? py - 1 : 0, py2 = std::min(py + 1, blockHeight - 1);
        auto at = [&](uint32_t u, uint32_t v) { return static_cast<double>(t[static_cast<size_t>(v) * blockWidth + u]); };
        sx += noiseStrength * (at(px0, py0) + at(px, py0) + at(px2, py0) - at(px0, py2) - at(px, py2) - at(px2, py2));
        sy += noiseStrength * (at(px2, py0) + at(px2, py) + at(px2, py2) - at(px0, py0) - at(px0, py) - at(px0, py2));
    }
    const double maxX = static_cast<double>(width) - 1, maxY = static_cast<double>(height) - 1;
    *srcX = sx < 0 ? 0 : sx > maxX ? maxX : sx;
    *srcY = sy < 0 ? 0 : sy > maxY ? maxY : sy;
    return true;
}

}  // namespace CPXImgTransform
