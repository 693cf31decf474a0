// The blend objects' members and the scalar rows. Each member tests its
// feature bit, works out the weights once and runs the row function of its
// instruction set.
#include "compose/simd_blend.h"

#include <cstring>

#include "core/settings.h"
#include "px6/px6_errors.h"

namespace px {

// Applies logical, arithmetic and weighted blends of a row s to a row d in place, over bytes or
// floats. The plain loops at the top work one sample at a time. The members of the two blend
// objects take another path: a macro stamps out one thin member per operation, which hands its
// class's row set, its error field and an operation code to one of three runners. The runner
// checks the processor feature, settles the trivial opacities and calls the row function through
// the set. A missing feature ends in a refusal, not in a fallback to the plain loops.
void ByteBlendRowScalar(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) d[i] = ByteBlendSample(op, d[i], s[i]);
}

// One weight serves the whole row, so it is worked out before the call. It counts in 256ths, the
// scale RunBlendBytes produces.
void BlendBytesRowScalar(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w) {
    for (uint32_t i = 0; i < count; ++i) d[i] = BlendBytesSample(d[i], s[i], w);
}

// The weights arrive ready made in w, which keeps their derivation from the opacity out of the
// loop.
void FloatBlendRowScalar(FloatBlendOp op, float* d, const float* s, uint32_t count, const FloatBlendWeights& w) {
    for (uint32_t i = 0; i < count; ++i) d[i] = FloatBlendSample(op, d[i], s[i], w);
}

}  // namespace px

namespace {

// A row function set of one object.
struct BlendRowSet {
    // Guards both bytes and blendBytes, so those two rows must need no feature beyond this one.
    uint16_t byteFeature;
    // Guards floats alone. It is kept apart from the byte feature because the two kinds of row can
    // need different instruction sets.
    uint16_t floatFeature;
    px::ByteBlendRowFn bytes;
    // Has no operation code, unlike the other two pointers: the weighted byte blend is the only
    // operation it performs.
    px::BlendBytesRowFn blendBytes;
    px::FloatBlendRowFn floats;
};

// The initialisers are positional and must follow the field order: byte feature, float feature,
// then the three rows. SSE2 covers integer and float work alike, so both features are the same
// here.
constexpr BlendRowSet kSseRows{kCpuSse2, kCpuSse2, px::ByteBlendRowSse2, px::BlendBytesRowSse2,
                               px::FloatBlendRowSse2};
// 256-bit integer instructions came only with AVX2, while the float ones are already in AVX. On a
// processor with AVX but no AVX2, the float members of this object therefore run and its byte
// members are refused.
constexpr BlendRowSet kAvxRows{kCpuAvx2, kCpuAvx, px::ByteBlendRowAvx2, px::BlendBytesRowAvx2, px::FloatBlendRowAvx};

// Returns false so that a runner can record the error and leave in one statement. Nothing in the
// runners resets the error on success, so an old code stays until something else clears it; the
// return value tells whether this call ran.
bool Refuse(uint32_t& error) {
    error = PX_ERR_NOSIMD;
    return false;
}

// Serves the byte operations that take no opacity.
bool RunBytes(const BlendRowSet& set, uint32_t& error, px::ByteBlendOp op, unsigned char* d, const unsigned char* s,
              uint32_t count) {
    // Comes before any look at the row, so even a call with count 0 is refused when the feature is
    // missing.
    if (!px::HasCpuFeature(set.byteFeature)) return Refuse(error);
    set.bytes(op, d, s, count);
    return true;
}

// Settles the opacities that need no arithmetic first, so the row function only sees weights from
// 1 to 255.
bool RunBlendBytes(const BlendRowSet& set, uint32_t& error, unsigned char* d, const unsigned char* s, uint32_t count,
                   double a) {
    if (!px::HasCpuFeature(set.byteFeature)) return Refuse(error);
    // Outside 0..1 the opacity acts as its nearest end.
    if (a >= 1.0) {
        // The count test keeps memmove from being called with null pointers for an empty row,
        // which the language does not allow even for size 0. memmove also permits d and s to
        // overlap.
        if (count) std::memmove(d, s, count);
        return true;
    }
    // Written as a negated comparison so that a NaN opacity lands here too and leaves d unchanged.
    if (!(a > 0.0)) return true;
    // Truncates: 0.5 gives 128 and 0.999 gives 255 (from 255.744). An opacity below 1/256, such as
    // 0.003, gives 0.
    const auto w = static_cast<uint32_t>(a * 256.0);  // 0 to 255 for 0 < a < 1
    if (w == 0) return true;                          // (s*0 + d*256) >> 8 == d
    set.blendBytes(d, s, count, w);
    return true;
}

// Passes the opacity on as given, without the clamping that RunBlendBytes does; values outside 0
// to 1 reach MakeFloatBlendWeights.
bool RunFloats(const BlendRowSet& set, uint32_t& error, px::FloatBlendOp op, float* d, const float* s,
               uint32_t count, double a) {
    if (!px::HasCpuFeature(set.floatFeature)) return Refuse(error);
    // The shortcuts hold for the plain blend only. For the other operations opacity 1 still has to
    // compute a result from both rows, so a copy of s would be wrong.
    if (op == px::FloatBlendOp::kBlend) {
        if (a == 1.0) {
            // The size is in bytes: 10 samples move 40. A copy also brings the values of s over
            // bit for bit, with no rounding.
            if (count) std::memmove(d, s, count * sizeof(float));
            return true;
        }
        if (a == 0.0) return true;
    }
    // The weights are built once per row, and also for operations at opacity 0 or 1 other than the
    // plain blend.
    set.floats(op, d, s, count, px::MakeFloatBlendWeights(a));
    return true;
}

}  // namespace

