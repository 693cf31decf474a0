// The per-pixel colour converters: small objects that turn the three samples
// of one pixel from one colour space into another, and chains of them, which
// are converters too. Every sample order is the order of the space's name
// (R, G, B; H, S, L; H, S, V; X, Y, Z; L, a, b; L, u, v; L, C, H; Y, Cb, Cr).
//
// Ranges at the edges: RGB bytes 0..255 and 16-bit 0..65535; HSL from bytes H
// in degrees [0, 360) or -1 for a grey, S and L 0..1; HSV H [0, 360) (0 for a
// grey), S 0..1, V on the input's scale; XYZ 0..1 from RGB (clamped), Y of
// white 1; Lab/Luv L 0..100; LCH H in radians (-pi, pi]; YCbCr 0..255 with Cb
// and Cr centred on 128.
//
// Defaults (a NULL pointer selects them): the D65 white point and sRGB
// matrices adapted to the D50 white. The two are used together as they
// stand, so with the defaults RGB white does NOT map to Lab (100, 0, 0): it
// gives L = 100 with a and b away from 0.
//
// Integer outputs never wrap: every value is clamped to the sample range
// before its conversion, and NaN gives 0.
//
// Converters hold only values fixed at construction and borrowed pointers to
// caller data that they never write, so one converter may serve several
// threads at once. The concrete classes are final, so the image converter's
// row loops that know the concrete type call Convert without an indirect
// call; the result is the same as through the base.
#pragma once

#include <cmath>
#include <cstdint>

#include "colour/colour_functions.h"

namespace CPXColorConversion {

// The abstract base of every converter. No virtual destructor: converters
// live on their caller's stack or inside another converter.
template <typename Tin, typename Tout>
class CPXColorConverterT {
public:
    using InputType = Tin;
    using OutputType = Tout;
    virtual void Convert(Tin c0, Tin c1, Tin c2, Tout* o0, Tout* o1, Tout* o2) const = 0;

protected:
    ~CPXColorConverterT() = default;
};

// The built-in white point and matrices (rows X, Y, Z; columns R, G, B).
extern const double kDefaultWhitePoint[3];
extern const double kDefaultRgbToXyz[9];
extern const double kDefaultXyzToRgb[9];

// The companding modes of the RGB/XYZ converters; any other value is none.
enum Companding : int32_t { kCompandingSrgb = 1, kCompandingLStar = 2, kCompandingGamma = 3 };

namespace detail {

// Sample conversions of the integer outputs; NaN gives 0.
inline uint8_t ByteWithBias(double v) {  // trunc(clamp(v + 0.05, 0, 255))
    v += 0.05;
    return v > 0.0 ? static_cast<uint8_t>(v < 255.0 ? v : 255.0) : 0;
}
inline uint8_t ByteTruncated(double v) {  // trunc(clamp(v, 0, 255))
    return v > 0.0 ? static_cast<uint8_t>(v < 255.0 ? v : 255.0) : 0;
}
inline uint16_t WordTruncated(double v) {  // trunc(clamp(v, 0, 65535))
    return v > 0.0 ? static_cast<uint16_t>(v < 65535.0 ? v : 65535.0) : 0;
}
inline double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

inline void Linearize(int32_t mode, double gamma, double* r, double* g, double* b) {
    switch (mode) {
        case kCompandingSrgb: LinearizeSrgb(r, g, b); break;
        case kCompandingLStar: LinearizeLStar(r, g, b); break;
        case kCompandingGamma: LinearizeGamma(r, g, b, gamma); break;
        default: break;
    }
}

inline void Compand(int32_t mode, double gamma, double* r, double* g, double* b) {
    switch (mode) {
        case kCompandingSrgb: CompandSrgb(r, g, b); break;
        case kCompandingLStar: CompandLStar(r, g, b); break;
        case kCompandingGamma: CompandGamma(r, g, b, gamma); break;
        default: break;
    }
}

// u'n and v'n of a white point.
inline void WhiteChromaticity(const double* w, double* un, double* vn) {
    const double d = w[0] + 15.0 * w[1] + 3.0 * w[2];
    *un = d != 0.0 ? 4.0 * w[0] / d : 0.0;
    *vn = d != 0.0 ? 9.0 * w[1] / d : 0.0;
}

}  // namespace detail

// ---- HSL and HSV -----------------------------------------------------------

class Conv_RGB_byte_To_HSL_dbl final : public CPXColorConverterT<uint8_t, double> {
public:
    // ConvertRgbToHsl with the division by 255 taken from a table.
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* h, double* s, double* l) const override {
        const double* f = kByteFractions.value;
        ConvertRgbFractionsToHsl(f[r], f[g], f[b], h, s, l);
    }
};

