// The orientation step of the whole-image reader on tiny images of 1, 3
// and 4 bytes per pixel: every EXIF orientation gives the upright image and
// the exchanged size for the transposing ones; unknown values do nothing.
#include "codecs/jpeg/jpeg_whole_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stored pixel (x, y) of the upright pixel (x, y) for an orientation, the
// stored image being w x h.
void StoredOf(int orientation, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t* sx, uint32_t* sy) {
    switch (orientation) {
        case 2: *sx = w - 1 - x, *sy = y; break;
        case 3: *sx = w - 1 - x, *sy = h - 1 - y; break;
        case 4: *sx = x, *sy = h - 1 - y; break;
        case 5: *sx = y, *sy = x; break;
        case 6: *sx = y, *sy = h - 1 - x; break;
        case 7: *sx = w - 1 - y, *sy = h - 1 - x; break;
        case 8: *sx = w - 1 - y, *sy = x; break;
        default: *sx = x, *sy = y; break;
    }
}

TEST(JpegWholeReaderOrientation, EveryOrientationAndPixelSize) {
    const uint32_t w = 5, h = 3;
    for (uint32_t bpp : {1u, 3u, 4u}) {
        Bytes stored(w * h * bpp);
        for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 7 + 1);
        for (int orientation : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000}) {
            SCOPED_TRACE(::testing::Message() << bpp << " bytes, orientation " << orientation);
            Bytes buf = stored;
            uint32_t ow = w, oh = h;
            OperationStatus st;
            ASSERT_TRUE(px::ApplyExifOrientation(buf.data(), &ow, &oh, bpp, static_cast<uint32_t>(orientation), st));
            EXPECT_EQ(st.error, 0u);
            const bool swapped = orientation >= 5 && orientation <= 8;
            EXPECT_EQ(ow, swapped ? h : w);
            EXPECT_EQ(oh, swapped ? w : h);
            for (uint32_t y = 0; y < oh; ++y)
                for (uint32_t x = 0; x < ow; ++x) {
                    uint32_t sx = 0, sy = 0;
                    StoredOf(orientation, w, h, x, y, &sx, &sy);
                    for (uint32_t c = 0; c < bpp; ++c)
                        ASSERT_EQ(buf[(y * ow + x) * bpp + c], stored[(sy * w + sx) * bpp + c]) << x << "," << y;
                }
        }
    }
}

}  // namespace
