// Helpers of the text export tests: fonts, images and the text mask that a
// white-on-black draw reveals.
#pragma once

#include <px6.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace pxtest {

inline LOGFONTA TextFont(LONG height = -16, const char* face = "DejaVu Sans") {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

struct TextImage {
    uint32_t width, height, channels, stride;
    std::vector<uint8_t> bytes;
    TextImage(uint32_t w, uint32_t h, uint32_t c, uint8_t fill = 0)
        : width(w), height(h), channels(c), stride(w * c + 4), bytes(static_cast<size_t>(stride) * h, fill) {}
    uint8_t* Data() { return bytes.data(); }
    uint8_t* At(uint32_t x, uint32_t y) { return bytes.data() + static_cast<size_t>(y) * stride + x * channels; }
    void Randomise(uint32_t seed) {
        std::mt19937 rng(seed);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    }
    // The rows in the other order (a bottom-up image as top-down).
    std::vector<uint8_t> Flipped() const {
        std::vector<uint8_t> out(bytes.size());
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(out.data() + static_cast<size_t>(y) * stride,
                        bytes.data() + static_cast<size_t>(height - 1 - y) * stride, stride);
        return out;
    }
};

// Restores the thread's text transparency to 1 when it leaves.
struct ScopedTransparency {
    explicit ScopedTransparency(double t) { px6_SetTextTransparency(t); }
    ~ScopedTransparency() { px6_SetTextTransparency(1.0); }
};

}  // namespace pxtest
