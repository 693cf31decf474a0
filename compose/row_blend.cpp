// Row loops of the blend modes, expanded from the scalar mode functions of
// blend_modes.h for every sample type, and the tables that pick one loop per
// operation.
#include "compose/row_blend.h"

#include <array>

namespace px {
namespace {

// ---- the row family ---------------------------------------------------------
//
// Every blend row is one of four loops: a mode function stored as is (full
// opacity) or weighted against the bottom sample, and a conditional
// replacement (modes 9 and 10) stored as is or weighted. The integer and the
// real-valued instances differ only in their policy: the mode function's
// shape, the parameter it reads and how a result is weighted.

// Integer samples: exact integer mode functions; below full opacity
// trunc(r*a) + trunc(d*(1 - a)) through the sample tables.
template <typename T>
struct IntPolicy {
    using Wide = typename IntSample<T>::Wide;
    using Context = IntRowContext<T>;
    using Param = IntModeParam;
    using ModeFn = Wide (*)(Wide, Wide, const IntModeParam&);
    using TakeFn = bool (*)(Wide, const IntModeParam&);
    using Value = Wide;  // what the mode functions take and give

    static Param ParamOf(const Context& ctx) { return ctx.param; }

    struct Weights {
        explicit Weights(const Context& ctx) : fwd(ctx.forwardSample), inv(ctx.inverseSample) {}
        T Mix(Wide d, Wide r) const { return static_cast<T>(fwd[r] + inv[d]); }
        const T* __restrict fwd;
        const T* __restrict inv;
    };
};

// Real-valued samples: d*(1 - a) + r*a in extended precision, rounded to T.
template <typename T>
struct RealPolicy {
    using Context = RealRowContext<T>;
    using Param = T;
    using ModeFn = T (*)(T, T, T);
    using TakeFn = bool (*)(T, T);
    using Value = T;

    static Param ParamOf(const Context& ctx) { return ctx.parameter; }

