/*
 * Checks the arithmetic that places the parts of a DIB in memory: the total size, the padded row
 * length, the offsets of table and pixels, and the summary that ReadDibLayout fills from a header.
 * GetDIBSize and DibRowBytes take plain numbers; the other functions read a block from MakeDib,
 * whose header a test may alter to make it invalid. Expected values are sums of a 40-byte header,
 * 4 bytes per table entry or mask, and rows rounded up to 4 bytes.
 */
#include "core/dib/dib_layout.h"

#include <gtest/gtest.h>

#include "core/dib/dib_test_util.h"

namespace {

using dibtest::MakeDib;

struct SizeCase {
    uint32_t width, height, bitCount, colours;
    // Written as header + table + row bytes * rows; 0 goes with an error. Ten 24-bit pixels take
    // 30 bytes and are padded to 32, ten 4-bit pixels take 5 and are padded to 8.
    uint32_t size;
    uint32_t error;
};

TEST(GetDIBSize, EveryDepth) {
    const SizeCase cases[] = {
        {10, 10, 8, 256, 40 + 1024 + 12 * 10, 0},
        {10, 10, 1, 2, 40 + 8 + 4 * 10, 0},
        {10, 10, 1, 0, 40 + 8 + 4 * 10, 0},  // 1 bit always reserves two entries
        {10, 10, 4, 16, 40 + 64 + 8 * 10, 0},
        {9, 3, 4, 5, 40 + 20 + 8 * 3, 0},
        {10, 10, 24, 0, 40 + 32 * 10, 0},
        {10, 10, 24, 256, 40 + 32 * 10, 0},  // no table above 8 bits
        {10, 10, 32, 0, 40 + 40 * 10, 0},
        {1, 1, 1, 2, 40 + 8 + 4, 0},
        {0, 0, 8, 256, 40 + 1024, 0},
        {10, 10, 16, 0, 0, PX_ERR_BADARG},
        {10, 10, 2, 4, 0, PX_ERR_BADARG},
        {10, 10, 0, 0, 0, PX_ERR_BADARG},
        {10, 10, 48, 0, 0, PX_ERR_BADARG},
    };
    for (const SizeCase& c : cases) {
        // A new status per case, so an error from one case cannot satisfy the check of the next.
        OperationStatus st;
        EXPECT_EQ(GetDIBSize(st, c.width, c.height, c.bitCount, c.colours), c.size)
            << c.width << "x" << c.height << "x" << c.bitCount;
        EXPECT_EQ(st.error, c.error) << c.width << "x" << c.height << "x" << c.bitCount;
    }
}

TEST(GetDIBSize, SizesThatDoNotFitAreRefused) {
    // In the table case, 0x40000000 entries of 4 bytes make 2^32, which is 0 in 32 bits and would
    // pass for no table at all.
    const SizeCase cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, PX_ERR_BADARG},  // wraps in 32 bits
        {65536, 65536, 32, 0, 0, PX_ERR_BADARG},            // exactly 2^34 row bytes
        {0x80000000u, 1, 8, 0, 0, PX_ERR_BADARG},           // not a LONG width
        {1, 0x80000000u, 8, 0, 0, PX_ERR_BADARG},
        {16, 16, 8, 0x40000000u, 0, PX_ERR_BADARG},         // table wraps
        {0xFFFFFFFFu, 1, 1, 2, 0, PX_ERR_BADARG},
    };
    for (const SizeCase& c : cases) {
        OperationStatus st;
        EXPECT_EQ(GetDIBSize(st, c.width, c.height, c.bitCount, c.colours), 0u) << c.width << "x" << c.height;
        EXPECT_EQ(st.error, c.error);
    }
    // Large but representable: the size itself is answered; allocation decides.
    OperationStatus st;
    // The rows are 2^31 bytes: too many for a signed 32-bit value, but still within uint32_t with
    // the header added.
    EXPECT_EQ(GetDIBSize(st, 16384, 32768, 32, 0), 40u + 16384u * 4u * 32768u);
    EXPECT_EQ(st.error, 0u);
}

TEST(DibRowBytes, PadsToFourBytes) {
    uint32_t rb = 0;
    ASSERT_TRUE(px::DibRowBytes(7, 1, &rb));
    EXPECT_EQ(rb, 4u);
    ASSERT_TRUE(px::DibRowBytes(33, 1, &rb));
    EXPECT_EQ(rb, 8u);
    ASSERT_TRUE(px::DibRowBytes(7, 24, &rb));
    EXPECT_EQ(rb, 24u);
    ASSERT_TRUE(px::DibRowBytes(3, 16, &rb));
    EXPECT_EQ(rb, 8u);
    // 2^30 pixels of 4 bytes make 2^32, one more than uint32_t holds, so the call fails instead of
    // giving a row length of 0.
    EXPECT_FALSE(px::DibRowBytes(0x40000000u, 32, &rb));
}