// Each channel becomes trunc(clamp(v + 0.05, 0, 255)): a bias of 0.05, not
// the 0.5 of rounding, so that every byte colour survives the round trip.
class Conv_HSL_dbl_To_RGB_byte final : public CPXColorConverterT<double, uint8_t> {
public:
    void Convert(double h, double s, double l, uint8_t* r, uint8_t* g, uint8_t* b) const override {
        double cr, cg, cb;
        ConvertHslToRgb(h, s, l, &cr, &cg, &cb);
        *r = detail::ByteWithBias(cr);
        *g = detail::ByteWithBias(cg);
        *b = detail::ByteWithBias(cb);
    }
};

class Conv_RGB_byte_To_HSV_dbl final : public CPXColorConverterT<uint8_t, double> {
public:
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* h, double* s, double* v) const override {
        ConvertRgbToHsv(r, g, b, h, s, v);
    }
};

class Conv_HSV_dbl_To_RGB_byte final : public CPXColorConverterT<double, uint8_t> {
public:
    void Convert(double h, double s, double v, uint8_t* r, uint8_t* g, uint8_t* b) const override {
        double cr, cg, cb;
        ConvertHsvToRgb(h, s, v, &cr, &cg, &cb);
        *r = detail::ByteWithBias(cr);
        *g = detail::ByteWithBias(cg);
        *b = detail::ByteWithBias(cb);
    }
};

class Conv_RGB_dbl_To_HSV_dbl final : public CPXColorConverterT<double, double> {
public:
    void Convert(double r, double g, double b, double* h, double* s, double* v) const override {
        ConvertRgbToHsv(r, g, b, h, s, v);
    }
};

class Conv_HSV_dbl_To_RGB_dbl final : public CPXColorConverterT<double, double> {
public:
    void Convert(double h, double s, double v, double* r, double* g, double* b) const override {
        ConvertHsvToRgb(h, s, v, r, g, b);
    }
};

// ---- RGB and XYZ -----------------------------------------------------------

// RGB / scale, linearised by the companding mode, times the matrix, each of
// X, Y, Z clamped to 0..1.
class Conv_RGB_dbl_To_XYZ_dbl final : public CPXColorConverterT<double, double> {
public:
    explicit Conv_RGB_dbl_To_XYZ_dbl(const double* m = nullptr, int32_t mode = 0, double g = 0.0, double s = 1.0)
        : matrix(m ? m : kDefaultRgbToXyz), companding(mode), gamma(g), scale(s) {}

    void Convert(double r, double g, double b, double* x, double* y, double* z) const override {
        r /= scale;
        g /= scale;
        b /= scale;
        detail::Linearize(companding, gamma, &r, &g, &b);
        const double* m = matrix;
        *x = detail::Clamp01(m[0] * r + m[1] * g + m[2] * b);
        *y = detail::Clamp01(m[3] * r + m[4] * g + m[5] * b);
        *z = detail::Clamp01(m[6] * r + m[7] * g + m[8] * b);
    }

    const double* matrix;
    int32_t companding;
    double gamma;
    double scale;
};

// Matrix times XYZ, companded by the mode, each channel clamped to 0..1 and
// multiplied by scale.
class Conv_XYZ_dbl_To_RGB_dbl final : public CPXColorConverterT<double, double> {
public:
    explicit Conv_XYZ_dbl_To_RGB_dbl(const double* m = nullptr, int32_t mode = 0, double g = 0.0, double s = 1.0)
        : matrix(m ? m : kDefaultXyzToRgb), companding(mode), gamma(g), scale(s) {}

