// The two estimators of the inpainting march (fast_marching.cpp): for a hole
// pixel at plane position (i, j) and one channel, an estimate from the
// usable pixels (state not 2) within the radius. All sums are single
// precision, as the estimates are defined; integer samples are differenced
// exactly before they become floats.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/img_buf.h"

namespace px {
namespace inpaint {

// What one estimate reads: the state and distance planes (framed), the
// destination (the image so far) and the neighbourhood radius.
template <typename T>
struct Field {
    const uint8_t* state;
    uint32_t stateStride;
    const float* distance;
    uint32_t distanceStride;
    const T* image;
    uint32_t imageStride;
    uint32_t channels;
    int32_t width, height;  // of the image
    int32_t radius;

    bool Usable(int32_t row, int32_t column) const { return state[row * int64_t{stateStride} + column] != 2; }
    float Distance(int32_t row, int32_t column) const { return distance[row * int64_t{distanceStride} + column]; }
    // Image sample (row, column) of channel c, image coordinates.
    T At(int32_t row, int32_t column, uint32_t c) const {
        return image[row * int64_t{imageStride} + column * int64_t{channels} + c];
    }
    // a - b as a float, integers differenced exactly first.
    float Diff(T a, T b) const {
        if constexpr (std::is_integral_v<T>) return static_cast<float>(int32_t{a} - int32_t{b});
        else return static_cast<float>(a - b);
    }
    float AbsDiff(T a, T b) const {
        if constexpr (std::is_integral_v<T>) {
            const int32_t d = int32_t{a} - int32_t{b};
            return static_cast<float>(d < 0 ? -d : d);
        } else {
            return static_cast<float>(std::fabs(a - b));
        }
    }
};

// The image positions of a neighbour (k, l): shifted inwards at the image's
// edges so that one more row or column exists on the far side.
struct Positions {
    int32_t km, kp, lm, lp;
};

inline Positions PositionsOf(int32_t k, int32_t l, int32_t h, int32_t w) {
    return {k == 1 ? 1 : k - 1, k == h ? h - 2 : k - 1, l == 1 ? 1 : l - 1, l == w ? w - 2 : l - 1};
}

// Telea's estimate: the neighbours weighted by distance, closeness on the
// distance field and alignment with its gradient, corrected by their image
// gradients.
template <typename T>
float TeleaEstimate(const Field<T>& f, int32_t i, int32_t j, uint32_t c) {
    const float t = f.Distance(i, j);
    const auto centred = [&](bool next, bool prev, float tn, float tp) {
        if (next && prev) return (tn - tp) * 0.5f;
        if (next) return tn - t;
        if (prev) return t - tp;
        return 0.0f;
    };
    const float gx = centred(f.Usable(i, j + 1), f.Usable(i, j - 1), f.Distance(i, j + 1), f.Distance(i, j - 1));
    const float gy = centred(f.Usable(i + 1, j), f.Usable(i - 1, j), f.Distance(i + 1, j), f.Distance(i - 1, j));
    float ia = 0.0f, jx = 0.0f, jy = 0.0f, s = 1e-20f;
    const int32_t r = f.radius;
    for (int32_t k = std::max(1, i - r); k <= std::min(f.height, i + r); ++k)
        for (int32_t l = std::max(1, j - r); l <= std::min(f.width, j + r); ++l) {
            if ((k - i) * (k - i) + (l - j) * (l - j) > r * r || !f.Usable(k, l)) continue;
            const float ry = static_cast<float>(i - k), rx = static_cast<float>(j - l);
            const float len2 = rx * rx + ry * ry;
            const float dst = 1.0f / (len2 * std::sqrt(len2));
            const float lev = 1.0f / (1.0f + std::fabs(f.Distance(k, l) - t));
            float dir = rx * gx + ry * gy;
            if (std::fabs(dir) <= 0.01f) dir = 0.000001f;
            const float w = std::fabs(dst * lev * dir);
            const Positions p = PositionsOf(k, l, f.height, f.width);
            float gh = 0.0f, gv = 0.0f;
            const bool right = f.Usable(k, l + 1), left = f.Usable(k, l - 1);
            if (right && left) gh = f.Diff(f.At(p.km, p.lp + 1, c), f.At(p.km, p.lm - 1, c)) * 2.0f;
            else if (right) gh = f.Diff(f.At(p.km, p.lp + 1, c), f.At(p.km, p.lm, c));
            else if (left) gh = f.Diff(f.At(p.km, p.lp, c), f.At(p.km, p.lm - 1, c));
            const bool below = f.Usable(k + 1, l), above = f.Usable(k - 1, l);
            if (below && above) gv = f.Diff(f.At(p.kp + 1, p.lm, c), f.At(p.km - 1, p.lm, c)) * 2.0f;
            else if (below) gv = f.Diff(f.At(p.kp + 1, p.lm, c), f.At(p.km, p.lm, c));
            else if (above) gv = f.Diff(f.At(p.kp, p.lm, c), f.At(p.km - 1, p.lm, c));
            ia += w * static_cast<float>(f.At(p.km, p.lm, c));
            jx -= w * (gh * rx);
            jy -= w * (gv * ry);
            s += w;
        }
    return ia / s + (jx + jy) / (std::sqrt(jx * jx + jy * jy) + 1e-20f);
}

// The Navier-Stokes estimate: a mean whose weights favour neighbours along
// the image's isophotes.
template <typename T>
float NavierStokesEstimate(const Field<T>& f, int32_t i, int32_t j, uint32_t c) {
    float ia = 0.0f, s = 1e-20f;
    const int32_t r = f.radius;
    for (int32_t k = std::max(1, i - r); k <= std::min(f.height, i + r); ++k)
        for (int32_t l = std::max(1, j - r); l <= std::min(f.width, j + r); ++l) {
            if ((k - i) * (k - i) + (l - j) * (l - j) > r * r || !f.Usable(k, l)) continue;
            const float ry = static_cast<float>(k - i), rx = static_cast<float>(l - j);
            const float len2 = rx * rx + ry * ry;
            const float dst = 1.0f / (len2 * len2 + 1.0f);
            const Positions p = PositionsOf(k, l, f.height, f.width);
            float gv = 0.0f, gh = 0.0f;
            const bool below = f.Usable(k + 1, l), above = f.Usable(k - 1, l);
            if (below && above)
                gv = f.AbsDiff(f.At(p.kp + 1, p.lm, c), f.At(p.kp, p.lm, c)) +
                     f.AbsDiff(f.At(p.kp, p.lm, c), f.At(p.km - 1, p.lm, c));
            else if (below) gv = 2.0f * f.AbsDiff(f.At(p.kp + 1, p.lm, c), f.At(p.kp, p.lm, c));
            else if (above) gv = 2.0f * f.AbsDiff(f.At(p.kp, p.lm, c), f.At(p.km - 1, p.lm, c));
            const bool right = f.Usable(k, l + 1), left = f.Usable(k, l - 1);
            if (right && left)
                gh = f.AbsDiff(f.At(p.km, p.lm, c), f.At(p.km, p.lm - 1, c)) +
                     f.AbsDiff(f.At(p.km, p.lp + 1, c), f.At(p.km, p.lm, c));
            else if (right) gh = 2.0f * f.AbsDiff(f.At(p.km, p.lp + 1, c), f.At(p.km, p.lm, c));
            else if (left) gh = 2.0f * f.AbsDiff(f.At(p.km, p.lm, c), f.At(p.km, p.lm - 1, c));
            float dir = ry * gh - rx * gv;
            if (std::fabs(dir) <= 0.01f) dir = 0.000001f;
            else dir = std::fabs(dir) / std::sqrt((gh * gh + gv * gv) * len2);
            const float w = dir * dst;
            ia += w * static_cast<float>(f.At(p.km, p.lm, c));
            s += w;
        }
    return ia / s;
}

// The estimate as a sample: integers get e + 0.5 truncated, held to the
// sample range (the Telea correction can reach one above it); float and
// double samples the single-precision value.
template <typename T>
T StoreEstimate(float e) {
    if constexpr (std::is_integral_v<T>) {
        const float v = e + 0.5f;
        constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
        if (!(v > 0.0f)) return T(0);
        return v >= kMax ? std::numeric_limits<T>::max() : static_cast<T>(v);
    } else {
        return static_cast<T>(e);
    }
}

}  // namespace inpaint
}  // namespace px