TEST(GetDIBPixelStart, TableAndMasksComeFirst) {
    struct Case {
        uint16_t bits;
        uint32_t compression;
        uint32_t clrUsed;
        // 40 + 12 for BI_BITFIELDS masks + 4 per entry, so 32 bits with masks and 2 entries gives
        // 60. A biClrUsed of 0 means a full table up to 8 bits and none above, but a count that is
        // set is skipped even at 24 bits (3 gives 52) or beyond 256.
        size_t offset;
    } cases[] = {
        {8, BI_RGB, 16, 40 + 64},   {8, BI_RGB, 0, 40 + 1024}, {4, BI_RGB, 0, 40 + 64},
        {1, BI_RGB, 0, 48},         {24, BI_RGB, 0, 40},       {24, BI_RGB, 3, 52},
        {16, BI_BITFIELDS, 0, 52},  {32, BI_BITFIELDS, 2, 60}, {8, BI_RLE8, 300, 40 + 1200},
    };
    for (const Case& c : cases) {
        auto d = MakeDib(4, 4, c.bits, c.compression, {}, {}, {}, c.clrUsed);
        OperationStatus st;
        uint8_t* p = GetDIBPixelStart(st, d.Data());
        EXPECT_EQ(st.error, 0u);
        EXPECT_EQ(static_cast<size_t>(p - d.bytes.data()), c.offset) << c.bits << " " << c.clrUsed;
    }
    auto d = MakeDib(4, 4, 8, BI_RGB, {}, {});
    d.Header()->biSize = 108;
    OperationStatus st;
    EXPECT_EQ(GetDIBPixelStart(st, d.Data()), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    // Cleared because the PX_ERR_BADARG of the previous call would satisfy the next check by
    // itself.
    st = {};
    EXPECT_EQ(GetDIBPixelStart(st, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    // A table no block could hold.
    d = MakeDib(4, 4, 8, BI_RGB, {}, {}, {}, 0xFFFFFFF0u);
    st = {};
    EXPECT_EQ(GetDIBPixelStart(st, d.Data()), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

TEST(GetDIBColorTable, CountAndDepths) {
    uint32_t count = 0;
    auto d = MakeDib(4, 4, 8, BI_RGB, {}, {}, {}, 16);
    OperationStatus st;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(GetDIBColorTable(st, d.Data(), &count)), d.bytes.data() + 40);
    EXPECT_EQ(count, 16u);
    d = MakeDib(4, 4, 4, BI_RGB, {}, {}, {}, 0);
    EXPECT_NE(GetDIBColorTable(st, d.Data(), &count), nullptr);
    EXPECT_EQ(count, 16u);
    // The status was not reset between the two calls, so this covers both.
    EXPECT_EQ(st.error, 0u);
    d = MakeDib(4, 4, 24, BI_RGB, {}, {});
    EXPECT_EQ(GetDIBColorTable(st, d.Data(), &count), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BITDEPTH);
    st = {};
    EXPECT_EQ(GetDIBColorTable(st, d.Data(), nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

TEST(ReadDibLayout, RefusesWhatCannotBeRead) {
    struct Case {
        int32_t width, height;
        uint16_t bits;
        uint32_t compression;
        // The code is returned directly, with 0 for success. INT32_MIN is refused because its
        // negation does not fit in int32_t, while -4 is a valid top-down height.
        uint32_t error;
    } cases[] = {
        {4, 4, 24, BI_RGB, 0},
        {4, -4, 24, BI_RGB, 0},
        {0, 4, 24, BI_RGB, PX_ERR_BADARG},
        {-4, 4, 24, BI_RGB, PX_ERR_BADARG},
        {4, 0, 24, BI_RGB, PX_ERR_BADARG},
        {4, INT32_MIN, 24, BI_RGB, PX_ERR_BADARG},
        {4, 4, 2, BI_RGB, PX_ERR_BITDEPTH},
        {4, 4, 0, BI_RGB, PX_ERR_BITDEPTH},
        {4, 4, 8, BI_RLE4, PX_ERR_DIBCOMPRESSION},
        {4, 4, 4, BI_RLE8, PX_ERR_DIBCOMPRESSION},
        {4, 4, 24, BI_JPEG, PX_ERR_DIBCOMPRESSION},
        {0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, PX_ERR_BADARG},
        {65536, 65536, 8, BI_RGB, PX_ERR_BADARG},  // 4 GiB of rows
        {65536, 65536, 8, BI_RLE8, 0},              // compressed: the data size decides
    };
    for (const Case& c : cases) {
        auto d = MakeDib(c.width, c.height, c.bits, c.compression, {}, {});
        px::DibLayout l;
        EXPECT_EQ(px::ReadDibLayout(d.Header(), &l), c.error) << c.width << "x" << c.height << "x" << c.bits;
    }
    auto d = MakeDib(5, -3, 4, BI_RGB, {}, {}, {}, 3);
    px::DibLayout l;
    // Five 4-bit pixels are 20 bits, so 3 bytes padded to 4. Three entries put the pixels at 40 +
    // 12 = 52.
    ASSERT_EQ(px::ReadDibLayout(d.Header(), &l), 0u);
    EXPECT_TRUE(l.topDown);
    EXPECT_EQ(l.height, 3u);
    EXPECT_EQ(l.rowBytes, 4u);
    EXPECT_EQ(l.tableEntries, 3u);
    EXPECT_EQ(l.paletteCount, 3u);
    EXPECT_EQ(l.pixelOffset, 52u);
    d = MakeDib(5, 3, 8, BI_RGB, {}, {}, {}, 1000);
    ASSERT_EQ(px::ReadDibLayout(d.Header(), &l), 0u);
    // The two counts part here: tableEntries keeps what is stored, which the pixel offset depends
    // on, while paletteCount stops at the 256 colours an 8-bit index can name.
    EXPECT_EQ(l.tableEntries, 1000u);
    EXPECT_EQ(l.paletteCount, 256u);
}

}  // namespace
