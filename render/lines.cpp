// Plain and anti-aliased lines.
#include "render/lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Minor-axis offset of step k: floor((2k * d + D) / (2D)), with k * d split
// as a * D + b so that every product fits 64 bits (k <= D < 2^32).
struct MinorOffset {
    uint64_t D, d;
    uint64_t At(uint64_t k, uint64_t* remainder = nullptr) const {
        if (D == 0 || d == 0) {
            if (remainder) *remainder = 0;
            return 0;
        }
        const uint64_t kd = k * d;
        const uint64_t a = kd / D, b = kd % D;
        if (remainder) *remainder = b;
        return a + (2 * b >= D ? 1 : 0);
    }
};

// Smallest k in [lo, hi] with At(k) >= target (hi + 1 when none).
uint64_t FirstReaching(const MinorOffset& m, uint64_t lo, uint64_t hi, int64_t target) {
    uint64_t a = lo, b = hi + 1;
    while (a < b) {
        const uint64_t mid = a + (b - a) / 2;
        if (static_cast<int64_t>(m.At(mid)) >= target)
            b = mid;
        else
            a = mid + 1;
    }
    return a;
}

}  // namespace

bool ClipLineWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t width, uint32_t height, LineWalk* walk) {
    if (width == 0 || height == 0) return false;
    const int64_t dx = std::llabs(static_cast<int64_t>(x2) - x1);
    const int64_t dy = std::llabs(static_cast<int64_t>(y2) - y1);
    walk->sx = x2 >= x1 ? 1 : -1;
    walk->sy = y2 >= y1 ? 1 : -1;
    walk->xMajor = dx > dy;
    const int64_t D = walk->xMajor ? dx : dy, d = walk->xMajor ? dy : dx;
    walk->majorDelta = D;
    walk->minorDelta = d;
    const int64_t major1 = walk->xMajor ? x1 : y1, minor1 = walk->xMajor ? y1 : x1;
    const int64_t sMajor = walk->xMajor ? walk->sx : walk->sy, sMinor = walk->xMajor ? walk->sy : walk->sx;
    const int64_t majorSize = walk->xMajor ? width : height, minorSize = walk->xMajor ? height : width;

    // Steps whose major coordinate lies inside the image.
    int64_t kLo = 0, kHi = D;
    if (sMajor > 0) {
        kLo = std::max(kLo, -major1);
        kHi = std::min(kHi, majorSize - 1 - major1);
    } else {
        kLo = std::max(kLo, major1 - (majorSize - 1));
        kHi = std::min(kHi, major1);
    }
    if (kLo > kHi) return false;
    // Minor offsets that keep the minor coordinate inside; the offset grows
    // with k, so the visible steps are one run found by two searches.
    const int64_t nLo = sMinor > 0 ? -minor1 : minor1 - (minorSize - 1);
    const int64_t nHi = sMinor > 0 ? minorSize - 1 - minor1 : minor1;
    const MinorOffset m{static_cast<uint64_t>(D), static_cast<uint64_t>(d)};
    const uint64_t first = FirstReaching(m, static_cast<uint64_t>(kLo), static_cast<uint64_t>(kHi), nLo);
    const uint64_t pastLast = FirstReaching(m, static_cast<uint64_t>(kLo), static_cast<uint64_t>(kHi), nHi + 1);
    if (first >= pastLast) return false;

    uint64_t b = 0;
    const int64_t n = static_cast<int64_t>(m.At(first, &b));
    const int64_t t = D > 0 && 2 * b >= static_cast<uint64_t>(D) ? 1 : 0;
    const int64_t major = major1 + sMajor * static_cast<int64_t>(first), minor = minor1 + sMinor * n;
    walk->x = walk->xMajor ? major : minor;
    walk->y = walk->xMajor ? minor : major;
    walk->error = 2 * d - D + 2 * (static_cast<int64_t>(b) - t * D);
    walk->steps = pastLast - 1 - first;
    return true;
}

