// The chain of SIMD overlay levels. No SIMD blend object exists yet, so the
// chain is empty and every 8-bit and float overlay takes the generic
// driver. A blend object joins by adding its level to kLevels (best level
// first) with the entries that run it.
#include "compose/overlay_simd_choice.h"

namespace px {

namespace {

// Placeholder entry, never listed: keeps the table's type complete while it
// has no levels.
constexpr SimdOverlayLevel kNoLevel{SimdKind::kSse2, nullptr, nullptr};
constexpr const SimdOverlayLevel* kLevels = &kNoLevel;
constexpr size_t kLevelCount = 0;

template <typename Entry, typename... Args>
bool WalkLevels(Entry SimdOverlayLevel::*entry, Args&&... args) {
    size_t count = 0;
    const SimdOverlayLevel* levels = SimdOverlayLevels(&count);
    for (size_t i = 0; i < count; ++i) {
        const SimdOverlayLevel& level = levels[i];
        if (level.*entry && SimdAvailable(level.kind) && (level.*entry)(args...)) return true;
    }
    return false;
}

}  // namespace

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
