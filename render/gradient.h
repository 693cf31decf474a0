// Multi-stop gradient fills of whole images: a linear gradient along the
// direction from one point to another and a radial gradient around a
// centre. A base object holds the sorted colour stops and interpolates
// between them; each gradient says where a pixel lies as a percentage.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/operation_status.h"

namespace CPXImgGradient {

// position in percent (0..100), colour as four bytes, byte 0 the one
// written first into a pixel.
struct GradientStop {
    uint32_t colour;
    double position;
    bool operator<(const GradientStop& other) const { return position < other.position; }
};

class CGradientBase {
public:
    CGradientBase() = default;
    CGradientBase(const CGradientBase&) = delete;
    CGradientBase& operator=(const CGradientBase&) = delete;

    // Writes the colour of every pixel (its low bytesPerPixel bytes, 1 to 4)
    // row by row; progress (rows done, height) after each row.
    virtual bool Fill(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride);
    virtual uint32_t ColourAt(int32_t x, int32_t y) const = 0;
    // False (error 17) with fewer than 2 stops or a size of 0.
    virtual bool SetStops(double size, const std::vector<GradientStop>* stops, double exponent);
    virtual uint32_t ColourAtPosition(double percent) const;

    uint32_t error = 0;
    bool ready = false;
    double size = 0.0;
    std::vector<GradientStop> stops;
    double exponent = 1.0;

protected:
    ~CGradientBase() = default;
    // The colours of row y, columns 0 to width - 1.
    virtual void RowColours(int32_t y, uint32_t width, uint32_t* out) const;
};

class CLinearGradient2 : public CGradientBase {
public:
    // Points as integers; false (error 17) when the end equals the start.
    bool SetLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t mode,
                 const std::vector<GradientStop>* stops, double exponent);
    uint32_t ColourAt(int32_t x, int32_t y) const override;
    bool Fill(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride) override;

    uint32_t mode = 0;
    POINT p1 = {0, 0};
    // A point on the perpendicular through p1. Its y may lie far outside
    // the 32-bit range for shallow lines, so it is kept in 64 bits.
    int64_t p3x = 0, p3y = 0;
    POINT p2 = {0, 0};
    double referenceLength = 0.0;

protected:
    void RowColours(int32_t y, uint32_t width, uint32_t* out) const override;

private:
    // The signed cross product of (x - x1, y - y1) with (p3 - p1); the
    // colour of a pixel depends on it alone (apart from p1 and p3 themselves).
    double Cross(double x, double y) const;
    uint32_t ColourOfCross(double cross) const;
    bool p2Side_ = false;
    // Colours by cross product from crossLow_ on, when the image's range
    // of cross products is small enough to tabulate.
    std::vector<uint32_t> table_;
    int64_t crossLow_ = 0;
    int64_t stepX_ = 0, stepY_ = 0;
};

class CRadialGradient : public CGradientBase {
public:
    bool SetCircle(int32_t centreX, int32_t centreY, double radius, const std::vector<GradientStop>* stops,
                   double exponent);
    uint32_t ColourAt(int32_t x, int32_t y) const override;

    int32_t centreX = 0;
    int32_t centreY = 0;
};

}  // namespace CPXImgGradient

namespace px {

// Stops from count colours (4 bytes each) and percentages: bytes 0 and 2
// exchanged unless flags bit 0, positions clamped to 0..100.
void BuildGradientStops(uint32_t count, std::vector<CPXImgGradient::GradientStop>* stops, const uint8_t* colours,
                        const double* positions, uint32_t flags);

// Point coordinates truncated toward zero into the 32-bit range (NaN 0).
int32_t TruncatePointCoordinate(double v);

bool GradientFillLinear(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                        double x1, double y1, double x2, double y2, const uint8_t* colours, const double* positions,
                        uint32_t count, uint32_t mode, double exponent, uint32_t flags, OperationStatus& st);

bool GradientFillRadial(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                        double radius, int32_t centreX, int32_t centreY, const uint8_t* colours,
                        const double* positions, uint32_t count, double exponent, uint32_t flags,
                        OperationStatus& st);

}  // namespace px
