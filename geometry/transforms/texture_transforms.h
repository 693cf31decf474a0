// The texture transforms: points displaced by the gradient of a noise
// field (marble, Perlin displacement), of a caller's 8-bit map (bump map),
// and the glass block, which shows a zoomed view with bevelled edges and a
// noise texture of its own in every block of a grid.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/noise/perlin_noise.h"
#include "geometry/transform_base.h"

namespace CPXImgTransform {

// The noise picks an angle from a table of 256; the point moves by yScale
// in that direction.
class CMarblePoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double marbleTurbulence, double scaleX, double scaleY);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    // Noise only reads its tables once they are built (at construction), so
    // the const Map may call it from several threads.
    mutable CPXPerlinNoise noise;
    std::vector<double> tableX;
    std::vector<double> tableY;
    double xScale = 4.0;
    double yScale = 4.0;
    double turbulence = 1.0;
};

// The point moves by amount times the noise's differences over its eight
// neighbours.
class CPerlinDispPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double dispAmount, double scaleX, double scaleY);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    mutable CPXPerlinNoise noise;
    double amount = 0;
    double xScale = 4.0;
    double yScale = 4.0;
};

// The caller's map, tiled over the plane, read as 0 .. 1; the map is
// borrowed and must outlive the chain.
class CBumpMapDispPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double bumpStrength, const uint8_t* bumpMap, uint32_t mapW, uint32_t mapH);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    double strength = 0;
    const uint8_t* map = nullptr;
    uint32_t mapWidth = 0;
    uint32_t mapHeight = 0;
};

class CGlassBlock : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, uint32_t blockW, uint32_t blockH, uint32_t edgeW, uint32_t edgeK,
               bool plain, double zoomFactor, double scale, double strength);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    uint32_t blockWidth = 0;
    uint32_t blockHeight = 0;
    uint32_t edgeWidth = 0;
    uint32_t edgeShift = 0;
    uint8_t plainEdges = 0;
    double zoom = 0;
    double noiseStrength = 0;
    double noiseScale = 0;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    double spanX = 0;
    double spanY = 0;
    uint32_t gridColumns = 0;
    uint32_t gridRows = 0;
    // gridRows x gridColumns textures of blockWidth x blockHeight bytes,
    // one after another, rows packed.
    std::vector<uint8_t> textures;
};

}  // namespace CPXImgTransform
