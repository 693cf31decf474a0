// The nearest-palette-colour matcher: for a colour, the palette entry with
// the smallest squared distance (the first one among equally near entries),
// with a small cache of recent answers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// True when two 32-bit colours are equal, or (tolerance > 0) when the squared
// distance of bytes 0 to 2 is at most the tolerance.
bool CompareColorsWithTolerance(uint32_t colour1, uint32_t colour2, uint32_t tolerance);

class CPXImgColorMatch {
public:
    CPXImgColorMatch();
    CPXImgColorMatch(const CPXImgColorMatch&) = delete;
    CPXImgColorMatch& operator=(const CPXImgColorMatch&) = delete;
    virtual ~CPXImgColorMatch() = default;

    // Copies `count` entries (at most the first 256) when palette is not
    // NULL; in every case empties the cache.
    void SetPalette(const RGBQUAD* palette, uint32_t count);

    // The nearest palette index to (red, green, blue), using the low byte of
    // each; 0 without a palette.
    uint32_t FindClosestColor(uint32_t red, uint32_t green, uint32_t blue);

    uint32_t Count() const { return count_; }
    size_t CacheSize() const { return cache_.size(); }

    static constexpr size_t kCacheLimit = 255;

private:
    struct CacheEntry {
        uint32_t key;
        uint32_t index;
    };

    const int32_t* squaresCentre_;  // squaresCentre_[d] = d * d for d = -255..255
    uint32_t hasPalette_ = 0;
    RGBQUAD palette_[256] = {};
    uint32_t count_ = 0;
    int32_t squares_[511];
    std::vector<CacheEntry> cache_;
};
