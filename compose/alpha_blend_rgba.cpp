// CPXImgOverlay::AlphaBlendRGBA: an RGBA source blended by its own alpha,
// scaled by an opacity, onto a 3- or 4-channel destination, on the calling
// thread or in bands of rows on the worker pool; the checked SSE4.1 row
// entry point; the unit opacity table.
#include <type_traits>

#include "compose/alpha_blend.h"
#include "compose/overlay_clip.h"
#include "compose/overlay_engine.h"
#include "compose/row_blend.h"
#include "core/banding.h"
#include "core/row_loop.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

// Also finishes the last count % 16 pixels of AlphaBlendRgbRowSse41, so both must give equal
// bytes. The branches for alpha 0 and 255 save work but do not alter the result, as the formula
// returns the destination or the source byte exactly there.
void AlphaBlendRgbRowScalar(const uint8_t* source, uint8_t* destination, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, source += 4, destination += 3) {
        const uint32_t a = source[3];
        if (a == 0) continue;
        if (a == 255) {
            destination[0] = source[0], destination[1] = source[1], destination[2] = source[2];
            continue;
        }
        // Source 200 over destination 100 with a = 64: 200 * 64 + 100 * 191 = 31900, and 31900 /
        // 255 truncates to 125.
        for (int c = 0; c < 3; ++c) destination[c] = static_cast<uint8_t>(Div255(source[c] * a + destination[c] * (255 - a)));
    }
}

}  // namespace px

namespace {
// Declared ahead of its definition because the px function below instantiates it. Both unnamed
// namespace blocks are the same namespace within this file, so the two signatures must stay
// identical.
template <typename Weight>
void BlendRgbaRow(const uint8_t* s, uint8_t* d, uint32_t count, uint32_t mode, Weight weight);
}

// The weight is the source alpha itself, which is the opacity 1 case. AlphaBlendRgbaRowSse41 calls
// this for the whole row in mode 4 and for the up to three pixels left over in other modes.
void px::AlphaBlendRgbaRowScalar(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t mode) {
    BlendRgbaRow(source, destination, count, mode, [](uint32_t a) { return a; });
}

bool AlphaBlendRGBARowSSE(uint32_t* error, const uint8_t* source, uint8_t* destination, uint32_t count) {
    uint32_t ignored = 0;
    if (!error) error = &ignored;
    // The SIMD test comes first, so it decides the error when a row is null as well. On success
    // *error is not written.
    if (!px::SimdAvailable(px::SimdKind::kAlphaBlendRow)) {
        *error = PX_ERR_NOSIMD;
        return false;
    }
    if (!source || !destination) {
        *error = PX_ERR_BADARG;
        return false;
    }
    px::AlphaBlendRgbRowSse41(source, destination, count);
    return true;
}

void BuildUnitOpacityTable(double unit[256], double complement[256]) {
    for (int i = 0; i < 256; ++i) {
        unit[i] = i / 255.0;
        // Filled from the far end so that complement[j] equals unit[255 - j] exactly, with no
        // rounding from a subtraction: i = 55 stores 55 / 255 in complement[200].
        complement[255 - i] = i / 255.0;
    }
}