namespace {

// Runs a cut walk over pixel addresses: plot(p) for each pixel, p moving by
// majorStep along the major axis and by minorStep on a minor step.
template <typename Plot>
inline void RunWalk(const LineWalk& w, uint8_t* start, ptrdiff_t majorStep, ptrdiff_t minorStep, Plot&& plot) {
    const int64_t up = 2 * (w.minorDelta - w.majorDelta), flat = 2 * w.minorDelta;
    int64_t e = w.error;
    uint8_t* p = start;
    plot(p);
    for (uint64_t i = 0; i < w.steps; ++i) {
        p += majorStep;
        if (e >= 0) {
            p += minorStep;
            e += up;
        } else {
            e += flat;
        }
        plot(p);
    }
}

template <uint32_t Bpp>
void DrawWalk(const LineWalk& w, uint8_t* image, uint32_t stride, const uint8_t (&c)[4]) {
    const ptrdiff_t xStep = static_cast<ptrdiff_t>(w.sx) * Bpp;
    const ptrdiff_t yStep = static_cast<ptrdiff_t>(w.sy) * static_cast<ptrdiff_t>(stride);
    uint8_t* start = image + static_cast<size_t>(w.y) * stride + static_cast<size_t>(w.x) * Bpp;
    RunWalk(w, start, w.xMajor ? xStep : yStep, w.xMajor ? yStep : xStep, [&](uint8_t* p) {
        if constexpr (Bpp == 1) {
            p[0] = c[0];
        } else {
            std::memcpy(p, c, Bpp);
        }
    });
}

}  // namespace

}  // namespace px

bool DrawLine1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t value, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, uint32_t /*flags*/, OperationStatus& st) {
    OperationScope scope;
    if (!image) return px::SetError(st, PX_ERR_BADARG);
    px::LineWalk w;
    if (!px::ClipLineWalk(x1, y1, x2, y2, width, height, &w)) return true;
    const int64_t up = 2 * (w.minorDelta - w.majorDelta), flat = 2 * w.minorDelta;
    int64_t x = w.x, y = w.y, e = w.error;
    int64_t& major = w.xMajor ? x : y;
    int64_t& minor = w.xMajor ? y : x;
    const int64_t sMajor = w.xMajor ? w.sx : w.sy, sMinor = w.xMajor ? w.sy : w.sx;
    for (uint64_t i = 0;; ++i) {
        uint8_t& byte = image[static_cast<size_t>(y) * stride + static_cast<size_t>(x >> 3)];
        const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
        byte = value ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
        if (i == w.steps) break;
        major += sMajor;
        if (e >= 0) {
            minor += sMinor;
            e += up;
        } else {
            e += flat;
        }
    }
    return true;
}

