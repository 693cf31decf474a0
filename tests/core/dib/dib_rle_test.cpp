#include "core/dib/dib_rle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/dib/dib_test_util.h"

namespace {

using dibtest::MakeDib;
using dibtest::Quad;
using Bytes = std::vector<uint8_t>;

// Decodes data of a width x height RLE DIB to 8-bit indices. The data sits
// in a heap block of exactly its size, so that the sanitizer build sees any
// read past it.
Bytes Decode(uint32_t compression, int32_t width, int32_t height, const Bytes& data, uint32_t sizeImage,
             size_t bitsBytes, uint32_t* error = nullptr) {
    const uint16_t bits = compression == BI_RLE4 ? 4 : 8;
    auto d = MakeDib(width, height, bits, compression, {}, {}, {}, 0, sizeImage);
    std::unique_ptr<uint8_t[]> block(new uint8_t[data.size() ? data.size() : 1]);
    if (!data.empty()) std::memcpy(block.get(), data.data(), data.size());
    const size_t h = static_cast<size_t>(height < 0 ? -height : height);
    Bytes out(static_cast<size_t>(width) * h, 0xEE);
    OperationStatus st;
    DecodeDibRle(st, block.get(), 8, d.Header(), nullptr, out.data(), bitsBytes);
    if (error) *error = st.error;
    EXPECT_TRUE(error || st.error == 0) << st.error;
    return out;
}

Bytes Decode8(int32_t width, int32_t height, const Bytes& data) {
    return Decode(BI_RLE8, width, height, data, static_cast<uint32_t>(data.size()), data.size());
}

TEST(DecodeDibRle, RunOfThreeThenEndOfBitmap) {
    // Height 2: the first line of the data is the bottom output row.
    EXPECT_EQ(Decode8(4, 2, {3, 5, 0, 1}), (Bytes{0, 0, 0, 0, 5, 5, 5, 0}));
}

TEST(DecodeDibRle, Rle8Codes) {
    struct Case {
        const char* what;
        int32_t width, height;
        Bytes data;
        Bytes out;  // top-down
    } cases[] = {
        {"end of line", 3, 2, {1, 7, 0, 0, 2, 8, 0, 1}, {8, 8, 0, 7, 0, 0}},
        {"delta", 3, 3, {0, 2, 1, 1, 1, 9, 0, 1}, {0, 0, 0, 0, 9, 0, 0, 0, 0}},
        {"absolute odd length, padded", 4, 2, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {0, 0, 0, 0, 1, 2, 3, 4}},
        {"absolute even length", 4, 1, {0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3, 4}},
        // Without the pad byte the next pair starts at the odd offset and is
        // read as a count and value.
        {"absolute odd length, unpadded", 4, 1, {0, 3, 1, 2, 3, 1, 4, 0, 1}, {1, 2, 3, 4}},
        {"run clipped at the row end", 3, 2, {255, 6, 0, 0, 1, 1, 0, 1}, {1, 0, 0, 6, 6, 6}},
        {"absolute clipped at the row end", 2, 1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {1, 2}},
        {"run after the row end writes nothing", 2, 1, {2, 1, 2, 9, 0, 1}, {1, 1}},
        {"delta past the last line ends", 2, 2, {0, 2, 0, 200, 1, 9, 0, 1}, {0, 0, 0, 0}},
        {"line ends past the last line end", 1, 2, {0, 0, 0, 0, 0, 0, 1, 9, 0, 1}, {0, 0}},
        {"huge delta to the right", 2, 1, {0, 2, 255, 0, 0, 2, 255, 0, 2, 9, 0, 1}, {0, 0}},
        {"no end code", 2, 2, {1, 3, 0, 0, 2, 4}, {4, 4, 3, 0}},
        {"empty data", 2, 1, {}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode8(c.width, c.height, c.data), c.out) << c.what;
}

TEST(DecodeDibRle, Rle4Codes) {
    struct Case {
        const char* what;
        int32_t width, height;
        Bytes data;
        Bytes out;
    } cases[] = {
        {"encoded run alternates nibbles", 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
        {"absolute of 3 nibbles (2 bytes, no pad)", 4, 1, {0, 3, 0x34, 0x50, 1, 0x77, 0, 1}, {3, 4, 5, 7}},
        {"absolute of 5 nibbles (3 bytes, padded)", 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 1}, {1, 2, 3, 4, 5, 15}},
        {"clipped", 2, 1, {7, 0xAB, 0, 1}, {10, 11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(BI_RLE4, c.width, c.height, c.data, static_cast<uint32_t>(c.data.size()), c.data.size()), c.out)
            << c.what;
}

TEST(DecodeDibRle, TopDownDataIsDecodedInItsOwnOrder) {
    EXPECT_EQ(Decode(BI_RLE8, 2, -2, {2, 5, 0, 0, 1, 6, 0, 1}, 8, 8), (Bytes{5, 5, 6, 0}));
}

TEST(DecodeDibRle, DataIsBoundedByItsSize) {
    // A stream without an end code that keeps making no progress (zero moves):
    // it must end at the bound, not read on.
    Bytes stall;
    for (int i = 0; i < 64; ++i) stall.insert(stall.end(), {0, 2, 0, 0});
    stall.insert(stall.end(), {2, 9});
    // biSizeImage set and sane.
    EXPECT_EQ(Decode(BI_RLE8, 2, 1, stall, static_cast<uint32_t>(stall.size()), px::kDibSizeUnknown), (Bytes{9, 9}));
    // biSizeImage 0: the known data size bounds.
    EXPECT_EQ(Decode(BI_RLE8, 2, 1, stall, 0, stall.size()), (Bytes{9, 9}));
    // biSizeImage larger than the data: the data size wins.
    EXPECT_EQ(Decode(BI_RLE8, 2, 1, stall, 1u << 30, stall.size()), (Bytes{9, 9}));
    // biSizeImage smaller than the data: the stream ends there.
    EXPECT_EQ(Decode(BI_RLE8, 2, 1, stall, 8, stall.size()), (Bytes{0, 0}));
    // Nothing known: the stalled stream is given up once it is longer than any
    // stream that still changes a 2 x 1 image (the run at its end is past it).
    EXPECT_EQ(Decode(BI_RLE8, 2, 1, stall, 0, px::kDibSizeUnknown), (Bytes{0, 0}));
}

TEST(DecodeDibRle, TruncatedAbsoluteRunAndDelta) {
    // The data ends inside an absolute run: the bytes that are there are used.
    EXPECT_EQ(Decode8(4, 1, {0, 4, 1, 2}), (Bytes{1, 2, 0, 0}));
    EXPECT_EQ(Decode(BI_RLE4, 4, 1, {0, 4, 0x12}, 3, 3), (Bytes{1, 2, 0, 0}));
    // The data ends inside a delta.
    EXPECT_EQ(Decode8(2, 1, {1, 3, 0, 2, 1}), (Bytes{3, 0}));
}

TEST(DecodeDibRle, WildRunsStayInsideAWideImage) {
    // Many long runs, line ends and moves on a small image.
    Bytes data;
    for (int i = 0; i < 300; ++i) data.insert(data.end(), {255, static_cast<uint8_t>(i), 0, 2, 255, 3, 0, 0});
    const Bytes out = Decode8(5, 7, data);
    EXPECT_EQ(out.size(), 35u);
    EXPECT_EQ(out[30], 0);  // line 0 (the bottom row): the run of index 0
    EXPECT_EQ(out[10], 1);  // line 4, reached by the move: the run of index 1
    EXPECT_EQ(out[0], 0);   // nothing written past the last line
}

TEST(DecodeDibRle, ColourOutputStartsFromEntryZero) {
    const std::vector<RGBQUAD> table = {Quad(10, 20, 30), Quad(40, 50, 60)};
    auto d = MakeDib(3, 1, 8, BI_RLE8, table, {1, 1, 1, 200, 0, 1});
    const uint8_t* bits = d.bytes.data() + 48;
    Bytes rgb(9, 0xEE), rgba(12, 0xEE);
    OperationStatus st;
    ASSERT_TRUE(DecodeDibRle(st, bits, 24, d.Header(), table.data(), rgb.data(), 6));
    // Pixel 1 names entry 200 of a two-entry table: entry 0's colour.
    EXPECT_EQ(rgb, (Bytes{40, 50, 60, 10, 20, 30, 10, 20, 30}));
    ASSERT_TRUE(DecodeDibRle(st, bits, 32, d.Header(), table.data(), rgba.data(), 6));
    EXPECT_EQ(rgba, (Bytes{40, 50, 60, 255, 10, 20, 30, 255, 10, 20, 30, 255}));
    ASSERT_TRUE(DecodeDibRle(st, bits, 32, d.Header(), table.data(), rgba.data(), 6, 128));
    EXPECT_EQ(rgba[3], 128);
    EXPECT_EQ(rgba[11], 128);
}

TEST(DecodeDibRle, Errors) {
    auto d = MakeDib(2, 2, 8, BI_RLE8, {}, {0, 1});
    uint8_t out[16];
    const uint8_t* bits = d.bytes.data() + 40;
    struct Case {
        uint32_t outBits;
        uint16_t bitCount;
        uint32_t compression;
        uint32_t error;
    } cases[] = {
        {16, 8, BI_RLE8, PX_ERR_BITDEPTH}, {8, 4, BI_RLE8, PX_ERR_DIBCOMPRESSION},
        {8, 8, BI_RLE4, PX_ERR_DIBCOMPRESSION}, {8, 8, BI_RGB, PX_ERR_DIBCOMPRESSION},
        {24, 8, BI_RLE8, PX_ERR_BADARG},  // no palette for colour output
    };
    for (const Case& c : cases) {
        d.Header()->biBitCount = c.bitCount;
        d.Header()->biCompression = c.compression;
        OperationStatus st;
        EXPECT_FALSE(DecodeDibRle(st, bits, c.outBits, d.Header(), nullptr, out, 2));
        EXPECT_EQ(st.error, c.error) << c.outBits << " " << c.bitCount;
    }
    d.Header()->biBitCount = 8;
    d.Header()->biCompression = BI_RLE8;
    OperationStatus st;
    EXPECT_FALSE(DecodeDibRle(st, nullptr, 8, d.Header(), nullptr, out, 2));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    d.Header()->biSize = 12;
    st = {};
    EXPECT_FALSE(DecodeDibRle(st, bits, 8, d.Header(), nullptr, out, 2));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

}  // namespace
