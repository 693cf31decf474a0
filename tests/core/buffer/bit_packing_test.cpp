/*
 * Checks the routines that pack 8-bit samples into 1 to 8 bits each, unpack them again, widen
 * 2-bit rows to 4 bits, and set image pixels through a 1-bit mask. In all of them the first value
 * sits in the highest bits of a byte. Packing has two layouts: a continuous stream in which rows
 * follow each other without padding, and a row-aligned form in which every row starts on a new
 * byte. Hand-worked bytes pin down the bit order, and a slow reference packer and a round trip
 * then cover all bit counts. Filler bytes around the results reveal writes that go too far.
 */
#include "core/buffer/bit_packing.h"

#include <gtest/gtest.h>

#include <vector>

#include "px6/px6_errors.h"
#include "tests/core/buffer/buffer_test_util.h"

namespace {

using pxtest::Pattern;
using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// Reference packer: bit by bit, values of all rows one after another.
std::vector<uint8_t> PackReference(const std::vector<uint8_t>& src, uint32_t width, uint32_t height,
                                   uint32_t srcRowBytes, uint32_t bits) {
    // Rounded up to whole bytes: 13 x 3 values of 3 bits are 117 bits, so 15 bytes, and the 3
    // spare bits at the end stay 0.
    std::vector<uint8_t> out((static_cast<size_t>(width) * height * bits + 7) / 8, 0);
    // Counts output bits and is not reset between rows, which is what makes the rows abut. Only
    // the low bits of a sample are read, so higher ones are dropped.
    size_t k = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int b = static_cast<int>(bits) - 1; b >= 0; --b, ++k)
                if ((src[y * srcRowBytes + x] >> b) & 1) out[k / 8] |= static_cast<uint8_t>(0x80 >> (k % 8));
    return out;
}

TEST(PackSamples, WorkedExamples) {
    // 12 x 2 image of 1-bit values as one stream: row 0 values 0-7, then
    // row 0 values 8-11 with row 1 values 0-3, then row 1 values 4-11.
    const uint8_t img[24] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1,   // row 0
                             0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1};  // row 1
    uint8_t stream[3] = {};
    ASSERT_EQ(pxtest::ErrorOf(Pack8BitBuffer, img, 12, 2, 12, stream, 1, false, 0), 0u);
    EXPECT_EQ(stream[0], 0xB1);  // 1011 0001
    EXPECT_EQ(stream[1], 0xD6);  // 1101 | 0110
    EXPECT_EQ(stream[2], 0x97);  // 1001 0111

    // Filled with ones, so the zero bits after the fourth value of each row's second byte must
    // have been written by the packer. Row 1 now starts on its own byte: 0110 1001, then 0111
    // 0000.
    uint8_t rows[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(pxtest::ErrorOf(Pack8BitBuffer, img, 12, 2, 12, rows, 1, true, 2), 0u);
    EXPECT_EQ(rows[0], 0xB1);
    EXPECT_EQ(rows[1], 0xD0);  // four values then four zero bits
    EXPECT_EQ(rows[2], 0x69);
    EXPECT_EQ(rows[3], 0x70);

    const uint8_t values[3] = {1, 2, 3};
    uint8_t packed = 0;
    ASSERT_EQ(pxtest::ErrorOf(PackSamplesToBits, values, 3, 1, 3, &packed, 2), 0u);
    EXPECT_EQ(packed, 0x6C);  // 01 10 11 00
}

TEST(PackSamples, EveryBitCountMatchesTheReference) {
    for (uint32_t bits = 1; bits <= 8; ++bits) {
        for (uint32_t width : {1u, 5u, 8u, 13u, 16u, 31u, 64u, 67u}) {
            // Source rows carry two extra bytes that must not reach the output; a packer that
            // ignored the row size would drift from row 1 on.
            const uint32_t height = 3, srcRowBytes = width + 2;
            const std::vector<uint8_t> src = Pattern(srcRowBytes * height, bits * 100 + width);
            const std::vector<uint8_t> expected = PackReference(src, width, height, srcRowBytes, bits);
            // Four filler bytes follow the expected length, and the first of them must survive.
            std::vector<uint8_t> stream(expected.size() + 4, 0xEE);
            ASSERT_EQ(pxtest::ErrorOf(PackSamplesToBits, src.data(), width, height, srcRowBytes, stream.data(), bits),
                      0u);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stream.begin())) << bits << " bits, width " << width;
            EXPECT_EQ(stream[expected.size()], 0xEE) << "nothing after the stream";

            // Row-aligned packing unpacks to the masked values again.
            const uint32_t rowBytes = (width * bits + 7) / 8 + 1;
            std::vector<uint8_t> packed(rowBytes * height, 0);
            ASSERT_EQ(pxtest::ErrorOf(Pack8BitBuffer, src.data(), width, height, srcRowBytes, packed.data(), bits, true,
                                      rowBytes),
                      0u);
            std::vector<uint8_t> back(width * height, 0);
            ASSERT_EQ(
                pxtest::ErrorOf(UnpackBufferTo8Bit, packed.data(), width, height, rowBytes, bits, back.data(), width),
                0u);
            // Samples use all 8 bits, so only the low ones come back: with 3 bits, 0xAD returns as
            // 5.
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    ASSERT_EQ(back[y * width + x], src[y * srcRowBytes + x] & ((1u << bits) - 1))
                        << bits << " bits, width " << width;
        }
    }
}