bool DrawLineImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t flags,
                   OperationStatus& st) {
    OperationScope scope;
    if (!image || bytesPerPixel == 0 || bytesPerPixel > 4) return px::SetError(st, PX_ERR_BADARG);
    if (flags & 2) {
        if (bytesPerPixel < 3) return px::SetError(st, PX_ERR_BADARG);
        CPXImgBufExtern<unsigned char> view = px::MakeView(image, width, height, bytesPerPixel, stride);
        return DrawLineAntialiased(view, colour, x1, y1, x2, y2, flags, st);
    }
    px::LineWalk w;
    if (!px::ClipLineWalk(x1, y1, x2, y2, width, height, &w)) return true;
    uint8_t c[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    if (bytesPerPixel == 3 && (flags & 1)) std::swap(c[0], c[2]);
    switch (bytesPerPixel) {
        case 1: px::DrawWalk<1>(w, image, stride, c); break;
        case 2: px::DrawWalk<2>(w, image, stride, c); break;
        case 3: px::DrawWalk<3>(w, image, stride, c); break;
        default: px::DrawWalk<4>(w, image, stride, c); break;
    }
    return true;
}

void BlendPixelWeighted(CPXImgBufExtern<unsigned char>& view, int64_t x, int64_t y, uint32_t colour, double weight) {
    if (x < 0 || y < 0 || x >= view.width || y >= view.height || view.channels < 3) return;
    uint8_t* p = view.SamplePtr(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0);
    const double rest = 1.0 - weight;
    for (int k = 0; k < 3; ++k) {
        const double c = static_cast<double>((colour >> (8 * k)) & 0xFF);
        p[k] = static_cast<uint8_t>(c * weight + static_cast<double>(p[k]) * rest);
    }
    if (view.channels == 4) p[3] = static_cast<uint8_t>(static_cast<double>(p[3]) * rest + 255.0 * weight);
}

namespace {

inline double FractionOf(double v) {
    return v - std::floor(v);
}

// One half of Wu's line along its major axis a (x for an x-major line) with
// the minor axis b: plot(a, b, w) blends pixel (a, b) of the line's own
// frame. (a1, b1) is the end with the smaller major coordinate.
template <typename Plot>
void WuLine(double a1, double b1, double a2, double b2, double majorSize, double minorSize, Plot&& plot) {
    const double g = a2 == a1 ? 0.0 : (b2 - b1) / (a2 - a1);
    // First end.
    const double ae1 = std::floor(a1 + 0.5);
    const double be1 = b1 + g * (ae1 - a1);
    const double gap1 = 1.0 - FractionOf(a1 + 0.5);
    const double pb = std::floor(be1);
    plot(ae1, pb, (1.0 - FractionOf(be1)) * gap1);
    plot(ae1, pb + 1, FractionOf(be1) * gap1);
    // Second end.
    const double ae2 = std::floor(a2 + 0.5);
    const double be2 = b2 + g * (ae2 - a2);
    const double gap2 = FractionOf(a2 + 0.5);
    const double qb = std::floor(be2);
    plot(ae2, qb, (1.0 - FractionOf(be2)) * gap2);
    plot(ae2, qb + 1, FractionOf(be2) * gap2);
    // Interior, cut to the major columns inside the image and, with a
    // margin, to those whose crossing lies near the image's minor range.
    // The crossing is worked out from the first end at every column, so
    // the cut line gives the same pixels as the whole one.
    double lo = std::max(ae1 + 1, 0.0), hi = std::min(ae2 - 1, majorSize - 1);
    if (g != 0.0) {
        const double t1 = ae1 + (-2.0 - be1) / g, t2 = ae1 + (minorSize + 1.0 - be1) / g;
        lo = std::max(lo, std::floor(std::min(t1, t2)) - 1);
        hi = std::min(hi, std::ceil(std::max(t1, t2)) + 1);
    } else if (be1 < -2.0 || be1 > minorSize + 1.0) {
        return;
    }
    if (!(lo <= hi)) return;
    const auto first = static_cast<int64_t>(lo), last = static_cast<int64_t>(hi);
    for (int64_t a = first; a <= last; ++a) {
        const double c = be1 + g * (static_cast<double>(a) - ae1);
        const double cb = std::floor(c), f = c - cb;
        plot(static_cast<double>(a), cb, 1.0 - f);
        plot(static_cast<double>(a), cb + 1, f);
    }
}

// Pixel coordinate of a double that may lie far outside the image.
inline int64_t PixelCoordinate(double v) {
    if (!(v > -1e15)) return -1;
    if (!(v < 1e15)) return -1;
    return static_cast<int64_t>(v);
}

}  // namespace

bool DrawLineAntialiased(CPXImgBufExtern<unsigned char>& view, uint32_t colour, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2, uint32_t /*flags*/, OperationStatus& st) {
    if (!view.data || view.channels == 0 || view.channels > 4) return px::SetError(st, PX_ERR_BADARG);
    const double adx = std::fabs(static_cast<double>(x2) - x1), ady = std::fabs(static_cast<double>(y2) - y1);
    const double w = view.width, h = view.height;
    if (ady < adx) {
        if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
        WuLine(x1, y1, x2, y2, w, h, [&](double a, double b, double weight) {
            BlendPixelWeighted(view, PixelCoordinate(a), PixelCoordinate(b), colour, weight);
        });
    } else {
        if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
        WuLine(y1, x1, y2, x2, h, w, [&](double a, double b, double weight) {
            BlendPixelWeighted(view, PixelCoordinate(b), PixelCoordinate(a), colour, weight);
        });
    }
    return true;
}
