/*
 * Checks, on hand-made bytes, the unpacking of one PackBits row into a buffer of known length and
 * the conversion of rows between sample depths of 1, 8 and 16 bits.
 */
#include "formats/psd/psd_planes.h"

#include <gtest/gtest.h>

#include <vector>

#include "px6/px6_errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// PackBits rows: literal and repeat runs, the no-op header, runs cut at the
// row's end, and input that ends too early.
TEST(PsdPackBits, DecodesRows) {
    // A header byte n up to 127 means n + 1 literals; above 128 it means 257 - n copies, so 0xFE
    // gives 3 and 0x81 gives 128, of which a 4-byte row keeps 4.
    struct Case {
        const char* what;
        Bytes in;
        uint32_t outBytes;
        uint32_t code;
        Bytes out;
    };
    const Case cases[] = {
        {"literal", {2, 7, 8, 9}, 3, PX_ERR_OK, {7, 8, 9}},
        {"repeat", {0xFE, 5}, 3, PX_ERR_OK, {5, 5, 5}},
        {"no-op then literal", {0x80, 0, 4}, 1, PX_ERR_OK, {4}},
        {"repeat cut at the row end", {0x81, 6}, 4, PX_ERR_OK, {6, 6, 6, 6}},
        {"literal cut at the row end", {3, 1, 2, 3, 4}, 2, PX_ERR_OK, {1, 2}},
        {"mixed", {0xFF, 1, 1, 2, 3}, 4, PX_ERR_OK, {1, 1, 2, 3}},
        {"input left over", {0, 9, 0xFE, 1}, 1, PX_ERR_OK, {9}},
        {"literal past the input", {4, 1, 2}, 5, PX_ERR_READ, {}},
        {"repeat without its byte", {0xFE}, 3, PX_ERR_READ, {}},
        {"input ends before the row", {0, 1}, 3, PX_ERR_READ, {}},
        {"empty input", {}, 1, PX_ERR_READ, {}},
    };
    for (const Case& c : cases) {
        Bytes out(c.outBytes, 0xEE);
        EXPECT_EQ(px::DecodePackBitsRow(c.in.data(), static_cast<uint32_t>(c.in.size()), out.data(), c.outBytes),
                  c.code)
            << c.what;
        if (c.code == PX_ERR_OK) {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

TEST(PsdPackBits, RowConversions) {
    // 0xA5 is 10100101 and the top bit of 0x80 is the ninth sample; samples come out as 0 or 1,
    // not 0 or 255.
    const uint8_t bits[2] = {0xA5, 0x80};
    uint8_t v8[9];
    px::PsdRowTo8(bits, 9, 1, v8);
    EXPECT_EQ(Bytes(v8, v8 + 9), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1}));
    const uint8_t be[4] = {0x12, 0x34, 0xFF, 0x01};
    px::PsdRowTo8(be, 2, 16, v8);
    EXPECT_EQ(v8[0], 0x12);
    EXPECT_EQ(v8[1], 0xFF);
    uint16_t v16[2];
    px::PsdRowTo16(be, 2, 16, v16);
    EXPECT_EQ(v16[0], 0x1234);
    EXPECT_EQ(v16[1], 0xFF01);
    // Widening repeats the byte, 0x12 to 0x1212, so 255 would reach 65535.
    px::PsdRowTo16(be, 2, 8, v16);
    EXPECT_EQ(v16[0], 0x1212);
}

}  // namespace