TEST(PackSamples, ArgumentErrors) {
    uint8_t src[8] = {}, dst[8] = {};
    // The calls run while the table is being built; the loop below only compares the codes. A
    // height of 0 is no error. The short-row cases miss by one byte: nine 1-bit values need 2
    // bytes, not 1, and four unpacked samples need 4, not 3. UnpackRowTo8Bit returns its code
    // directly, so it is called without ErrorOf.
    struct Case {
        const char* what;
        uint32_t got;
        uint32_t error;
    } cases[] = {
        {"0 bits", pxtest::ErrorOf(PackSamplesToBits, src, 4, 1, 4, dst, 0), PX_ERR_BADARG},
        {"9 bits", pxtest::ErrorOf(PackSamplesToBits, src, 4, 1, 4, dst, 9), PX_ERR_BADARG},
        {"src NULL", pxtest::ErrorOf(PackSamplesToBits, nullptr, 4, 1, 4, dst, 1), PX_ERR_BADARG},
        {"height 0", pxtest::ErrorOf(PackSamplesToBits, src, 4, 0, 4, dst, 1), 0},
        {"rows shorter than the width", pxtest::ErrorOf(PackSamplesToBits, src, 4, 2, 3, dst, 1), PX_ERR_BADARG},
        {"aligned: 9 bits", pxtest::ErrorOf(Pack8BitBuffer, src, 4, 1, 4, dst, 9, true, 1), PX_ERR_BADARG},
        {"aligned: dst NULL", pxtest::ErrorOf(Pack8BitBuffer, src, 4, 1, 4, nullptr, 1, true, 1), PX_ERR_BADARG},
        {"aligned: dst rows short", pxtest::ErrorOf(Pack8BitBuffer, src, 9, 1, 9, dst, 1, true, 1), PX_ERR_BADARG},
        {"unpack 0 bits", pxtest::ErrorOf(UnpackBufferTo8Bit, src, 4, 1, 4, 0, dst, 4), PX_ERR_BADARG},
        {"unpack 9 bits", pxtest::ErrorOf(UnpackBufferTo8Bit, src, 4, 1, 4, 9, dst, 4), PX_ERR_BADARG},
        {"unpack src rows short", pxtest::ErrorOf(UnpackBufferTo8Bit, src, 9, 2, 1, 1, dst, 9), PX_ERR_BADARG},
        {"unpack dst rows short", pxtest::ErrorOf(UnpackBufferTo8Bit, src, 4, 2, 1, 1, dst, 3), PX_ERR_BADARG},
        {"unpack row NULL", UnpackRowTo8Bit(nullptr, 4, 1, dst), PX_ERR_BADARG},
    };
    for (const Case& t : cases) EXPECT_EQ(t.got, t.error) << t.what;
}

