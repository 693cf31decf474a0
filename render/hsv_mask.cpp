// HSV colour-match masks: the whole-image selections and the floods.
#include "render/hsv_mask.h"

#include <cmath>
#include <cstring>

#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/span_flood.h"

namespace px {

// Selects pixels of an HSV image, three doubles each, by their closeness to a reference colour and
// writes the selection to a byte mask. Modes 2 to 5 judge each pixel on its own and can grade the
// match; the other modes clear the mask and grow a region from a seed through SpanFlood. The flood
// works on an HsvRegion, whose row test and Mark share the mask, so the mask is both the result
// and the record of pixels already taken.
double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    // Goes the short way round the circle: 350 and 10 differ by 340, so the result is 360 - 350 +
    // 10 = 20.
    if (d > 180.0) return a <= 180.0 ? 360.0 - b + a : 360.0 - a + b;
    return d;
}

namespace {

struct Hsv {
    double h, s, v;
};

struct Tolerances {
    double h, s, v;
};

// Any comparison with a NaN fails, so a NaN component is never near.
inline bool Within(const double* p, const Hsv& r, const Tolerances& t) {
    return HueDistance(p[0], r.h) <= t.h && std::fabs(p[1] - r.s) <= t.s && std::fabs(p[2] - r.v) <= t.v;
}

// Exact comparison without hue wrap-around: 0 and 360 differ here, though HueDistance puts them 0
// apart.
inline bool Equal(const double* p, const Hsv& r) { return p[0] == r.h && p[1] == r.s && p[2] == r.v; }

// A grade as a byte; grades of distances beyond the full range (possible
// with tolerances above it) stay within 0..255.
inline uint8_t GradeByte(double g) {
    if (!(g > 0.0)) return 0;
    return g >= 255.0 ? 255 : static_cast<uint8_t>(g);
}

template <typename Test>
class HsvRegion {
public:
    HsvRegion(const double* hsv, uint32_t stride, uint8_t* mask, uint32_t maskStride, uint8_t mark, bool taken,
              const Test& test)
        : hsv_(hsv), stride_(stride), mask_(mask), maskStride_(maskStride), mark_(mark), taken_(taken),
          test_(test) {}

    struct Row {
        const double* pixels;
        const uint8_t* mask;
        bool taken;
        Test test;
        bool operator()(uint32_t x) const {
            // A nonzero mask byte means already taken, so the mark must not be 0. The mask is read
            // through a pointer, so marks made after At returned the row are seen.
            return mask[x] == 0 && test(pixels + 3 * static_cast<size_t>(x)) == taken;
        }
    };
    Row At(uint32_t y) const { return {RowAt(hsv_, stride_, y), RowAt(mask_, maskStride_, y), taken_, test_}; }
    void Mark(uint32_t y, uint32_t first, uint32_t last) {
        // Both ends are included, hence the + 1.
        std::memset(RowAt(mask_, maskStride_, y) + first, mark_, static_cast<size_t>(last) - first + 1);
    }

private:
    const double* hsv_;
    size_t stride_;
    uint8_t* mask_;
    size_t maskStride_;
    uint8_t mark_;
    bool taken_;
    Test test_;
};

template <typename Test>
void GrowHsv(const double* hsv, uint32_t width, uint32_t height, uint32_t stride, uint8_t* mask, uint32_t maskStride,
             uint32_t x, uint32_t y, uint8_t mark, bool taken, const Test& test) {
    HsvRegion<Test> region(hsv, stride, mask, maskStride, mark, taken, test);
    SpanFlood(width, height, x, y, region);
}

}  // namespace

bool GetHSVColorMatchMask(const double* hsv, uint32_t width, uint32_t height, uint32_t stride, uint8_t* mask,
                          uint32_t maskStride, uint32_t x, uint32_t y, double hue, double saturation, double value,
                          uint32_t mode, double hueTolerance, double saturationTolerance, double valueTolerance,
                          uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    // The seed matters only to the floods; modes 2 to 5 accept any x and y.
    const bool flood = mode <= 1 || mode > 5;
    if (!hsv || !mask || maskStride < width || (flood && (x >= width || y >= height)))
        return SetError(st, PX_ERR_BADARG);
    const Hsv reference{hue, saturation, value};
    const Tolerances tol{hueTolerance, saturationTolerance, valueTolerance};

    if (!flood) {
        for (uint32_t row = 0; row < height; ++row) {
            const double* p = RowAt(hsv, stride, row);
            uint8_t* m = RowAt(mask, maskStride, row);
            for (uint32_t i = 0; i < width; ++i, p += 3) {
                if (!Within(p, reference, tol)) {
                    // Writing 0 here spares a separate clear. Mask bytes beyond the width stay
                    // untouched in these modes.
                    m[i] = 0;
                    continue;
                }
                switch (mode) {
                    case 2: m[i] = 255; break;
                    // The factor is 255 / 360: an equal hue gives 255, the opposite one 180 *
                    // 0.7083 = 127.5, stored as 127.
                    case 3: m[i] = GradeByte((360.0 - HueDistance(p[0], hue)) * 0.7083333333333334); break;
                    case 4: m[i] = GradeByte((1.0 - std::fabs(p[1] - saturation)) * 255.0); break;
                    default: {
                        const double dv = std::fabs(p[2] - value);
                        // Flags bit 0 selects grading for values on a 0 to 1 scale: a distance of
                        // 0.25 gives 191. Without it, a distance of 55 gives 200.
                        m[i] = GradeByte((flags & 1) ? (1.0 - dv) * 255.0 : 255.0 - dv);
                        break;
                    }
                }
            }
        }
        return true;
    }

    // Leftover nonzero bytes would count as taken and block the growth. The whole stride is
    // cleared, padding included.
    for (uint32_t row = 0; row < height; ++row) std::memset(RowAt(mask, maskStride, row), 0, maskStride);
    const uint8_t mark = (flags & 2) ? 255 : 1;
    const bool taken = mode == 1;  // mode 1 takes the near pixels, the others the pixels not near
    Hsv test = reference;
    // Mode 1 compares with the seed pixel itself and ignores the hue, saturation and value passed
    // in.
    if (mode == 1) {
        const double* s = RowAt(hsv, stride, y) + 3 * static_cast<size_t>(x);
        test = {s[0], s[1], s[2]};
    }
    // Exact matching needs all three tolerances at 0; with just one above 0, Within handles every
    // component.
    if (hueTolerance == 0.0 && saturationTolerance == 0.0 && valueTolerance == 0.0) {
        auto equal = [test](const double* p) { return Equal(p, test); };
        GrowHsv(hsv, width, height, stride, mask, maskStride, x, y, mark, taken, equal);
    } else {
        auto within = [test, tol](const double* p) { return Within(p, test, tol); };
        GrowHsv(hsv, width, height, stride, mask, maskStride, x, y, mark, taken, within);
    }
    return true;
}

}  // namespace px
