// Deinterlacing through its exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/resize_test_support.h"
#include "px6.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The generator is seeded by the caller, so a failing case repeats with the same bytes on the next
// run.
Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Independent statement of methods 0, 1 and 3 on packed rows of n bytes.
Bytes Expected(const Bytes& in, uint32_t n, uint32_t h, uint32_t flags) {
    // Starting from a copy of the input means that lines a method leaves alone are expected back
    // unchanged.
    Bytes out = in;
    const auto at = [&](Bytes& v, uint32_t y, uint32_t i) -> uint8_t& { return v[static_cast<size_t>(y) * n + i]; };
    // Reads go to this second copy, so a line already written to the result can't feed a later
    // average.
    Bytes src = in;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t p = 0; p < h / 2; ++p) {
            const uint32_t e = 2 * p, o = e + 1;
            switch (flags & 3) {
                case 0:
                    // Bit 4 picks the field that survives: set, the even line overwrites the odd
                    // one; clear, the odd line overwrites the even one.
                    if (flags & 4) at(out, o, i) = at(src, e, i); else at(out, e, i) = at(src, o, i);
                    break;
                case 1:
                    // The first and last pairs stay as they were, which also keeps lines e - 1 and
                    // e + 2 inside the image. With h = 8 just pairs 1 and 2 change; with h = 2
                    // nothing does.
                    if (p == 0 || p + 1 == h / 2) break;
                    // The replaced line becomes the truncated mean of its direct neighbours above
                    // and below, so 10 and 13 give 11.
                    if (flags & 4) at(out, o, i) = static_cast<uint8_t>((at(src, e, i) + at(src, e + 2, i)) / 2);
                    else at(out, e, i) = static_cast<uint8_t>((at(src, e - 1, i) + at(src, o, i)) / 2);
                    break;
                default:
                    // Both lines of the pair get the same truncated mean, so bit 4 makes no
                    // difference here.
                    at(out, e, i) = at(out, o, i) = static_cast<uint8_t>((at(src, e, i) + at(src, o, i)) / 2);
            }
        }
    return out;
}

TEST(Deinterlace, LineMethodsMatchTheirRules) {
    struct Size {
        uint32_t w, h, bpp;
    };
    for (const Size s : {Size{1, 2, 1}, Size{5, 8, 3}, Size{7, 6, 4}, Size{3, 4, 2}, Size{4, 12, 3}})
        for (uint32_t flags : {0u, 4u, 1u, 5u, 3u, 7u, 0x0Cu}) {
            // Three spare bytes per row, filled with 0x5A, show whether a method writes past the
            // pixels of a row.
            const uint32_t n = s.w * s.bpp, stride = n + 3;
            const Bytes packed = Random(static_cast<size_t>(n) * s.h, s.w * 31 + flags);
            Bytes image(static_cast<size_t>(stride) * s.h, 0x5A);
            for (uint32_t y = 0; y < s.h; ++y) std::copy_n(&packed[y * n], n, &image[y * stride]);
            ASSERT_TRUE(px6_Deinterlace(image.data(), s.w, s.h, s.bpp, stride, flags));
            const Bytes want = Expected(packed, n, s.h, flags);
            for (uint32_t y = 0; y < s.h; ++y) {
                for (uint32_t i = 0; i < n; ++i)
                    ASSERT_EQ(image[y * stride + i], want[y * n + i]) << s.w << "x" << s.h << " flags " << flags;
                for (uint32_t i = n; i < stride; ++i) ASSERT_EQ(image[y * stride + i], 0x5A);
            }
        }
}