TEST(PackSamples, StreamReportsRowsAndCancelsRowAlignedDoesNot) {
    const std::vector<uint8_t> src = Pattern(16 * 4);
    std::vector<uint8_t> dst(64);
    {
        pxtest::ScopedProgress progress;
        ASSERT_EQ(pxtest::ErrorOf(PackSamplesToBits, src.data(), 16, 4, 16, dst.data(), 3), 0u);
        EXPECT_EQ(progress.log.calls, (Calls{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    }
    {
        pxtest::ScopedProgress progress;
        // 16 values of 3 bits fill exactly 6 bytes, so this row size is the smallest one accepted.
        ASSERT_EQ(pxtest::ErrorOf(Pack8BitBuffer, src.data(), 16, 4, 16, dst.data(), 3, true, 6), 0u);
        EXPECT_TRUE(progress.log.calls.empty());
    }
    {
        // Two reports pass and the third cancels; the log includes the cancelling one, hence 3
        // calls.
        pxtest::ScopedProgress progress(2);
        EXPECT_EQ(pxtest::ErrorOf(PackSamplesToBits, src.data(), 16, 4, 16, dst.data(), 1), PX_ERR_CANCELLED);
        EXPECT_EQ(progress.log.calls.size(), 3u);
    }
}

TEST(UnpackRow, WorkedExamples) {
    const uint8_t a5 = 0xA5;
    uint8_t out[8] = {};
    ASSERT_EQ(UnpackRowTo8Bit(&a5, 8, 1, out), 0u);
    const uint8_t bits[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    EXPECT_TRUE(std::equal(bits, bits + 8, out));
    // The same byte split at other widths: 1010 0101 gives 10 and 5, while 101 001 gives 5 and 1
    // and leaves the last two bits unused.
    ASSERT_EQ(UnpackRowTo8Bit(&a5, 2, 4, out), 0u);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 5);
    ASSERT_EQ(UnpackRowTo8Bit(&a5, 2, 3, out), 0u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 1);
    // A 3-bit value straddling two bytes: 101 001 01|1 ...
    const uint8_t two[2] = {0xA5, 0x80};
    ASSERT_EQ(UnpackRowTo8Bit(two, 3, 3, out), 0u);
    EXPECT_EQ(out[2], 3);
    // 1-bit rows whose width is not a multiple of 8 write only width bytes.
    uint8_t partial[12];
    std::fill(partial, partial + 12, 0xEE);
    // Eleven values: eight from 0xFF, then 1, 1, 0 from the top of 0xC0. Element 11 is past the
    // width and keeps its filler.
    const uint8_t row[2] = {0xFF, 0xC0};
    ASSERT_EQ(UnpackRowTo8Bit(row, 11, 1, partial), 0u);
    EXPECT_EQ(partial[9], 1);
    EXPECT_EQ(partial[10], 0);
    EXPECT_EQ(partial[11], 0xEE);
}

TEST(Convert2BitTo4Bit, WidensValuesAndCopiesFourBitRows) {
    // As 2-bit values these bytes read 0 1 2 3 and 3 2 1 0. Each value gets a nibble, so four of
    // them fill two output bytes, 0x01 and 0x23, and the third byte is left alone.
    const uint8_t src[2] = {0x1B, 0xE4};
    uint8_t out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Convert2BitRowTo4Bit(src, out, 2, 4);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x23);
    EXPECT_EQ(out[2], 0xFF);
    Convert2BitRowTo4Bit(src, out, 2, 7);  // 0 1 2 3 | 3 2 1: last odd value leaves the low nibble 0
    EXPECT_EQ(out[2], 0x32);
    EXPECT_EQ(out[3], 0x10);
    uint8_t copy[2] = {};
    // A source that already has 4 bits per value is copied through unchanged.
    Convert2BitRowTo4Bit(src, copy, 4, 2);
    EXPECT_EQ(copy[0], 0x1B);
    EXPECT_EQ(copy[1], 0xE4);
    uint8_t untouched[2] = {7, 7};
    // For a bit count of 3 the function writes nothing and, having no status to set, reports
    // nothing.
    Convert2BitRowTo4Bit(src, untouched, 3, 2);
    EXPECT_EQ(untouched[0], 7);
}

TEST(SetValueFromMask, SetsOnlyMaskedPixels) {
    const uint8_t mask[2] = {0x80, 0x41};  // row 0: pixel 0; row 1: pixels 1 and 7
    // Rows are 9 bytes for a width of 8, so the last column lies outside the masked area and must
    // keep its 3.
    uint8_t image[2 * 9];
    std::fill(image, image + 18, 3);
    {
        pxtest::ScopedProgress progress;
        // The final argument, 7, is the value stored wherever the mask bit is 1; other pixels are
        // left as they were.
        ASSERT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, mask, 8, 2, 1, image, 9, 7), 0u);
        EXPECT_EQ(progress.log.calls, (Calls{{0, 2}, {1, 2}}));
    }
    for (uint32_t x = 0; x < 9; ++x) {
        EXPECT_EQ(image[x], x == 0 ? 7 : 3) << x;
        EXPECT_EQ(image[9 + x], (x == 1 || x == 7) ? 7 : 3) << x;
    }
}

TEST(SetValueFromMask, ErrorsIncludingAnUnrepresentableScratchSize) {
    uint8_t mask[4] = {}, image[16] = {};
    EXPECT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, nullptr, 4, 1, 1, image, 4, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, mask, 4, 1, 1, nullptr, 4, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, mask, 9, 2, 1, image, 9, 1), PX_ERR_BADARG) << "mask rows short";
    EXPECT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, mask, 4, 2, 1, image, 3, 1), PX_ERR_BADARG) << "image rows short";
    // width * height does not fit: refused before any row is read.
    EXPECT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, mask, 0x10000, 0x10000, 0x2000, image, 0x10000, 1),
              PX_ERR_OUTOFMEMORY);
    // With 0 the very first report cancels.
    pxtest::ScopedProgress cancel(0);
    EXPECT_EQ(pxtest::ErrorOf(SetValueFrom1BitMask, mask, 4, 2, 1, image, 4, 1), PX_ERR_CANCELLED);
}

}  // namespace
