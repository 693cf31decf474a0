// Bilinear rotation and four-point warp keep a flat image flat: with the
// destination (the background they blend into) of the same value, every
// pixel stays that value, whatever the angle or quad. Their four-weight
// blends round a few units of the last place low without the lift of the
// bilinear store.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstdint>
#include <vector>

namespace {

size_t Differing(const std::vector<BYTE>& v, BYTE value) {
    size_t n = 0;
    for (BYTE b : v) n += b != value;
    return n;
}

const BYTE kValues[] = {1, 49, 50, 100, 199, 254, 255};

TEST(FlatResample, BilinearRotationKeepsFlatImagesFlat) {
    const DWORD w = 41, h = 29;
    for (BYTE v : kValues)
        for (DWORD bpp : {1u, 3u, 4u})
            for (double angle : {0.3, 1.0, 2.2, 4.0}) {
                const std::vector<BYTE> src(size_t{w} * h * bpp, v);
                DWORD ow = 0, oh = 0;
                ASSERT_TRUE(px6_GetRotatedPixelSize(angle, w, h, &ow, &oh));
                std::vector<BYTE> dst(size_t{ow} * oh * bpp, v);
                const DWORD flags = PX6_ROTATE_BILINEAR | (bpp == 1 ? PX6_ROTATE_GRAY : 0u);
                ASSERT_TRUE(px6_RotateImage(src.data(), w, h, bpp, w * bpp, dst.data(), ow * bpp, nullptr, 0, angle,
                                            flags));
                EXPECT_EQ(Differing(dst, v), 0u) << +v << " bpp " << bpp << " angle " << angle;
            }
}

TEST(FlatResample, BilinearWarpKeepsFlatImagesFlat) {
    const DWORD w = 60, h = 50;
    const INT rect[8] = {0, 0, 0, 49, 59, 0, 59, 49};
    const INT quads[][8] = {{5, 3, 0, 45, 55, 8, 50, 40}, {0, 0, 10, 49, 59, 5, 40, 30}};
    for (BYTE v : kValues)
        for (DWORD bpp : {24u, 32u})
            for (const auto& quad : quads)
                for (int direction = 0; direction < 2; ++direction) {
                    const DWORD b = bpp / 8;
                    const std::vector<BYTE> src(size_t{w} * h * b, v);
                    std::vector<BYTE> dst(src.size(), v);
                    ASSERT_TRUE(px6_PolygonWarpImage(src.data(), w, h, w * b, dst.data(), w, h, w * b,
                                                     direction ? quad : rect, direction ? rect : quad, bpp, nullptr, 0,
                                                     1, 0));
                    EXPECT_EQ(Differing(dst, v), 0u) << +v << " bpp " << bpp << " direction " << direction;
                }
}

}  // namespace
