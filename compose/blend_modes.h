// The overlay blend modes, one small scalar function each.
//
// Integer modes (unsigned 8-bit and 16-bit samples, all 43 modes) compute the
// mode's result r from the bottom sample d and the top sample s in exact
// signed integer arithmetic wide enough for every product (32 bits for 8-bit
// samples, 64 bits for 16-bit ones); every division truncates toward zero.
// Real-valued modes (float and double samples, 17 modes) compute r in the
// sample type and clamp nothing.
//
// Notation: M the sample maximum, H = (M >> 1) + (M & 1) (128 or 32768),
// P the mode parameter as passed, p = P truncated toward zero to a signed
// 32-bit integer, clamp(v) = v limited to [0, M].
//
// The row loops of compose/row_blend.cpp expand these functions for every
// sample type; nothing here is called per pixel through a switch.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "core/sample_type.h"

namespace px {

constexpr uint32_t kOverlayModeCount = 43;   // integer modes 0 to 42
constexpr uint32_t kOverlayModeCopy = 40;

// Sample traits of the integer instances.
template <typename T>
struct IntSample {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>, "8-bit or 16-bit samples");
    using Wide = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    static constexpr Wide M = SampleMax<T>::value;
    static constexpr Wide H = (M >> 1) + (M & 1);
    static constexpr int B = 8 * static_cast<int>(sizeof(T));  // the sample width in bits
};

// The mode parameter in both forms the integer modes read.
struct IntModeParam {
    int64_t p;  // truncated toward zero to a signed 32-bit value
    double P;   // as passed (mode 13)
};

