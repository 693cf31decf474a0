// px6_ReflectImage through the public header: the same steps run through
// the public exports, the caller's chain left alone, and failures that
// leave no half-made reflection in the destination.
#include <gtest/gtest.h>
#include <px6.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Compares px6_ReflectImage with a second rendering assembled from other px6 exports, and checks
// what the call must leave untouched. The first test runs the call and Reference on separate fresh
// threads, so that a random ripple starts from the same state in both, and compares the whole
// buffers. The second puts rippled reflections between two runs of a transform chain of its own,
// and the third inspects the reflection rows after refused calls. Source feeds them all the same
// pattern. The transform chain is state kept between calls, so code that builds one clears it
// before and after.
constexpr uint32_t kW = 37, kH = 29;

// Padding holds 0xEE, so a copy that takes it along can be told from one that does not. The stride
// must be at least the 111 bytes of a row, or the last row would run past the end.
std::vector<uint8_t> Source(uint32_t stride) {
    std::vector<uint8_t> v(static_cast<size_t>(stride) * kH, 0xEE);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW * 3; ++x) v[y * stride + x] = static_cast<uint8_t>((x * 11 + y * 23 + (x * y) % 17) & 0xFF);
    return v;
}

// The effect's steps by the public exports: the copy, the optional ripple
// (Perlin displacement, bicubic clamped pass), the Lanczos3 resize, the
// flip, the ramp and the colour blend.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& src, uint32_t srcStride, uint32_t dstStride,
                               uint32_t imageRows, uint32_t rows, double fadeStart, double fadeEnd, DWORD colour,
                               double ripple, DWORD rippleScale) {
    // 0x55 must match the fill of the buffer given to px6_ReflectImage, because bytes that neither
    // side writes are compared too.
    std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * (imageRows + rows), 0x55);
    // The copy takes whole rows of the shorter stride, padding included.
    const uint32_t copied = std::min(srcStride, dstStride);
    // With strides of 116 and 113 each row copies 113 bytes: 111 of pixels and 2 of source
    // padding.
    for (uint32_t y = 0; y < imageRows; ++y)
        std::copy(src.begin() + y * srcStride, src.begin() + y * srcStride + copied, dst.begin() + y * dstStride);
    const uint32_t rb = kW * 3;
    std::vector<uint8_t> from(src);
    uint32_t fromStride = srcStride;
    if (ripple > 0) {
        // Anything left in the chain would be applied along with the displacement.
        px6_ClearAllTransforms();
        // The strength stops at 20: a ripple of 0.6 gives 12, and 3.0 gives 20 just as 1 does.
        EXPECT_TRUE(px6_AddPerlinDisplacementTransform(kW, kH, 20.0 * (ripple > 1 ? 1 : ripple), rippleScale,
                                                       rippleScale));
        std::vector<uint8_t> t(static_cast<size_t>(rb) * kH);
        // The colour's lowest byte comes first: 0x00306090 fills with 0x90, 0x60, 0x30.
        const uint8_t fill[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                 static_cast<uint8_t>(colour >> 16)};
        EXPECT_TRUE(px6_TransformProcess(src.data(), kW, kH, 3, srcStride, t.data(), rb, 10, fill, 0));
        px6_ClearAllTransforms();
        from = t;
        // The rippled copy has no padding, so the stride drops from the source's to rb.
        fromStride = rb;
    }
    std::vector<uint8_t> r(static_cast<size_t>(rb) * rows);
    // Only the first imageRows rows are resized, although the ripple ran over all kH of them.
    EXPECT_TRUE(px6_ResizeImage(from.data(), kW, imageRows, fromStride, r.data(), kW, rows, rb, 3, 8, 0));
    std::vector<uint8_t> mask(static_cast<size_t>(kW) * rows);
    const double a = -(fadeStart * rows), b = fadeEnd * rows;
    for (uint32_t y = 0; y < rows; ++y) {
        // With 10 rows and fades 0 and 1, a is 0 and b is 10, so row 5 gets 0.5 and a mask of 127
        // after truncation. Testing y >= b first also avoids dividing by zero when both fades are
        // 0.
        const double v = y < a ? 0 : y >= b ? 1 : (y - a) / (b - a);
        // Flipped: reflection row y is resized row rows - 1 - y.
        std::fill(mask.begin() + y * kW, mask.begin() + (y + 1) * kW, static_cast<uint8_t>(255 * v));
    }
    std::vector<uint8_t> flipped(r.size());
    for (uint32_t y = 0; y < rows; ++y)
        std::copy(r.begin() + (rows - 1 - y) * rb, r.begin() + (rows - y) * rb, flipped.begin() + y * rb);
    // The mask is indexed by reflection row, so it is applied after the flip; blending earlier
    // would turn the ramp upside down.
    EXPECT_TRUE(px6_AlphaBlendColor(flipped.data(), kW, rows, 3, rb, mask.data(), kW, rows, kW, colour, 0, 0, 0));
    // Only rb bytes are written per row, so the padding of the reflection rows keeps 0x55.
    for (uint32_t y = 0; y < rows; ++y)
        std::copy(flipped.begin() + y * rb, flipped.begin() + (y + 1) * rb, dst.begin() + (imageRows + y) * dstStride);
    return dst;
}