    void Convert(double x, double y, double z, double* r, double* g, double* b) const override {
        const double* m = matrix;
        double cr = m[0] * x + m[1] * y + m[2] * z;
        double cg = m[3] * x + m[4] * y + m[5] * z;
        double cb = m[6] * x + m[7] * y + m[8] * z;
        detail::Compand(companding, gamma, &cr, &cg, &cb);
        *r = detail::Clamp01(cr) * scale;
        *g = detail::Clamp01(cg) * scale;
        *b = detail::Clamp01(cb) * scale;
    }

    const double* matrix;
    int32_t companding;
    double gamma;
    double scale;
};

// The 256 linearised byte values are worked out once, at construction, by
// the contained converter's own steps (divide by 255, linearise), so Convert
// gives the contained converter's results without a power per sample.
class Conv_RGB_u8_To_XYZ_dbl final : public CPXColorConverterT<uint8_t, double> {
public:
    explicit Conv_RGB_u8_To_XYZ_dbl(const double* m = nullptr, int32_t mode = 0, double g = 0.0)
        : inner(m, mode, g, 255.0) {
        for (int v = 0; v < 256; ++v) {
            double c0 = v / inner.scale, c1 = c0, c2 = c0;
            detail::Linearize(mode, g, &c0, &c1, &c2);
            linear_[v] = c0;
        }
    }
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* x, double* y, double* z) const override {
        const double lr = linear_[r], lg = linear_[g], lb = linear_[b];
        const double* mat = inner.matrix;
        *x = detail::Clamp01(mat[0] * lr + mat[1] * lg + mat[2] * lb);
        *y = detail::Clamp01(mat[3] * lr + mat[4] * lg + mat[5] * lb);
        *z = detail::Clamp01(mat[6] * lr + mat[7] * lg + mat[8] * lb);
    }
    Conv_RGB_dbl_To_XYZ_dbl inner;

private:
    double linear_[256];
};

class Conv_RGB_u16_To_XYZ_dbl final : public CPXColorConverterT<uint16_t, double> {
public:
    explicit Conv_RGB_u16_To_XYZ_dbl(const double* m = nullptr, int32_t mode = 0, double g = 0.0)
        : inner(m, mode, g, 65535.0) {}
    void Convert(uint16_t r, uint16_t g, uint16_t b, double* x, double* y, double* z) const override {
        inner.Convert(r, g, b, x, y, z);
    }
    Conv_RGB_dbl_To_XYZ_dbl inner;
};

// The integer forms truncate toward zero; they do not round.
class Conv_XYZ_dbl_To_RGB_u8 final : public CPXColorConverterT<double, uint8_t> {
public:
    explicit Conv_XYZ_dbl_To_RGB_u8(const double* m = nullptr, int32_t mode = 0, double g = 0.0)
        : inner(m, mode, g, 255.0) {}
    void Convert(double x, double y, double z, uint8_t* r, uint8_t* g, uint8_t* b) const override {
        double cr, cg, cb;
        inner.Convert(x, y, z, &cr, &cg, &cb);
        *r = detail::ByteTruncated(cr);
        *g = detail::ByteTruncated(cg);
        *b = detail::ByteTruncated(cb);
    }
    Conv_XYZ_dbl_To_RGB_dbl inner;
};

class Conv_XYZ_dbl_To_RGB_u16 final : public CPXColorConverterT<double, uint16_t> {
public:
    explicit Conv_XYZ_dbl_To_RGB_u16(const double* m = nullptr, int32_t mode = 0, double g = 0.0)
        : inner(m, mode, g, 65535.0) {}
    void Convert(double x, double y, double z, uint16_t* r, uint16_t* g, uint16_t* b) const override {
        double cr, cg, cb;
        inner.Convert(x, y, z, &cr, &cg, &cb);
        *r = detail::WordTruncated(cr);
        *g = detail::WordTruncated(cg);
        *b = detail::WordTruncated(cb);
    }
    Conv_XYZ_dbl_To_RGB_dbl inner;
};

