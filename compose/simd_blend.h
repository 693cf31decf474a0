// The SIMD row-blend objects of the overlay: one row of source samples
// blended into one row of destination samples in place, for one blend mode.
// CPXSIMDLogicalBufBlendSSE runs on SSE2 (128-bit vectors);
// CPXSIMDLogicalBufBlendAVX on AVX for floats and AVX2 for bytes (256-bit
// vectors). Both give the same bytes as the scalar rows of this header for
// every count: the remainder after the vector steps uses the same formula
// in the same precision. Each operation tests its feature bit at every call
// and refuses (false, error word PX_ERR_NOSIMD, row untouched) when it is
// missing or switched off.
#pragma once

#include <cstdint>

class CPXSIMDLogicalBufBlend {
public:
    virtual ~CPXSIMDLogicalBufBlend() = default;
    virtual bool AndBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool OrBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool XorBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool NandBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool NorBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool XnorBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool LightenFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool LightenBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool DarkenFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool DarkenBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool AddFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool AddBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool SubtractFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool SubtractBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool ReverseSubtractFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool ReverseSubtractBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool DifferenceFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool DifferenceBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool ScreenBytes(unsigned char* d, const unsigned char* s, uint32_t count) = 0;
    virtual bool BlendFloat(float* d, const float* s, uint32_t count, double a) = 0;
    virtual bool BlendBytes(unsigned char* d, const unsigned char* s, uint32_t count, double a) = 0;

    uint32_t error = 0;  // PX_ERR_NOSIMD once an operation has refused; never reset
};

#define PX_SIMD_BLEND_OVERRIDES                                                                \
    bool AndBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;          \
    bool OrBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;           \
    bool XorBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;          \
    bool NandBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;         \
    bool NorBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;          \
    bool XnorBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;         \
    bool LightenFloat(float* d, const float* s, uint32_t count, double a) override;            \
    bool LightenBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;      \
    bool DarkenFloat(float* d, const float* s, uint32_t count, double a) override;             \
    bool DarkenBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;       \
    bool AddFloat(float* d, const float* s, uint32_t count, double a) override;                \
    bool AddBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;          \
    bool SubtractFloat(float* d, const float* s, uint32_t count, double a) override;           \
    bool SubtractBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;     \
    bool ReverseSubtractFloat(float* d, const float* s, uint32_t count, double a) override;    \
    bool ReverseSubtractBytes(unsigned char* d, const unsigned char* s, uint32_t count) override; \
    bool DifferenceFloat(float* d, const float* s, uint32_t count, double a) override;         \
    bool DifferenceBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;   \
    bool ScreenBytes(unsigned char* d, const unsigned char* s, uint32_t count) override;       \
    bool BlendFloat(float* d, const float* s, uint32_t count, double a) override;              \
    bool BlendBytes(unsigned char* d, const unsigned char* s, uint32_t count, double a) override;

class CPXSIMDLogicalBufBlendSSE : public CPXSIMDLogicalBufBlend {
public:
    PX_SIMD_BLEND_OVERRIDES
};

class CPXSIMDLogicalBufBlendAVX : public CPXSIMDLogicalBufBlend {
public:
    PX_SIMD_BLEND_OVERRIDES
};

#undef PX_SIMD_BLEND_OVERRIDES