namespace {

inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The source comes first and w is its weight, so w = 255 returns s and w = 0 returns d. All
// arguments must be 0 to 255.
inline uint8_t Mix(uint32_t s, uint32_t d, uint32_t w) {
    return static_cast<uint8_t>(px::Div255(s * w + d * (255 - w)));
}

// The alpha of a 4-channel destination after a blend of weight w (w > 0).
inline uint8_t BlendedAlpha(uint32_t mode, uint32_t dA, uint32_t w) {
    // Mode 1 takes the weight, 2 the larger alpha, 3 the sum capped at 255 (200 and 100 give 255).
    // Mode 5 multiplies the transparencies: dA = 128 and w = 128 give 255 - 16129 / 255 = 192.
    // Other modes keep the destination alpha; mode 4 is dealt with in BlendRgbaRow and does not
    // get here.
    switch (mode) {
        case 1: return static_cast<uint8_t>(w);
        case 2: return static_cast<uint8_t>(dA > w ? dA : w);
        case 3: return static_cast<uint8_t>(dA + w > 255 ? 255 : dA + w);
        case 5: return static_cast<uint8_t>(255 - px::Div255((255 - dA) * (255 - w)));
        default: return static_cast<uint8_t>(dA);
    }
}

// One row onto 4-channel pixels; weight(A) gives w.
template <typename Weight>
void BlendRgbaRow(const uint8_t* s, uint8_t* d, uint32_t count, uint32_t mode, Weight weight) {
    for (uint32_t i = 0; i < count; ++i, s += 4, d += 4) {
        const uint32_t w = weight(s[3]);
        if (mode == 4) {
            // Source-over: for w = 100 and d[3] = 200, a2 = 121 + 100 = 221 and w2 = 25500 / 221 =
            // 115. Over a destination with alpha 0, a2 = w and w2 = 255, so the source colour is
            // taken whole. If both alphas are 0, a2 is 0 and the guard avoids dividing by it.
            const uint32_t a2 = px::Div255((255 - w) * d[3]) + w;
            const uint32_t w2 = a2 ? (w * 255) / a2 : 0;
            for (int c = 0; c < 3; ++c) d[c] = Mix(s[c], d[c], w2);
            d[3] = static_cast<uint8_t>(a2);
            continue;
        }
        // More than a shortcut: in mode 1 BlendedAlpha would otherwise store 0 and erase the
        // destination alpha under transparent source pixels. The vector row keeps the destination
        // alpha there with a blend mask.
        if (w == 0) continue;
        for (int c = 0; c < 3; ++c) d[c] = Mix(s[c], d[c], w);
        d[3] = BlendedAlpha(mode, d[3], w);
    }
}

template <typename Weight>
void BlendRgbRow(const uint8_t* s, uint8_t* d, uint32_t count, Weight weight) {
    for (uint32_t i = 0; i < count; ++i, s += 4, d += 3) {
        const uint32_t w = weight(s[3]);
        // Only saves work here, since Mix with weight 0 returns the destination byte.
        if (w == 0) continue;
        for (int c = 0; c < 3; ++c) d[c] = Mix(s[c], d[c], w);
    }
}

}  // namespace