// p from P: truncation toward zero; a value that does not fit in 32 bits (or
// is not a number) gives the x86 "integer indefinite" 0x80000000, as the
// processor's own conversion does.
inline int64_t TruncateParameter(double P) {
    if (!(P > -2147483649.0 && P < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(P);
}

namespace blend {

template <class S>
using W = typename S::Wide;

template <class S>
inline W<S> ClampSample(W<S> v) {
    return v < 0 ? 0 : (v > S::M ? S::M : v);
}

// ---- integer modes -------------------------------------------------------

// 0 normal, 1 normal with single rounding, 40 copy: r = s. (The weighting of
// modes 0 and 1 differs; the row loops handle it.)
template <class S> inline W<S> Normal(W<S>, W<S> s, const IntModeParam&) { return s; }

// 2 AND: d AND s
template <class S> inline W<S> And(W<S> d, W<S> s, const IntModeParam&) { return d & s; }

// 3 OR: d OR s
template <class S> inline W<S> Or(W<S> d, W<S> s, const IntModeParam&) { return d | s; }

// 4 XOR: d XOR s
template <class S> inline W<S> Xor(W<S> d, W<S> s, const IntModeParam&) { return d ^ s; }

// 5 lighten: max(d, s)
template <class S> inline W<S> Lighten(W<S> d, W<S> s, const IntModeParam&) { return d > s ? d : s; }

// 6 darken: min(d, s)
template <class S> inline W<S> Darken(W<S> d, W<S> s, const IntModeParam&) { return d < s ? d : s; }

// 7 add: min(d + s, M)
template <class S> inline W<S> Add(W<S> d, W<S> s, const IntModeParam&) {
    W<S> r = d + s;
    return r > S::M ? S::M : r;
}

// 8 subtract: max(d - s, 0)
template <class S> inline W<S> Subtract(W<S> d, W<S> s, const IntModeParam&) {
    W<S> r = d - s;
    return r < 0 ? 0 : r;
}

// 9 replace above threshold: s when s > p, otherwise the sample stays
// unchanged (not even re-weighted).
template <class S> inline bool ReplaceAboveTakes(W<S> s, const IntModeParam& q) { return s > q.p; }

// 10 replace below threshold: s when s < p, otherwise unchanged.
template <class S> inline bool ReplaceBelowTakes(W<S> s, const IntModeParam& q) { return s < q.p; }

// 11 difference: abs(d - s)
template <class S> inline W<S> Difference(W<S> d, W<S> s, const IntModeParam&) { return d > s ? d - s : s - d; }

// 12 multiply: (d*s) / M
template <class S> inline W<S> Multiply(W<S> d, W<S> s, const IntModeParam&) { return d * s / S::M; }

// 13 scaled multiply: trunc(clamp((d / M) * (s * P))) in double precision,
// P not truncated. A result that is not a number clamps to 0.
template <class S> inline W<S> ScaledMultiply(W<S> d, W<S> s, const IntModeParam& q) {
    double v = (static_cast<double>(d) / static_cast<double>(S::M)) * (static_cast<double>(s) * q.P);
    if (!(v > 0.0)) return 0;
    if (v >= static_cast<double>(S::M)) return S::M;
    return static_cast<W<S>>(v);
}

// 14 screen: M - (((M - d)*(M - s)) >> B), B the sample width in bits: a
// shift, not a division by M (two black samples give 1, not 0).
template <class S> inline W<S> Screen(W<S> d, W<S> s, const IntModeParam&) {
    return S::M - (((S::M - d) * (S::M - s)) >> S::B);
}

// 15 add with offset: clamp(d + s - p)
template <class S> inline W<S> AddOffset(W<S> d, W<S> s, const IntModeParam& q) {
    int64_t r = static_cast<int64_t>(d) + s - q.p;
    return r < 0 ? 0 : (r > S::M ? S::M : static_cast<W<S>>(r));
}

// 16 subtract with offset: clamp(d - s + p)
template <class S> inline W<S> SubtractOffset(W<S> d, W<S> s, const IntModeParam& q) {
    int64_t r = static_cast<int64_t>(d) - s + q.p;
    return r < 0 ? 0 : (r > S::M ? S::M : static_cast<W<S>>(r));
}

// 17 NAND: NOT(d AND s) within the sample width
template <class S> inline W<S> Nand(W<S> d, W<S> s, const IntModeParam&) { return ~(d & s) & S::M; }

// 18 NOR: NOT(d OR s) within the sample width
template <class S> inline W<S> Nor(W<S> d, W<S> s, const IntModeParam&) { return ~(d | s) & S::M; }

// 19 XNOR: NOT(d XOR s) within the sample width
template <class S> inline W<S> Xnor(W<S> d, W<S> s, const IntModeParam&) { return ~(d ^ s) & S::M; }

// 20 colour dodge: M when s = M, else min((d*M) / (M - s), M)
template <class S> inline W<S> ColorDodge(W<S> d, W<S> s, const IntModeParam&) {
    if (s == S::M) return S::M;
    W<S> r = d * S::M / (S::M - s);
    return r > S::M ? S::M : r;
}

// 21 colour burn: 0 when s = 0, else max(M - ((M - d)*M) / s, 0)
template <class S> inline W<S> ColorBurn(W<S> d, W<S> s, const IntModeParam&) {
    if (s == 0) return 0;
    W<S> r = S::M - (S::M - d) * S::M / s;
    return r < 0 ? 0 : r;
}

// 22 soft dodge: when d + s <= M: M if s = M, else min((d*H) / (M - s), M);
// when d + s > M: max(M - ((M - s)*H) / d, 0)
template <class S> inline W<S> SoftDodge(W<S> d, W<S> s, const IntModeParam&) {
    if (d + s <= S::M) {
        if (s == S::M) return S::M;
        W<S> r = d * S::H / (S::M - s);
        return r > S::M ? S::M : r;
    }
    W<S> r = S::M - (S::M - s) * S::H / d;
    return r < 0 ? 0 : r;
}

// 23 soft burn: when d + s <= M: M if d = M, else min((s*H) / (M - d), M);
// when d + s > M: max(M - ((M - d)*H) / s, 0)
template <class S> inline W<S> SoftBurn(W<S> d, W<S> s, const IntModeParam&) {
    if (d + s <= S::M) {
        if (d == S::M) return S::M;
        W<S> r = s * S::H / (S::M - d);
        return r > S::M ? S::M : r;
    }
    W<S> r = S::M - (S::M - d) * S::H / s;
    return r < 0 ? 0 : r;
}

// 24 overlay: d < H: (2*d*s) / M; otherwise M - (2*(M - d)*(M - s)) / M
template <class S> inline W<S> Overlay(W<S> d, W<S> s, const IntModeParam&) {
    if (d < S::H) return 2 * d * s / S::M;
    return S::M - 2 * (S::M - d) * (S::M - s) / S::M;
}

// 25 soft light: m = (d*s) / M; q = ((M - d)*(M - s)) / M;
// r = m + (d*(M - q - m)) / M
template <class S> inline W<S> SoftLight(W<S> d, W<S> s, const IntModeParam&) {
    W<S> m = d * s / S::M;
    W<S> q = (S::M - d) * (S::M - s) / S::M;
    return m + d * (S::M - q - m) / S::M;
}

// 26 hard light: s < H: (d*s) / H; otherwise M - ((M - d)*(M - s)) / H
template <class S> inline W<S> HardLight(W<S> d, W<S> s, const IntModeParam&) {
    if (s < S::H) return d * s / S::H;
    return S::M - (S::M - d) * (S::M - s) / S::H;
}

// 27 reflect: M when s = M, else min((d*d) / (M - s), M)
template <class S> inline W<S> Reflect(W<S> d, W<S> s, const IntModeParam&) {
    if (s == S::M) return S::M;
    W<S> r = d * d / (S::M - s);
    return r > S::M ? S::M : r;
}

// 28 glow: M when d = M, else min((s*s) / (M - d), M)
template <class S> inline W<S> Glow(W<S> d, W<S> s, const IntModeParam&) {
    if (d == S::M) return S::M;
    W<S> r = s * s / (S::M - d);
    return r > S::M ? S::M : r;
}

// 29 freeze: 0 when s = 0, else max(M - ((M - d)*(M - d)) / s, 0)
template <class S> inline W<S> Freeze(W<S> d, W<S> s, const IntModeParam&) {
    if (s == 0) return 0;
    W<S> r = S::M - (S::M - d) * (S::M - d) / s;
    return r < 0 ? 0 : r;
}

// 30 heat: 0 when d = 0, else max(M - ((M - s)*(M - s)) / d, 0)
template <class S> inline W<S> Heat(W<S> d, W<S> s, const IntModeParam&) {
    if (d == 0) return 0;
    W<S> r = S::M - (S::M - s) * (S::M - s) / d;
    return r < 0 ? 0 : r;
}

// 31 vivid light: s < H: with e = 2*s, 0 when e = 0, else
// max(M - ((M - d)*M) / e, 0); otherwise with e = 2*(s - H), M when e = M,
// else min((d*M) / (M - e), M)
template <class S> inline W<S> VividLight(W<S> d, W<S> s, const IntModeParam&) {
    if (s < S::H) {
        W<S> e = 2 * s;
        if (e == 0) return 0;
        W<S> r = S::M - (S::M - d) * S::M / e;
        return r < 0 ? 0 : r;
    }
    W<S> e = 2 * (s - S::H);
    if (e == S::M) return S::M;
    W<S> r = d * S::M / (S::M - e);
    return r > S::M ? S::M : r;
}

// 32 linear light: s < H: max(d + 2*s - M, 0); otherwise min(d + 2*(s - H), M)
template <class S> inline W<S> LinearLight(W<S> d, W<S> s, const IntModeParam&) {
    if (s < S::H) {
        W<S> r = d + 2 * s - S::M;
        return r < 0 ? 0 : r;
    }
    W<S> r = d + 2 * (s - S::H);
    return r > S::M ? S::M : r;
}

// 33 pin light: s < H: min(d, 2*s); otherwise max(d, 2*(s - H))
template <class S> inline W<S> PinLight(W<S> d, W<S> s, const IntModeParam&) {
    if (s < S::H) {
        W<S> e = 2 * s;
        return d < e ? d : e;
    }
    W<S> e = 2 * (s - S::H);
    return d > e ? d : e;
}

// 34 inverse difference: M - abs(d - s)
template <class S> inline W<S> InverseDifference(W<S> d, W<S> s, const IntModeParam&) {
    return S::M - (d > s ? d - s : s - d);
}

// 35 grain extract: clamp(d - s + H)
template <class S> inline W<S> GrainExtract(W<S> d, W<S> s, const IntModeParam&) {
    return ClampSample<S>(d - s + S::H);
}

// 36 grain merge: clamp(d + s - H)
template <class S> inline W<S> GrainMerge(W<S> d, W<S> s, const IntModeParam&) {
    return ClampSample<S>(d + s - S::H);
}

// 37 exclusion: clamp(d + s - (2*d*s) / M)
template <class S> inline W<S> Exclusion(W<S> d, W<S> s, const IntModeParam&) {
    return ClampSample<S>(d + s - 2 * d * s / S::M);
}

// 38 linear burn: max(d + s - M, 0)
template <class S> inline W<S> LinearBurn(W<S> d, W<S> s, const IntModeParam&) {
    W<S> r = d + s - S::M;
    return r < 0 ? 0 : r;
}

// 39 reverse subtract: max(s - d, 0)
template <class S> inline W<S> ReverseSubtract(W<S> d, W<S> s, const IntModeParam&) {
    W<S> r = s - d;
    return r < 0 ? 0 : r;
}

// 41 divide: 0 when s = 0, else the integer quotient d / s, not scaled by M
// (200 / 100 gives 2).
template <class S> inline W<S> Divide(W<S> d, W<S> s, const IntModeParam&) { return s == 0 ? 0 : d / s; }

// 42 reverse divide: 0 when d = 0, else the integer quotient s / d, not
// scaled by M.
template <class S> inline W<S> ReverseDivide(W<S> d, W<S> s, const IntModeParam&) { return d == 0 ? 0 : s / d; }

// ---- real-valued modes (float and double) ----------------------------------
// Nothing is clamped: results outside any range are stored as computed.

// 0, 1, 40: s
template <typename T> inline T RealNormal(T, T s, T) { return s; }
// 5: max(d, s)
template <typename T> inline T RealLighten(T d, T s, T) { return d > s ? d : s; }
// 6: min(d, s)
template <typename T> inline T RealDarken(T d, T s, T) { return d < s ? d : s; }
// 7: d + s
template <typename T> inline T RealAdd(T d, T s, T) { return d + s; }
// 8: d - s
template <typename T> inline T RealSubtract(T d, T s, T) { return d - s; }
// 9: s when s > P, otherwise the sample stays unchanged
template <typename T> inline bool RealReplaceAboveTakes(T s, T P) { return s > P; }
// 10: s when s < P, otherwise the sample stays unchanged
template <typename T> inline bool RealReplaceBelowTakes(T s, T P) { return s < P; }
// 11: abs(d - s)
template <typename T> inline T RealDifference(T d, T s, T) { return std::fabs(d - s); }
// 12: d*s
template <typename T> inline T RealMultiply(T d, T s, T) { return d * s; }
// 13: s*P*d
template <typename T> inline T RealScaledMultiply(T d, T s, T P) { return s * P * d; }
// 15: d + s - P
template <typename T> inline T RealAddOffset(T d, T s, T P) { return d + s - P; }
// 16: d - s + P
template <typename T> inline T RealSubtractOffset(T d, T s, T P) { return d - s + P; }
// 39: s - d
template <typename T> inline T RealReverseSubtract(T d, T s, T) { return s - d; }
// 41: 0 when s = 0, else d / s
template <typename T> inline T RealDivide(T d, T s, T) { return s == 0 ? T(0) : d / s; }
// 42: 0 when d = 0, else s / d
template <typename T> inline T RealReverseDivide(T d, T s, T) { return d == 0 ? T(0) : s / d; }

}  // namespace blend
}  // namespace px
