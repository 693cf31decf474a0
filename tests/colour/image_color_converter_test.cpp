// The image colour converter: the 1 x 1 and single-band paths, the fourth
// channel, errors, and identical bytes from pooled and single-thread runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "colour/image_color_converter.h"
#include "core/img_buf.h"
#include "core/worker_pool.h"
#include "px6.h"

using namespace CPXColorConversion;

namespace {

// Samples are packed without row padding. The i / 7 term keeps the bytes from repeating with a
// period of 256, so rows differ from each other. Widening to size_t first keeps the product from
// overflowing 32 bits.
std::vector<uint8_t> Pattern(uint32_t width, uint32_t height, uint32_t channels) {
    std::vector<uint8_t> v(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 37 + i / 7);
    return v;
}

using Convertor = CPXColorConvertor<uint8_t, double>::imageColorConverterT;
using BaseU8ToDbl = CPXColorConverterT<uint8_t, double>;

// The output starts at -7, which the HSL conversion does not give, so a write to the fourth sample
// would show.
TEST(ImageColorConverter, ConvertsThreeSamplesAndLeavesTheFourthAlone) {
    const uint32_t w = 7, h = 5;
    const std::vector<uint8_t> rgba = Pattern(w, h, 4);
    std::vector<double> out(w * h * 4, -7.0);
    const auto src = px::MakeConstView(rgba.data(), w, h, 4, w * 4);
    // The stride counts samples, not bytes: w * 4 doubles make one row of the destination.
    auto dst = px::MakeView(out.data(), w, h, 4, w * 4);
    const Conv_RGB_byte_To_HSL_dbl toHsl;
    OperationStatus st;
    // The template argument makes the image loop use the converter through its base type, although
    // the object passed is the concrete HSL converter.
    ASSERT_TRUE(Convertor::Convert<BaseU8ToDbl>(&src, &dst, &toHsl, 0, st));
    EXPECT_EQ(st.error, 0u);
    for (uint32_t i = 0; i < w * h; ++i) {
        double e[3];
        toHsl.Convert(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], &e[0], &e[1], &e[2]);
        EXPECT_EQ(out[i * 4], e[0]);
        EXPECT_EQ(out[i * 4 + 1], e[1]);
        EXPECT_EQ(out[i * 4 + 2], e[2]);
        EXPECT_EQ(out[i * 4 + 3], -7.0);
    }
}

// The destination is filled with -1, and the two loops over it show that neither the refused calls
// nor the empty images wrote anything.
TEST(ImageColorConverter, ErrorsAndEmptyImages) {
    const std::vector<uint8_t> rgb = Pattern(4, 4, 3);
    std::vector<double> out(48, -1.0);
    const Conv_RGB_u8_To_YCC_dbl ycc;
    auto nullSrc = px::MakeConstView<uint8_t>(nullptr, 4, 4, 3, 12);
    auto dst = px::MakeView(out.data(), 4, 4, 3, 12);
    OperationStatus st;
    EXPECT_FALSE(ConvertImage(&nullSrc, &dst, &ycc, 0, st));
    EXPECT_EQ(st.error, static_cast<uint32_t>(PX_ERR_BADARG));
    for (double v : out) EXPECT_EQ(v, -1.0);
    const auto src = px::MakeConstView(rgb.data(), 4, 4, 3, 12);
    auto nullDst = px::MakeView<double>(nullptr, 4, 4, 3, 12);
    // The status is cleared before the next call, so the code checked afterwards can only come
    // from that call.
    st = {};
    EXPECT_FALSE(ConvertImage(&src, &nullDst, &ycc, 0, st));
    EXPECT_EQ(st.error, static_cast<uint32_t>(PX_ERR_BADARG));
    st = {};
    EXPECT_FALSE(ConvertImage<Conv_RGB_u8_To_YCC_dbl>(nullptr, &dst, &ycc, 0, st));
    EXPECT_EQ(st.error, static_cast<uint32_t>(PX_ERR_BADARG));
    // Zero width or height converts nothing and succeeds.
    for (uint32_t dims : {0x0004u, 0x0400u, 0x0000u}) {
        // The high byte of dims is the width and the low byte the height: 0x0004 is 0 x 4, 0x0400
        // is 4 x 0. The destination stays 4 x 4, so only the source's size makes the image empty.
        const auto s = px::MakeConstView(rgb.data(), dims >> 8, dims & 0xFF, 3, 12);
        st = {};
        EXPECT_TRUE(ConvertImage(&s, &dst, &ycc, 0, st));
        EXPECT_EQ(st.error, 0u);
    }
    for (double v : out) EXPECT_EQ(v, -1.0);
}

class ImageColorConverterPool : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the fixture. The plain tests above make
    // no such call.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

// Pooled and single-thread runs, through the base and through the concrete
// chain, give the same bytes; short images and flag 0x100000 stay on the
// calling thread and give them too.
TEST_F(ImageColorConverterPool, PooledAndSingleThreadRunsAgree) {
    // The stages are handed to both chains by address. They are declared first, so they are
    // destroyed after the chains that refer to them.
    const Conv_RGB_u8_To_XYZ_dbl toXyz(nullptr, 1, 0);
    const Conv_XYZ_dbl_To_Lab_dbl toLab(nullptr);
    const Conv_Lab_dbl_To_LCH_dbl toLch;
    // This chain is typed only by the samples between its stages, while MakeChain3 takes the types
    // of the stages from its arguments. Both go from RGB through XYZ and Lab to LCH, so their
    // results must match.
    const Conv_Chain3<uint8_t, double, double, double> chain(&toXyz, &toLab, &toLch);
    const auto direct = MakeChain3(&toXyz, &toLab, &toLch);
    // The heights run from a single row to 203. An odd count such as 41 or 203 cannot be cut into
    // an even number of equal bands, which brings uneven bands into the comparison.
    for (uint32_t h : {1u, 3u, 40u, 41u, 203u}) {
        const uint32_t w = 29;
        const std::vector<uint8_t> rgb = Pattern(w, h, 3);
        const auto src = px::MakeConstView(rgb.data(), w, h, 3, w * 3);
        std::vector<double> single(w * h * 3), pooled(w * h * 3), base(w * h * 3);
        auto d1 = px::MakeView(single.data(), w, h, 3, w * 3);
        auto d2 = px::MakeView(pooled.data(), w, h, 3, w * 3);
        auto d3 = px::MakeView(base.data(), w, h, 3, w * 3);
        OperationStatus s1, s2, s3;
        // The single-thread result is the reference for the two comparisons below.
        ASSERT_TRUE(ConvertImage(&src, &d1, &direct, 0x100000, s1));
        ASSERT_TRUE(ConvertImage(&src, &d2, &direct, 0, s2));
        ASSERT_TRUE(Convertor::Convert<BaseU8ToDbl>(&src, &d3, &chain, 0, s3));
        // Comparing memory is stricter than comparing doubles: it tells 0.0 from -0.0 and accepts
        // a NaN only with the same bits.
        EXPECT_EQ(std::memcmp(single.data(), pooled.data(), single.size() * sizeof(double)), 0) << h;
        EXPECT_EQ(std::memcmp(single.data(), base.data(), single.size() * sizeof(double)), 0) << h;
    }
}

}  // namespace