// Runs f on a fresh thread, whose generator starts from its first seed.
template <typename F>
void OnFreshThread(F f) {
    std::thread t(f);
    // Joining here keeps the locals that the callers' lambdas capture by reference alive, and
    // makes their results ready on return.
    t.join();
}

}  // namespace

TEST(ReflectImageExport, EqualsTheStepsThroughTheExports) {
    // The strides differ, and the destination's is the shorter, so mixing them up or copying a
    // full source stride shows up in the comparison.
    const uint32_t srcStride = kW * 3 + 5, dstStride = kW * 3 + 2;
    const auto src = Source(srcStride);
    struct Case {
        uint32_t imageRows, rows;
        double fadeStart, fadeEnd, ripple;
        DWORD rippleScale, flags;
    } cases[] = {
        {kH, 10, 0, 1, 0, 0, 0},
        {20, 13, 0.5, 1, 0, 0, 0},
        {15, 30, 0, 0.5, 0, 0, 0},
        {kH, 12, 0.2, 0.8, 0.6, 8, PX6_REFLECT_RIPPLE},
        {18, 9, 0, 1, 3.0, 5, PX6_REFLECT_RIPPLE},       // ripple used up to 1
        {18, 9, 0, 1, 0.7, 5, 0},                         // flag off: no ripple
    };
    const DWORD colour = 0x00306090;
    for (const Case& c : cases) {
        std::vector<uint8_t> got(static_cast<size_t>(dstStride) * (c.imageRows + c.rows), 0x55), want;
        OnFreshThread([&] {
            EXPECT_TRUE(px6_ReflectImage(src.data(), kW, kH, 3, srcStride, got.data(), dstStride, c.imageRows, c.rows,
                                         c.fadeStart, c.fadeEnd, colour, 0, c.ripple, c.rippleScale, c.flags));
            EXPECT_EQ(px6_GetLastError(), 0u);
        });
        OnFreshThread([&] {
            // Reference has no flags argument, so a ripple of 0 stands for the flag being off; the
            // last case thus expects its 0.7 to be ignored.
            want = Reference(src, srcStride, dstStride, c.imageRows, c.rows, c.fadeStart, c.fadeEnd, colour,
                             (c.flags & PX6_REFLECT_RIPPLE) ? c.ripple : 0, c.rippleScale);
        });
        ASSERT_EQ(got.size(), want.size());
        // Finds the first differing byte so that a failure can name its row and byte; reaching the
        // size means the buffers are equal.
        size_t diff = 0;
        while (diff < got.size() && got[diff] == want[diff]) ++diff;
        EXPECT_EQ(diff, got.size()) << c.imageRows << " " << c.rows << " ripple " << c.ripple << ": first difference at row "
                                    << diff / dstStride << " byte " << diff % dstStride;
    }
}