namespace px {

// The row operations by number, the same in every kernel file.
enum class ByteBlendOp : uint32_t { kAnd, kOr, kXor, kNand, kNor, kXnor, kLighten, kDarken, kAdd, kSubtract,
                                    kReverseSubtract, kDifference, kScreen, kCount };
enum class FloatBlendOp : uint32_t { kLighten, kDarken, kAdd, kSubtract, kReverseSubtract, kDifference, kBlend,
                                     kCount };

// The float weights of a row: a and 1 - a in single precision; mixed is
// false at a == 1 exactly (the destination receives r).
struct FloatBlendWeights {
    float a;
    float b;
    bool mixed;
};

inline FloatBlendWeights MakeFloatBlendWeights(double a) {
    return FloatBlendWeights{static_cast<float>(a), static_cast<float>(1.0 - a), a != 1.0};
}

// The per-sample formulas, shared by the scalar rows and the kernels'
// remainders.
inline uint8_t ByteBlendSample(ByteBlendOp op, uint8_t d, uint8_t s) {
    switch (op) {
        case ByteBlendOp::kAnd: return static_cast<uint8_t>(d & s);
        case ByteBlendOp::kOr: return static_cast<uint8_t>(d | s);
        case ByteBlendOp::kXor: return static_cast<uint8_t>(d ^ s);
        case ByteBlendOp::kNand: return static_cast<uint8_t>(~(d & s));
        case ByteBlendOp::kNor: return static_cast<uint8_t>(~(d | s));
        case ByteBlendOp::kXnor: return static_cast<uint8_t>(~(d ^ s));
        case ByteBlendOp::kLighten: return d > s ? d : s;
        case ByteBlendOp::kDarken: return d < s ? d : s;
        case ByteBlendOp::kAdd: return static_cast<uint8_t>(d + s > 255 ? 255 : d + s);
        case ByteBlendOp::kSubtract: return static_cast<uint8_t>(d > s ? d - s : 0);
        case ByteBlendOp::kReverseSubtract: return static_cast<uint8_t>(s > d ? s - d : 0);
        case ByteBlendOp::kDifference: return static_cast<uint8_t>(d > s ? d - s : s - d);
        case ByteBlendOp::kScreen: return static_cast<uint8_t>(255 - (((255 - s) * (255 - d)) >> 8));
        default: return d;
    }
}

// BlendBytes with weight w (1 to 255): (s*w + d*(256 - w)) >> 8.
inline uint8_t BlendBytesSample(uint8_t d, uint8_t s, uint32_t w) {
    return static_cast<uint8_t>((s * w + d * (256u - w)) >> 8);
}

inline float FloatBlendResult(FloatBlendOp op, float d, float s) {
    switch (op) {
        case FloatBlendOp::kLighten: return s > d ? s : d;
        case FloatBlendOp::kDarken: return s < d ? s : d;
        case FloatBlendOp::kAdd: return d + s;
        case FloatBlendOp::kSubtract: return d - s;
        case FloatBlendOp::kReverseSubtract: return s - d;
        case FloatBlendOp::kDifference: {
            const float r = d - s;
            return r < 0.0f ? -r : r;
        }
        default: return s;
    }
}

inline float FloatBlendSample(FloatBlendOp op, float d, float s, const FloatBlendWeights& w) {
    const float r = FloatBlendResult(op, d, s);
    if (!w.mixed) return r;
    const float rw = r * w.a;
    const float dw = d * w.b;
    return rw + dw;
}

// Row functions. The byte rows take no opacity; BlendBytes rows take the
// weight w (1 to 255) worked out by the object; the float rows take the
// weights (BlendFloat is only called with 0 < a < 1).
using ByteBlendRowFn = void (*)(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count);
using BlendBytesRowFn = void (*)(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w);
using FloatBlendRowFn = void (*)(FloatBlendOp op, float* d, const float* s, uint32_t count,
                                 const FloatBlendWeights& w);

void ByteBlendRowScalar(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count);
void BlendBytesRowScalar(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w);
void FloatBlendRowScalar(FloatBlendOp op, float* d, const float* s, uint32_t count, const FloatBlendWeights& w);

void ByteBlendRowSse2(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count);
void BlendBytesRowSse2(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w);
void FloatBlendRowSse2(FloatBlendOp op, float* d, const float* s, uint32_t count, const FloatBlendWeights& w);

void ByteBlendRowAvx2(ByteBlendOp op, uint8_t* d, const uint8_t* s, uint32_t count);
void BlendBytesRowAvx2(uint8_t* d, const uint8_t* s, uint32_t count, uint32_t w);
void FloatBlendRowAvx(FloatBlendOp op, float* d, const float* s, uint32_t count, const FloatBlendWeights& w);

}  // namespace px
