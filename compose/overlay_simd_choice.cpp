// The chain of SIMD overlay levels: the AVX blend object, then the SSE one.
// A level takes an overlay when its UseXxxBlend test accepts the mode,
// opacity and sample kind; it makes its blend object for the call, runs the
// SIMD driver and deletes the object. An object that cannot be allocated
// passes the overlay on.
#include "compose/overlay_simd_choice.h"

#include <memory>
#include <new>

#include "compose/overlay_engine.h"
#include "compose/overlay_simd_path.h"

namespace px {

namespace {

// The acceptance test is a template argument, so every instantiation has the same plain signature
// and fits one function-pointer column of kLevels.
template <typename Object, bool (*Use)(uint32_t, double, double, uint32_t)>
bool Level8(CPXImgOverlay& overlay, CPXImgBufExtern<unsigned char>& bottom,
            const CPXImgBufExternConst<unsigned char>& top, int32_t x, int32_t y, double opacity, double parameter,
            uint32_t mode, uint32_t flags, BOOL* result) {
    // Each false return comes before the driver starts, so neither *result nor the bottom image
    // has been touched and the next level can start afresh.
    if (!Use(mode, opacity, parameter, kSimdSampleKind8Bit)) return false;
    std::unique_ptr<CPXSIMDLogicalBufBlend> object(new (std::nothrow) Object());
    if (!object) return false;
    *result = overlay.OverlaySimd8Bit(&bottom, &top, x, y, object.get(), opacity, mode, flags);
    // True even when the driver returned FALSE: the bottom may already be partly written, so no
    // other level may try.
    return true;
}

template <typename Object, bool (*Use)(uint32_t, double, double, uint32_t)>
bool LevelFloat(CPXImgOverlay& overlay, CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top,
                int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags, BOOL* result) {
    // Same steps as Level8, but here the parameter also goes to the driver; Level8 uses it only in
    // the acceptance test.
    if (!Use(mode, opacity, parameter, kSimdSampleKindFloat)) return false;
    std::unique_ptr<CPXSIMDLogicalBufBlend> object(new (std::nothrow) Object());
    if (!object) return false;
    *result = overlay.OverlaySimdFloat(&bottom, &top, x, y, object.get(), opacity, parameter, mode, flags);
    return true;
}

// Row order is preference order, because WalkLevels stops at the first level that accepts. A new
// level belongs above those it should be tried before.
constexpr SimdOverlayLevel kLevels[] = {
    {SimdKind::kAvx, &Level8<CPXSIMDLogicalBufBlendAVX, &UseAvxBlend>,
     &LevelFloat<CPXSIMDLogicalBufBlendAVX, &UseAvxBlend>},
    {SimdKind::kSse2, &Level8<CPXSIMDLogicalBufBlendSSE, &UseSseBlend>,
     &LevelFloat<CPXSIMDLogicalBufBlendSSE, &UseSseBlend>},
};
constexpr size_t kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);

// The member pointer selects the table column, so one loop serves both sample types. The arguments
// are passed on as lvalues instead of being forwarded, since a level that declines leaves them to
// be used again by the next.
template <typename Entry, typename... Args>
bool WalkLevels(Entry SimdOverlayLevel::*entry, Args&&... args) {
    size_t count = 0;
    const SimdOverlayLevel* levels = SimdOverlayLevels(&count);
    for (size_t i = 0; i < count; ++i) {
        const SimdOverlayLevel& level = levels[i];
        // The order of the tests matters: an empty column is skipped before it could be called,
        // and the availability check comes before any of the level's own code runs.
        if (level.*entry && SimdAvailable(level.kind) && (level.*entry)(args...)) return true;
    }
    // No level took the overlay, so *result is unwritten and the caller must do the work another
    // way.
    return false;
}

}  // namespace

// The returned pointer refers to a static table, so it stays valid for the whole run and must not
// be freed.
const SimdOverlayLevel* SimdOverlayLevels(size_t* count) {
    *count = kLevelCount;
    return kLevels;
}

bool TrySimdOverlay(CPXImgOverlay& overlay, CPXImgBufExtern<unsigned char>& bottom,
                    const CPXImgBufExternConst<unsigned char>& top, int32_t x, int32_t y, double opacity,
                    double parameter, uint32_t mode, uint32_t flags, BOOL* result) {
    return WalkLevels(&SimdOverlayLevel::overlay8, overlay, bottom, top, x, y, opacity, parameter, mode, flags, result);
}

bool TrySimdOverlay(CPXImgOverlay& overlay, CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top,
                    int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags,
                    BOOL* result) {
    return WalkLevels(&SimdOverlayLevel::overlayFloat, overlay, bottom, top, x, y, opacity, parameter, mode, flags,
                      result);
}

}  // namespace px