    struct Weights {
        explicit Weights(const Context& ctx) : a(ctx.a), oneMinusA(1.0L - ctx.a) {}
        T Mix(T d, T r) const {
            return static_cast<T>(static_cast<long double>(d) * oneMinusA + static_cast<long double>(r) * a);
        }
        long double a;
        long double oneMinusA;
    };
};

// Full opacity: r is stored as is. The row runs in blocks of a fixed
// number of samples, which the compiler turns into vector code wherever the
// mode's formula allows it, and a scalar tail.
template <typename T, typename Policy, typename Policy::ModeFn F>
void RowOpaque(T* __restrict dst, const T* __restrict src, size_t count, const typename Policy::Context& ctx) {
    constexpr size_t kBlock = 32 / sizeof(T);
    const typename Policy::Param param = Policy::ParamOf(ctx);
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j) dst[i + j] = static_cast<T>(F(dst[i + j], src[i + j], param));
    for (; i < count; ++i) dst[i] = static_cast<T>(F(dst[i], src[i], param));
}

// Below full opacity: r weighted against the bottom sample.
template <typename T, typename Policy, typename Policy::ModeFn F>
void RowWeighted(T* __restrict dst, const T* __restrict src, size_t count, const typename Policy::Context& ctx) {
    const typename Policy::Param param = Policy::ParamOf(ctx);
    const typename Policy::Weights w(ctx);
    for (size_t i = 0; i < count; ++i) {
        const typename Policy::Value d = dst[i];
        dst[i] = w.Mix(d, F(d, src[i], param));
    }
}

// Modes 9 and 10: the top sample replaces the bottom one only where the
// condition holds; elsewhere the bottom sample is left as it is.
template <typename T, typename Policy, typename Policy::TakeFn Take>
void RowConditionalOpaque(T* __restrict dst, const T* __restrict src, size_t count,
                          const typename Policy::Context& ctx) {
    const typename Policy::Param param = Policy::ParamOf(ctx);
    for (size_t i = 0; i < count; ++i)
        if (Take(src[i], param)) dst[i] = src[i];
}

template <typename T, typename Policy, typename Policy::TakeFn Take>
void RowConditionalWeighted(T* __restrict dst, const T* __restrict src, size_t count,
                            const typename Policy::Context& ctx) {
    const typename Policy::Param param = Policy::ParamOf(ctx);
    const typename Policy::Weights w(ctx);
    for (size_t i = 0; i < count; ++i)
        if (Take(src[i], param)) dst[i] = w.Mix(dst[i], src[i]);
}

// The opaque and weighted rows of one mode.
template <typename T, typename Policy>
struct RowPair {
    void (*opaque)(T*, const T*, size_t, const typename Policy::Context&);
    void (*weighted)(T*, const T*, size_t, const typename Policy::Context&);
};

template <typename T, typename Policy, typename Policy::ModeFn F>
constexpr RowPair<T, Policy> Rows() {
    return {&RowOpaque<T, Policy, F>, &RowWeighted<T, Policy, F>};
}

template <typename T, typename Policy, typename Policy::TakeFn Take>
constexpr RowPair<T, Policy> ConditionalRows() {
    return {&RowConditionalOpaque<T, Policy, Take>, &RowConditionalWeighted<T, Policy, Take>};
}

// ---- integer rows ----------------------------------------------------------

// Mode 0 below full opacity: trunc(s*a) + trunc(d*(1 - a)).
template <typename T>
void IntRowNormalWeighted(T* __restrict dst, const T* __restrict src, size_t count, const IntRowContext<T>& ctx) {
    const T* __restrict fwd = ctx.forwardSample;
    const T* __restrict inv = ctx.inverseSample;
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<T>(fwd[src[i]] + inv[dst[i]]);
}

// Mode 1 below full opacity: trunc(d*(1 - a) + s*a), one truncation of the
// sum of the real tables.
template <typename T>
void IntRowNormalSingleRounding(T* __restrict dst, const T* __restrict src, size_t count,
                                const IntRowContext<T>& ctx) {
    const double* __restrict fwd = ctx.forwardReal;
    const double* __restrict inv = ctx.inverseReal;
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<T>(inv[dst[i]] + fwd[src[i]]);
}

template <typename T>
using IntRowPair = RowPair<T, IntPolicy<T>>;

template <typename T, typename IntPolicy<T>::ModeFn F>
constexpr IntRowPair<T> IntRows() {
    return Rows<T, IntPolicy<T>, F>();
}

template <typename T, typename IntPolicy<T>::TakeFn Take>
constexpr IntRowPair<T> IntConditionalRows() {
    return ConditionalRows<T, IntPolicy<T>, Take>();
}

// One entry per mode number.
template <typename T>
constexpr std::array<IntRowPair<T>, kOverlayModeCount> MakeIntRowTable() {
    using S = IntSample<T>;
    return {{
        {&RowOpaque<T, IntPolicy<T>, blend::Normal<S>>, &IntRowNormalWeighted<T>},        // 0 normal
        {&RowOpaque<T, IntPolicy<T>, blend::Normal<S>>, &IntRowNormalSingleRounding<T>},  // 1 single rounding
        IntRows<T, blend::And<S>>(),                                                      // 2
        IntRows<T, blend::Or<S>>(),                                                       // 3
        IntRows<T, blend::Xor<S>>(),                                                      // 4
        IntRows<T, blend::Lighten<S>>(),                                                  // 5
        IntRows<T, blend::Darken<S>>(),                                                   // 6
        IntRows<T, blend::Add<S>>(),                                                      // 7
        IntRows<T, blend::Subtract<S>>(),                                                 // 8
        IntConditionalRows<T, blend::ReplaceAboveTakes<S>>(),                             // 9
        IntConditionalRows<T, blend::ReplaceBelowTakes<S>>(),                             // 10
        IntRows<T, blend::Difference<S>>(),                                               // 11
        IntRows<T, blend::Multiply<S>>(),                                                 // 12
        IntRows<T, blend::ScaledMultiply<S>>(),                                           // 13
        IntRows<T, blend::Screen<S>>(),                                                   // 14
        IntRows<T, blend::AddOffset<S>>(),                                                // 15
        IntRows<T, blend::SubtractOffset<S>>(),                                           // 16
        IntRows<T, blend::Nand<S>>(),                                                     // 17
        IntRows<T, blend::Nor<S>>(),                                                      // 18
        IntRows<T, blend::Xnor<S>>(),                                                     // 19
        IntRows<T, blend::ColorDodge<S>>(),                                               // 20
        IntRows<T, blend::ColorBurn<S>>(),                                                // 21
        IntRows<T, blend::SoftDodge<S>>(),                                                // 22
        IntRows<T, blend::SoftBurn<S>>(),                                                 // 23
        IntRows<T, blend::Overlay<S>>(),                                                  // 24
        IntRows<T, blend::SoftLight<S>>(),                                                // 25
        IntRows<T, blend::HardLight<S>>(),                                                // 26
        IntRows<T, blend::Reflect<S>>(),                                                  // 27
        IntRows<T, blend::Glow<S>>(),                                                     // 28
        IntRows<T, blend::Freeze<S>>(),                                                   // 29
        IntRows<T, blend::Heat<S>>(),                                                     // 30
        IntRows<T, blend::VividLight<S>>(),                                               // 31
        IntRows<T, blend::LinearLight<S>>(),                                              // 32
        IntRows<T, blend::PinLight<S>>(),                                                 // 33
        IntRows<T, blend::InverseDifference<S>>(),                                        // 34
        IntRows<T, blend::GrainExtract<S>>(),                                             // 35
        IntRows<T, blend::GrainMerge<S>>(),                                               // 36
        IntRows<T, blend::Exclusion<S>>(),                                                // 37
        IntRows<T, blend::LinearBurn<S>>(),                                               // 38
        IntRows<T, blend::ReverseSubtract<S>>(),                                          // 39
        {nullptr, nullptr},                                                               // 40 copy: never blends
        IntRows<T, blend::Divide<S>>(),                                                   // 41
        IntRows<T, blend::ReverseDivide<S>>(),                                            // 42
    }};
}

template <typename T>
constexpr std::array<IntRowPair<T>, kOverlayModeCount> kIntRowTable = MakeIntRowTable<T>();

// ---- real-valued rows ------------------------------------------------------

template <typename T>
using RealRowPair = RowPair<T, RealPolicy<T>>;

template <typename T, typename RealPolicy<T>::ModeFn F>
constexpr RealRowPair<T> RealRows() {
    return Rows<T, RealPolicy<T>, F>();
}

template <typename T, typename RealPolicy<T>::TakeFn Take>
constexpr RealRowPair<T> RealConditionalRows() {
    return ConditionalRows<T, RealPolicy<T>, Take>();
}

template <typename T>
constexpr std::array<RealRowPair<T>, kOverlayModeCount> MakeRealRowTable() {
    std::array<RealRowPair<T>, kOverlayModeCount> t{};
    t[0] = RealRows<T, blend::RealNormal<T>>();
    t[1] = RealRows<T, blend::RealNormal<T>>();
    t[5] = RealRows<T, blend::RealLighten<T>>();
    t[6] = RealRows<T, blend::RealDarken<T>>();
    t[7] = RealRows<T, blend::RealAdd<T>>();
    t[8] = RealRows<T, blend::RealSubtract<T>>();
    t[9] = RealConditionalRows<T, blend::RealReplaceAboveTakes<T>>();
    t[10] = RealConditionalRows<T, blend::RealReplaceBelowTakes<T>>();
    t[11] = RealRows<T, blend::RealDifference<T>>();
    t[12] = RealRows<T, blend::RealMultiply<T>>();
    t[13] = RealRows<T, blend::RealScaledMultiply<T>>();
    t[15] = RealRows<T, blend::RealAddOffset<T>>();
    t[16] = RealRows<T, blend::RealSubtractOffset<T>>();
    t[39] = RealRows<T, blend::RealReverseSubtract<T>>();
    t[41] = RealRows<T, blend::RealDivide<T>>();
    t[42] = RealRows<T, blend::RealReverseDivide<T>>();
    return t;  // 40 (copy) stays empty: it never blends
}

template <typename T>
constexpr std::array<RealRowPair<T>, kOverlayModeCount> kRealRowTable = MakeRealRowTable<T>();

}  // namespace