TEST(ReflectImageExport, RippleLeavesTheCallersChain) {
    const uint32_t stride = kW * 3;
    const auto src = Source(stride);
    px6_ClearAllTransforms();
    ASSERT_TRUE(px6_AddOffsetTransform(kW, kH, 2, 1, 0));
    ASSERT_TRUE(px6_AddWaveTransform(kW, kH, 5, 1, 0));
    const uint8_t fill[3] = {1, 2, 3};
    std::vector<uint8_t> before(src.size()), after(src.size());
    // Records the chain's output and bounds before any reflection, as the reference for both
    // passes of the loop.
    ASSERT_TRUE(px6_TransformProcess(src.data(), kW, kH, 3, stride, before.data(), stride, 1, fill, 0));
    double box[4];
    ASSERT_TRUE(px6_GetTransformDimensions(kW, kH, &box[0], &box[1], &box[2], &box[3]));
    std::vector<uint8_t> dst(static_cast<size_t>(stride) * (kH + 8));
    // A ripple scale of 0 must also succeed and keep the chain.
    for (DWORD scale : {6u, 0u}) {
        EXPECT_TRUE(px6_ReflectImage(src.data(), kW, kH, 3, stride, dst.data(), stride, kH, 8, 0, 1, 0, 1, 0.5,
                                     scale, PX6_REFLECT_RIPPLE));
        EXPECT_EQ(px6_GetLastError(), 0u) << scale;
        double minX, minY, maxX, maxY;
        ASSERT_TRUE(px6_GetTransformDimensions(kW, kH, &minX, &minY, &maxX, &maxY));
        // Exact comparison of doubles is right here, since an unchanged chain repeats the same
        // calculation.
        EXPECT_EQ(minX, box[0]);
        EXPECT_EQ(minY, box[1]);
        EXPECT_EQ(maxX, box[2]);
        EXPECT_EQ(maxY, box[3]);
        ASSERT_TRUE(px6_TransformProcess(src.data(), kW, kH, 3, stride, after.data(), stride, 1, fill, 0));
        EXPECT_EQ(after, before) << scale;
    }
    // Leaves no transforms behind for tests that run later.
    px6_ClearAllTransforms();
}

TEST(ReflectImageExport, FailuresLeaveTheReflectionRowsAlone) {
    const uint32_t stride = kW * 3;
    const auto src = Source(stride);
    struct Case {
        const char* what;
        const uint8_t* src;
        DWORD channels, srcStride, imageRows, rows, flags;
        DWORD code;
    } cases[] = {
        {"NULL source", nullptr, 3, stride, 10, 8, 0, PX_ERR_BADARG},
        {"4 channels", src.data(), 4, stride, 10, 8, 0, PX_ERR_BADARG},
        {"image rows above height", src.data(), 3, stride, kH + 1, 8, 0, PX_ERR_BADARG},
        {"stride below the row", src.data(), 3, stride - 1, 10, 8, 0, PX_ERR_BADARG},
        {"2 reflection rows", src.data(), 3, stride, 10, 2, 0, 68},
        {"2 reflection rows, ripple", src.data(), 3, stride, 10, 2, PX6_REFLECT_RIPPLE, 68},
    };
    for (const Case& c : cases) {
        // Sized for kH + 1 image rows, so even the case that asks for one row too many has room in
        // the buffer.
        std::vector<uint8_t> dst(static_cast<size_t>(stride) * (kH + 1 + c.rows), 0x5A);
        EXPECT_FALSE(px6_ReflectImage(c.src, kW, kH, c.channels, c.srcStride, dst.data(), stride, c.imageRows,
                                      c.rows, 0, 1, 0x123456, 0, 0.5, 4, c.flags))
            << c.what;
        EXPECT_EQ(px6_GetLastError(), c.code) << c.what;
        // Starts at the first reflection row, byte 1110 for 10 image rows; the image rows above it
        // are not checked.
        for (size_t i = static_cast<size_t>(stride) * c.imageRows; i < dst.size(); ++i)
            ASSERT_EQ(dst[i], 0x5A) << c.what << " byte " << i;
    }
    // Kept out of the table because the loop always passes a real destination and inspects it
    // afterwards.
    EXPECT_FALSE(px6_ReflectImage(src.data(), kW, kH, 3, stride, nullptr, stride, 10, 8, 0, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}