// ---- Lab and Luv -----------------------------------------------------------

class Conv_XYZ_dbl_To_Lab_dbl final : public CPXColorConverterT<double, double> {
public:
    explicit Conv_XYZ_dbl_To_Lab_dbl(const double* white = nullptr)
        : whitePoint(white ? white : kDefaultWhitePoint) {}
    void Convert(double x, double y, double z, double* l, double* a, double* b) const override {
        const double fx = F(x / whitePoint[0]), fy = F(y / whitePoint[1]), fz = F(z / whitePoint[2]);
        *l = 116.0 * fy - 16.0;
        *a = 500.0 * (fx - fy);
        *b = 200.0 * (fy - fz);
    }
    const double* whitePoint;

private:
    static double F(double t) { return t > kCieEpsilon ? std::cbrt(t) : (kCieKappa * t + 16.0) / 116.0; }
};

class Conv_Lab_dbl_To_XYZ_dbl final : public CPXColorConverterT<double, double> {
public:
    explicit Conv_Lab_dbl_To_XYZ_dbl(const double* white = nullptr)
        : whitePoint(white ? white : kDefaultWhitePoint) {}
    void Convert(double l, double a, double b, double* x, double* y, double* z) const override {
        const double fy = (l + 16.0) / 116.0;
        const double fx = a / 500.0 + fy;
        const double fz = fy - b / 200.0;
        double xr = fx * fx * fx;
        if (xr <= kCieEpsilon) xr = (116.0 * fx - 16.0) / kCieKappa;
        const double yr = l <= 8.0 ? l / kCieKappa : fy * fy * fy;
        double zr = fz * fz * fz;
        if (zr <= kCieEpsilon) zr = (116.0 * fz - 16.0) / kCieKappa;
        *x = xr * whitePoint[0];
        *y = yr * whitePoint[1];
        *z = zr * whitePoint[2];
    }
    const double* whitePoint;
};

class Conv_XYZ_dbl_To_Luv_dbl final : public CPXColorConverterT<double, double> {
public:
    explicit Conv_XYZ_dbl_To_Luv_dbl(const double* white = nullptr)
        : whitePoint(white ? white : kDefaultWhitePoint) {
        detail::WhiteChromaticity(whitePoint, &un_, &vn_);
    }
    void Convert(double x, double y, double z, double* l, double* u, double* v) const override {
        const double d = x + 15.0 * y + 3.0 * z;
        const double up = d > 0.0 ? 4.0 * x / d : 0.0;
        const double vp = d > 0.0 ? 9.0 * y / d : 0.0;
        const double yr = y / whitePoint[1];
        const double fy = yr >= kCieEpsilon ? std::cbrt(yr) : 7.787037037037037 * yr + 16.0 / 116.0;
        const double light = 116.0 * fy - 16.0;
        *l = light;
        *u = 13.0 * light * (up - un_);
        *v = 13.0 * light * (vp - vn_);
    }
    const double* whitePoint;

private:
    double un_ = 0.0, vn_ = 0.0;
};

// A v' of 0 (no colour can have it) gives X = Z = 0 rather than a division
// by zero.
class Conv_Luv_dbl_To_XYZ_dbl final : public CPXColorConverterT<double, double> {
public:
    explicit Conv_Luv_dbl_To_XYZ_dbl(const double* white = nullptr)
        : whitePoint(white ? white : kDefaultWhitePoint) {
        detail::WhiteChromaticity(whitePoint, &un_, &vn_);
    }
    void Convert(double l, double u, double v, double* x, double* y, double* z) const override {
        const double fy = (l + 16.0) / 116.0;
        const double yy = (fy > 6.0 / 29.0 ? fy * fy * fy : (fy - 4.0 / 29.0) * 108.0 / 841.0) * whitePoint[1];
        if (l != 0.0) {
            u /= l;
            v /= l;
        }
        const double up = un_ + u / 13.0;
        const double vp = vn_ + v / 13.0;
        *y = yy;
        if (vp == 0.0) {
            *x = *z = 0.0;
            return;
        }
        *x = 9.0 * up / (4.0 * vp) * yy;
        *z = ((3.0 - 0.75 * up) / vp - 5.0) * yy;
    }
    const double* whitePoint;

private:
    double un_ = 0.0, vn_ = 0.0;
};