TEST(Deinterlace, CollapseTakesOneField) {
    const Bytes image = Random(4 * 10, 2);  // 4 rows of stride 10, rows of 3 x 3 bytes
    for (uint32_t flags : {0u, 4u}) {
        // The collapsed image is packed: two rows of nine bytes, without the source's padding
        // byte.
        Bytes out(18, 0);
        ASSERT_TRUE(px6_DeinterlaceCollapse(image.data(), 3, 4, 3, 10, out.data(), flags));
        const uint32_t first = flags ? 1 : 0;
        for (uint32_t i = 0; i < 2; ++i)
            for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(out[i * 9 + k], image[(2 * i + first) * 10 + k]);
    }
}

TEST(Deinterlace, FieldResizeBlendsTheTwoFields) {
    // Method 2: each sample lies between the two fields resized to full
    // height by the chosen resizer; a flat image stays flat.
    const uint32_t w = 9, h = 10, bpp = 3, n = w * bpp;
    const Bytes image = Random(static_cast<size_t>(n) * h, 9);
    for (uint32_t choice : {0u, 4u, 8u, 0x0Cu}) {
        const uint32_t method[] = {16, 17, 12, 8};
        Bytes even, odd;
        // Rows are dealt out by parity, giving two packed images of h / 2 = 5 rows that are
        // resized separately below.
        for (uint32_t y = 0; y < h; ++y) (y % 2 ? odd : even).insert((y % 2 ? odd : even).end(), &image[y * n], &image[y * n] + n);
        Bytes fullEven, fullOdd;
        ASSERT_EQ(pxtest::Resize(even, w, h / 2, fullEven, w, h, bpp, method[choice / 4]), 0u);
        ASSERT_EQ(pxtest::Resize(odd, w, h / 2, fullOdd, w, h, bpp, method[choice / 4]), 0u);
        Bytes out = image;
        ASSERT_TRUE(px6_Deinterlace(out.data(), w, h, bpp, n, 2 | choice));
        for (size_t k = 0; k < out.size(); ++k) {
            const int lo = std::min(fullEven[k], fullOdd[k]), hi = std::max(fullEven[k], fullOdd[k]);
            ASSERT_GE(out[k] + 1, lo) << choice;
            ASSERT_LE(out[k], hi + 1) << choice;
            // The tolerance of 1 leaves the rounding open: fields of 10 and 13 have the mean 11.5,
            // and both 11 and 12 pass.
            ASSERT_NEAR(out[k], (fullEven[k] + fullOdd[k]) / 2.0, 1.0) << choice;
        }
    }
}

TEST(Deinterlace, FailuresLeaveTheImageUnchanged) {
    Bytes image = Random(2 * 4 * 3, 4);
    const Bytes before = image;
    struct Case {
        const char* what;
        DWORD w, h, stride, flags, error;
    };
    // The cases share one image, so it is compared with its copy after each call. The last case
    // has valid sizes and must report the kernel error, not the bad argument one.
    const Case cases[] = {
        {"odd height, method 0", 4, 1, 12, 0, PX_ERR_BADARG},
        {"odd height, method 3", 4, 1, 12, 3, PX_ERR_BADARG},
        {"stride below a row", 4, 2, 11, 0, PX_ERR_BADARG},
        {"Lanczos3 on two columns", 2, 2, 12, 0x0E, PX_ERR_KERNELSIZE},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(px6_Deinterlace(image.data(), c.w, c.h, 3, c.stride, c.flags)) << c.what;
        EXPECT_EQ(px6_GetLastError(), c.error) << c.what;
        EXPECT_EQ(image, before) << c.what;
    }
    Bytes dest(12, 0xAB);
    EXPECT_FALSE(px6_DeinterlaceCollapse(image.data(), 4, 3, 3, 12, dest.data(), 0));
    EXPECT_FALSE(px6_DeinterlaceCollapse(image.data(), 4, 2, 3, 12, nullptr, 0));
    // This checks the code left by the NULL destination call just above; for the odd height of 3
    // before it, the test looks at the result alone.
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_FALSE(px6_Deinterlace(nullptr, 4, 2, 3, 12, 0));
    EXPECT_EQ(dest, Bytes(12, 0xAB));
}

}  // namespace