template <typename T>
IntRowFn<T> SelectIntRowBlend(uint32_t mode, bool weighted) {
    if (mode >= kOverlayModeCount) return nullptr;
    const IntRowPair<T>& e = kIntRowTable<T>[mode];
    return weighted ? e.weighted : e.opaque;
}

template <typename T>
RealRowFn<T> SelectRealRowBlend(uint32_t mode, bool weighted) {
    if (mode >= kOverlayModeCount) return nullptr;
    const RealRowPair<T>& e = kRealRowTable<T>[mode];
    return weighted ? e.weighted : e.opaque;
}

bool IsRealOverlayMode(uint32_t mode) {
    return mode == kOverlayModeCopy || SelectRealRowBlend<double>(mode, false) != nullptr;
}

namespace {
// Truncation toward zero to the sample type, keeping the low bits as the
// processor's conversion to an integer register does for values outside it.
template <typename T>
inline T TruncateToSample(double v) {
    if (v >= 0.0 && v < 4294967296.0) return static_cast<T>(static_cast<uint32_t>(v));
    if (v > -9.2e18 && v < 9.2e18) return static_cast<T>(static_cast<int64_t>(v));
    return static_cast<T>(0);
}
}  // namespace

template <typename T>
void BuildOpacityTables(double a, double* forwardReal, double* inverseReal, T* forwardSample, T* inverseSample,
                        uint32_t n) {
    if (!forwardReal || !inverseReal) return;
    a = ClampUnitOpacity(a);
    const double b = 1.0 - a;
    for (uint32_t i = 0; i < n; ++i) {
        forwardReal[i] = static_cast<double>(i) * a;
        inverseReal[i] = static_cast<double>(i) * b;
    }
    if (!forwardSample || !inverseSample) return;
    for (uint32_t i = 0; i < n; ++i) {
        forwardSample[i] = TruncateToSample<T>(forwardReal[i]);
        inverseSample[i] = TruncateToSample<T>(inverseReal[i]);
    }
}

template <typename T>
void BuildOpacitySampleTables(double a, T* forwardSample, T* inverseSample, uint32_t n) {
    a = ClampUnitOpacity(a);
    const double b = 1.0 - a;
    for (uint32_t i = 0; i < n; ++i) {
        forwardSample[i] = TruncateToSample<T>(static_cast<double>(i) * a);
        inverseSample[i] = TruncateToSample<T>(static_cast<double>(i) * b);
    }
}

#define PX_INSTANTIATE_INT_ROWS(T)                                                   \
    template IntRowFn<T> SelectIntRowBlend<T>(uint32_t, bool);                       \
    template void BuildOpacityTables<T>(double, double*, double*, T*, T*, uint32_t); \
    template void BuildOpacitySampleTables<T>(double, T*, T*, uint32_t);
#define PX_INSTANTIATE_REAL_ROWS(T) template RealRowFn<T> SelectRealRowBlend<T>(uint32_t, bool);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_INT_ROWS)
PX_FOR_EACH_REAL_SAMPLE_TYPE(PX_INSTANTIATE_REAL_ROWS)
#undef PX_INSTANTIATE_INT_ROWS
#undef PX_INSTANTIATE_REAL_ROWS

}  // namespace px