// ---- LCH -------------------------------------------------------------------

namespace detail {
inline void ToPolar(double l, double a, double b, double* ol, double* c, double* h) {
    *ol = l;
    *c = std::sqrt(a * a + b * b);
    *h = std::atan2(b, a);
}
inline void FromPolar(double l, double c, double h, double* ol, double* a, double* b) {
    *ol = l;
    *a = c * std::cos(h);
    *b = c * std::sin(h);
}
}  // namespace detail

class Conv_Lab_dbl_To_LCH_dbl final : public CPXColorConverterT<double, double> {
public:
    void Convert(double l, double a, double b, double* ol, double* c, double* h) const override {
        detail::ToPolar(l, a, b, ol, c, h);
    }
};
class Conv_Luv_dbl_To_LCH_dbl final : public CPXColorConverterT<double, double> {
public:
    void Convert(double l, double u, double v, double* ol, double* c, double* h) const override {
        detail::ToPolar(l, u, v, ol, c, h);
    }
};
class Conv_LCH_dbl_To_Lab_dbl final : public CPXColorConverterT<double, double> {
public:
    void Convert(double l, double c, double h, double* ol, double* a, double* b) const override {
        detail::FromPolar(l, c, h, ol, a, b);
    }
};
class Conv_LCH_dbl_To_Luv_dbl final : public CPXColorConverterT<double, double> {
public:
    void Convert(double l, double c, double h, double* ol, double* u, double* v) const override {
        detail::FromPolar(l, c, h, ol, u, v);
    }
};

// ---- JPEG YCbCr ------------------------------------------------------------

class Conv_RGB_u8_To_YCC_dbl final : public CPXColorConverterT<uint8_t, double> {
public:
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* y, double* cb, double* cr) const override {
        ConvertRgbToYcc(r, g, b, y, cb, cr);
    }
};

class Conv_RGB_u8_To_YCC_flt final : public CPXColorConverterT<uint8_t, float> {
public:
    void Convert(uint8_t r, uint8_t g, uint8_t b, float* y, float* cb, float* cr) const override {
        double dy, dcb, dcr;
        ConvertRgbToYcc(r, g, b, &dy, &dcb, &dcr);
        *y = static_cast<float>(dy);
        *cb = static_cast<float>(dcb);
        *cr = static_cast<float>(dcr);
    }
};

// Clamped and truncated toward zero, with no bias.
class Conv_YCC_dbl_To_RGB_u8 final : public CPXColorConverterT<double, uint8_t> {
public:
    void Convert(double y, double cb, double cr, uint8_t* r, uint8_t* g, uint8_t* b) const override {
        double dr, dg, db;
        ConvertYccToRgb(y, cb, cr, &dr, &dg, &db);
        *r = detail::ByteTruncated(dr);
        *g = detail::ByteTruncated(dg);
        *b = detail::ByteTruncated(db);
    }
};

class Conv_YCC_flt_To_RGB_u8 final : public CPXColorConverterT<float, uint8_t> {
public:
    void Convert(float y, float cb, float cr, uint8_t* r, uint8_t* g, uint8_t* b) const override {
        double dr, dg, db;
        ConvertYccToRgb(y, cb, cr, &dr, &dg, &db);
        *r = detail::ByteTruncated(dr);
        *g = detail::ByteTruncated(dg);
        *b = detail::ByteTruncated(db);
    }
};

// ---- Scale and cast --------------------------------------------------------