// Class names the object and rows its row set; error is looked up in the class and must bind to a
// uint32_t reference. Both classes get the same members, so an operation added here has to be
// declared in each. The body is one logical line: a // comment inside it would swallow everything
// after it.
#define PX_DEFINE_BLEND_OBJECT(Class, rows)                                                                      \
    bool Class::AndBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                 \
        return RunBytes(rows, error, px::ByteBlendOp::kAnd, d, s, n);                                            \
    }                                                                                                            \
    bool Class::OrBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                  \
        return RunBytes(rows, error, px::ByteBlendOp::kOr, d, s, n);                                             \
    }                                                                                                            \
    bool Class::XorBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                 \
        return RunBytes(rows, error, px::ByteBlendOp::kXor, d, s, n);                                            \
    }                                                                                                            \
    bool Class::NandBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                \
        return RunBytes(rows, error, px::ByteBlendOp::kNand, d, s, n);                                           \
    }                                                                                                            \
    bool Class::NorBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                 \
        return RunBytes(rows, error, px::ByteBlendOp::kNor, d, s, n);                                            \
    }                                                                                                            \
    bool Class::XnorBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                \
        return RunBytes(rows, error, px::ByteBlendOp::kXnor, d, s, n);                                           \
    }                                                                                                            \
    bool Class::LightenFloat(float* d, const float* s, uint32_t n, double a) {                                   \
        return RunFloats(rows, error, px::FloatBlendOp::kLighten, d, s, n, a);                                   \
    }                                                                                                            \
    bool Class::LightenBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                             \
        return RunBytes(rows, error, px::ByteBlendOp::kLighten, d, s, n);                                        \
    }                                                                                                            \
    bool Class::DarkenFloat(float* d, const float* s, uint32_t n, double a) {                                    \
        return RunFloats(rows, error, px::FloatBlendOp::kDarken, d, s, n, a);                                    \
    }                                                                                                            \
    bool Class::DarkenBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                              \
        return RunBytes(rows, error, px::ByteBlendOp::kDarken, d, s, n);                                         \
    }                                                                                                            \
    bool Class::AddFloat(float* d, const float* s, uint32_t n, double a) {                                       \
        return RunFloats(rows, error, px::FloatBlendOp::kAdd, d, s, n, a);                                       \
    }                                                                                                            \
    bool Class::AddBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                                 \
        return RunBytes(rows, error, px::ByteBlendOp::kAdd, d, s, n);                                            \
    }                                                                                                            \
    bool Class::SubtractFloat(float* d, const float* s, uint32_t n, double a) {                                  \
        return RunFloats(rows, error, px::FloatBlendOp::kSubtract, d, s, n, a);                                  \
    }                                                                                                            \
    bool Class::SubtractBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                            \
        return RunBytes(rows, error, px::ByteBlendOp::kSubtract, d, s, n);                                       \
    }                                                                                                            \
    bool Class::ReverseSubtractFloat(float* d, const float* s, uint32_t n, double a) {                           \
        return RunFloats(rows, error, px::FloatBlendOp::kReverseSubtract, d, s, n, a);                           \
    }                                                                                                            \
    bool Class::ReverseSubtractBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                     \
        return RunBytes(rows, error, px::ByteBlendOp::kReverseSubtract, d, s, n);                                \
    }                                                                                                            \
    bool Class::DifferenceFloat(float* d, const float* s, uint32_t n, double a) {                                \
        return RunFloats(rows, error, px::FloatBlendOp::kDifference, d, s, n, a);                                \
    }                                                                                                            \
    bool Class::DifferenceBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                          \
        return RunBytes(rows, error, px::ByteBlendOp::kDifference, d, s, n);                                     \
    }                                                                                                            \
    bool Class::ScreenBytes(unsigned char* d, const unsigned char* s, uint32_t n) {                              \
        return RunBytes(rows, error, px::ByteBlendOp::kScreen, d, s, n);                                         \
    }                                                                                                            \
    bool Class::BlendFloat(float* d, const float* s, uint32_t n, double a) {                                     \
        return RunFloats(rows, error, px::FloatBlendOp::kBlend, d, s, n, a);                                     \
    }                                                                                                            \
    bool Class::BlendBytes(unsigned char* d, const unsigned char* s, uint32_t n, double a) {                     \
        return RunBlendBytes(rows, error, d, s, n, a);                                                           \
    }

// Expanded outside namespace px, since the classes are named at global scope; this is why the
// macro body spells out px:: for the operation codes.
PX_DEFINE_BLEND_OBJECT(CPXSIMDLogicalBufBlendSSE, kSseRows)
PX_DEFINE_BLEND_OBJECT(CPXSIMDLogicalBufBlendAVX, kAvxRows)
#undef PX_DEFINE_BLEND_OBJECT
