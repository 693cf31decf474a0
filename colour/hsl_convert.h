// Colour converters between 8-bit red, green, blue and hue, saturation,
// lightness as doubles. Hue is in degrees in [0, 360), or -1 for a grey;
// saturation and lightness are in [0, 1]. A colour converted to HSL and
// back without change comes out byte for byte as it went in.
#pragma once

#include <cstdint>

class Conv_RGB_byte_To_HSL_dbl {
public:
    virtual ~Conv_RGB_byte_To_HSL_dbl() = default;
    virtual void Convert(uint8_t red, uint8_t green, uint8_t blue, double* hue, double* saturation,
                         double* lightness) const;
};

class Conv_HSL_dbl_To_RGB_byte {
public:
    virtual ~Conv_HSL_dbl_To_RGB_byte() = default;
    // Each output byte is the channel value on the 0..255 scale plus 0.05,
    // clamped to [0, 255] and truncated; a negative hue gives the grey
    // lightness * 255.
    virtual void Convert(double hue, double saturation, double lightness, uint8_t* red, uint8_t* green,
                         uint8_t* blue) const;
};

namespace px {

// The conversions themselves, for loops that call them per pixel without
// going through an object.
void RgbToHsl(uint8_t red, uint8_t green, uint8_t blue, double* hue, double* saturation, double* lightness);
void HslToRgb(double hue, double saturation, double lightness, uint8_t* red, uint8_t* green, uint8_t* blue);

}  // namespace px