// trunc(clamp(in * factor, 0, 65535)) per channel.
class Conv_Scale_dbl_to_u16 final : public CPXColorConverterT<double, uint16_t> {
public:
    Conv_Scale_dbl_to_u16(double f0, double f1, double f2) : factor0(f0), factor1(f1), factor2(f2) {}
    void Convert(double c0, double c1, double c2, uint16_t* o0, uint16_t* o1, uint16_t* o2) const override {
        *o0 = detail::WordTruncated(c0 * factor0);
        *o1 = detail::WordTruncated(c1 * factor1);
        *o2 = detail::WordTruncated(c2 * factor2);
    }
    double factor0, factor1, factor2;
};

class Conv_Scale_u16_to_dbl final : public CPXColorConverterT<uint16_t, double> {
public:
    Conv_Scale_u16_to_dbl(double f0, double f1, double f2) : factor0(f0), factor1(f1), factor2(f2) {}
    void Convert(uint16_t c0, uint16_t c1, uint16_t c2, double* o0, double* o1, double* o2) const override {
        *o0 = c0 * factor0;
        *o1 = c1 * factor1;
        *o2 = c2 * factor2;
    }
    double factor0, factor1, factor2;
};

class Conv_Dbl_to_flt final : public CPXColorConverterT<double, float> {
public:
    void Convert(double c0, double c1, double c2, float* o0, float* o1, float* o2) const override {
        *o0 = static_cast<float>(c0);
        *o1 = static_cast<float>(c1);
        *o2 = static_cast<float>(c2);
    }
};

class Conv_Flt_to_dbl final : public CPXColorConverterT<float, double> {
public:
    void Convert(float c0, float c1, float c2, double* o0, double* o1, double* o2) const override {
        *o0 = c0;
        *o1 = c1;
        *o2 = c2;
    }
};

// ---- Chains ----------------------------------------------------------------

// first (A to B) then second (B to C) through three local B samples. First
// and Second default to the abstract converters; naming the concrete
// (final) classes lets the calls be made directly, with the same results.
template <typename A, typename B, typename C, typename First = CPXColorConverterT<A, B>,
          typename Second = CPXColorConverterT<B, C>>
class Conv_Chain2 final : public CPXColorConverterT<A, C> {
public:
    Conv_Chain2(const First* f, const Second* s) : first(f), second(s) {}
    void Convert(A c0, A c1, A c2, C* o0, C* o1, C* o2) const override {
        B t0, t1, t2;
        first->Convert(c0, c1, c2, &t0, &t1, &t2);
        second->Convert(t0, t1, t2, o0, o1, o2);
    }
    const First* first;
    const Second* second;
};

template <typename A, typename B, typename C, typename D, typename First = CPXColorConverterT<A, B>,
          typename Second = CPXColorConverterT<B, C>, typename Third = CPXColorConverterT<C, D>>
class Conv_Chain3 final : public CPXColorConverterT<A, D> {
public:
    Conv_Chain3(const First* f, const Second* s, const Third* t) : first(f), second(s), third(t) {}
    void Convert(A c0, A c1, A c2, D* o0, D* o1, D* o2) const override {
        B t0, t1, t2;
        C u0, u1, u2;
        first->Convert(c0, c1, c2, &t0, &t1, &t2);
        second->Convert(t0, t1, t2, &u0, &u1, &u2);
        third->Convert(u0, u1, u2, o0, o1, o2);
    }
    const First* first;
    const Second* second;
    const Third* third;
};

// Chains over concrete converters, their types deduced:
//   auto chain = MakeChain2(&toXyz, &toLab);
template <typename First, typename Second>
Conv_Chain2<typename First::InputType, typename First::OutputType, typename Second::OutputType, First, Second>
MakeChain2(const First* f, const Second* s) {
    return {f, s};
}
template <typename First, typename Second, typename Third>
Conv_Chain3<typename First::InputType, typename First::OutputType, typename Second::OutputType,
            typename Third::OutputType, First, Second, Third>
MakeChain3(const First* f, const Second* s, const Third* t) {
    return {f, s, t};
}

}  // namespace CPXColorConversion
