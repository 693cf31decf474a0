/*
 * Finds the palette entry nearest to a colour by scanning squared channel distances, and tests two
 * colours for closeness by the same measure. Lookups answer 0 until SetPalette has stored a
 * palette. They share a small cache keyed by the packed 24-bit colour, which SetPalette empties
 * because cached indices refer to the palette then in force.
 */
#include "core/color_match.h"

#include <cstring>

#include "core/buffer/row_ops.h"

CPXImgColorMatch::CPXImgColorMatch() : squaresCentre_(squares_ + 255) {
    for (int32_t d = -255; d <= 255; ++d) squares_[d + 255] = d * d;
    // Room for every pair the cache can hold, so that lookups never grow it.
    cache_.reserve(256);
}

void CPXImgColorMatch::SetPalette(const RGBQUAD* palette, uint32_t count) {
    if (palette) {
        // The table holds 256 entries; a longer palette cannot be addressed
        // by an index anyway.
        const uint32_t n = count < 256 ? count : 256;
        std::memcpy(palette_, palette, sizeof(RGBQUAD) * n);
        hasPalette_ = 1;
        count_ = n;
    }
    cache_.clear();
    cache_.reserve(256);
}

uint32_t CPXImgColorMatch::FindClosestColor(uint32_t red, uint32_t green, uint32_t blue) {
    if (!hasPalette_) return 0;
    const int32_t r = static_cast<int32_t>(red & 0xFF);
    const int32_t g = static_cast<int32_t>(green & 0xFF);
    const int32_t b = static_cast<int32_t>(blue & 0xFF);
    const uint32_t key = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
    for (const CacheEntry& e : cache_)
        if (e.key == key) return e.index;

    // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry
    // examined is taken; the strict comparison then keeps the lower index on a tie.
    int32_t best = 0x30000;
    uint32_t bestIndex = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        const RGBQUAD& p = palette_[i];
        const int32_t d = squaresCentre_[p.rgbRed - r] + squaresCentre_[p.rgbGreen - g] + squaresCentre_[p.rgbBlue - b];
        if (d < best) {
            best = d;
            bestIndex = i;
            if (d == 0) break;
        }
    }
    if (cache_.size() >= kCacheLimit) cache_.clear();
    cache_.push_back({key, bestIndex});
    return bestIndex;
}

// The tolerance is a squared distance: differences of 3 and 4 in two bytes need 25. Byte 3 counts
// only in the equality test, so colours differing just there match at tolerance 1 but not at 0.
bool CompareColorsWithTolerance(uint32_t colour1, uint32_t colour2, uint32_t tolerance) {
    if (colour1 == colour2) return true;
    if (tolerance == 0) return false;
    const int32_t d0 = static_cast<int32_t>(colour1 & 0xFF) - static_cast<int32_t>(colour2 & 0xFF);
    const int32_t d1 = static_cast<int32_t>((colour1 >> 8) & 0xFF) - static_cast<int32_t>((colour2 >> 8) & 0xFF);
    const int32_t d2 = static_cast<int32_t>((colour1 >> 16) & 0xFF) - static_cast<int32_t>((colour2 >> 16) & 0xFF);
    return static_cast<uint32_t>(d0 * d0 + d1 * d1 + d2 * d2) <= tolerance;
}