// Does the blending for both paths of AlphaBlendRGBA: with a null band it covers the whole
// overlap, and from RunAlphaBlendRGBAJob just the band's part. It works out the overlap itself, so
// source positions follow from x and y in either case.
BOOL CPXImgOverlay::AlphaBlendRGBARows(CPXImgBufExtern<unsigned char>* destination,
                                       const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y,
                                       double opacity, uint32_t alphaMode, uint32_t /*flags*/, const RECT* band) {
    error = 0;
    OperationScope scope;
    if (!destination || !source || !destination->data || !source->data ||
        static_cast<const void*>(destination->data) == static_cast<const void*>(source->data) ||
        (destination->channels != 3 && destination->channels != 4)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const RECT overlap =
        ClipOverlayRect(destination->width, destination->height, source->width, source->height, x, y);
    RECT rect = overlap;
    // IntersectRect returns FALSE for an empty intersection, so a band outside the overlap is an
    // error, whereas an empty overlap without a band succeeds below.
    if (band && !IntersectRect(&rect, band, &overlap)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    if (IsEmpty(rect)) return TRUE;

    const bool full = opacity == 1.0;
    uint8_t table[256];
    // At opacity 1 the table stays unfilled, so tableWeight may be called only when full is false.
    if (!full) {
        const double a = px::ClampUnitOpacity(opacity);
        // Truncates: at opacity 0.5 a source alpha of 255 becomes weight 127, and alpha 1 becomes
        // 0, which leaves the pixel untouched.
        for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * a);
    }
    const auto tableWeight = [&](uint32_t a) { return static_cast<uint32_t>(table[a]); };

    const size_t channels = destination->channels;
    const auto count = static_cast<uint32_t>(rect.right - rect.left);
    // Byte offset of the first source pixel used: x = -5 with rect.left = 0 skips 5 pixels, or 20
    // bytes. The subtraction is done in 64 bits so that an extreme x cannot overflow it.
    const size_t sourceColumn = static_cast<size_t>(static_cast<int64_t>(rect.left) - x) * 4;
    const px::AlphaBlendRgbRowFn rgbRow =
        px::PickRowFn(px::SimdKind::kAlphaBlendRow, px::AlphaBlendRgbRowSse41, px::AlphaBlendRgbRowScalar);
    const px::AlphaBlendRgbaRowFn rgbaRow =
        px::PickRowFn(px::SimdKind::kAlphaBlendRow, px::AlphaBlendRgbaRowSse41, px::AlphaBlendRgbaRowScalar);
    OperationStatus st;
    px::ForEachRow(static_cast<uint32_t>(rect.bottom - rect.top), st, [&](uint32_t i) {
        const int64_t Y = rect.top + static_cast<int64_t>(i);
        uint8_t* d = px::RowAt(destination->data, destination->stride, static_cast<size_t>(Y)) + channels * rect.left;
        const uint8_t* s = px::RowAt(source->data, source->stride, static_cast<size_t>(Y - y)) + sourceColumn;
        // The picked row functions take the weight straight from the alpha byte and know no
        // opacity, so they serve only the full case; scaled weights go through the scalar
        // templates.
        if (channels == 4) {
            if (full)
                rgbaRow(s, d, count, alphaMode);
            else
                BlendRgbaRow(s, d, count, alphaMode, tableWeight);
        } else if (full) {
            rgbRow(s, d, count);
        } else {
            BlendRgbRow(s, d, count, tableWeight);
        }
    });
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::AlphaBlendRGBA(CPXImgBufExtern<unsigned char>* destination,
                                   const CPXImgBufExternConst<unsigned char>* source, int32_t x, int32_t y,
                                   double opacity, uint32_t alphaMode, uint32_t flags) {
    // Only the two descriptors are tested here, as their sizes are needed for the overlap. The
    // pixel pointers and channel count are checked in AlphaBlendRGBARows, once for each band when
    // banded.
    if (!destination || !source) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const RECT overlap =
        ClipOverlayRect(destination->width, destination->height, source->width, source->height, x, y);
    if (IsEmpty(overlap)) return TRUE;
    // Too few rows or unsuitable flags mean one direct call on this thread; the null band stands
    // for the whole overlap.
    if (!px::WouldUseBands(flags, static_cast<uint32_t>(overlap.bottom - overlap.top)))
        return AlphaBlendRGBARows(destination, source, x, y, opacity, alphaMode, flags, nullptr);
    OperationScope scope;
    error = px::RunJobsOnBands<alphaBlendRGBAThreadData>(overlap, false, &RunAlphaBlendRGBAJob,
                                                         [&](alphaBlendRGBAThreadData& job, const RECT& band) {
                                                             job.destination = destination;
                                                             job.source = source;
                                                             job.x = x;
                                                             job.y = y;
                                                             job.opacity = opacity;
                                                             job.alphaMode = alphaMode;
                                                             job.flags = flags;
                                                             // The job stores the address of the band, not a
                                                             // copy, so that rectangle must stay alive until the
                                                             // job has run. The two descriptors are likewise
                                                             // shared by the jobs.
                                                             job.band = &band;
                                                         });
    return error == 0;
}

void WINAPI RunAlphaBlendRGBAJob(CPXThreadData* data) {
    px::RunJobBody<alphaBlendRGBAThreadData>(data, [](alphaBlendRGBAThreadData& job) {
        // Each job has its own overlay object because AlphaBlendRGBARows resets and sets the error
        // member; a shared one would let threads overwrite each other's result. Its error is
        // handed back through RunJobBody.
        CPXImgOverlay overlay;
        overlay.AlphaBlendRGBARows(job.destination, job.source, job.x, job.y, job.opacity, job.alphaMode, job.flags,
                                   job.band);
        return overlay.error;
    });
}
