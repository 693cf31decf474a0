// The shared pieces of the format codecs: checked field reads and sizes,
// output row layout, result blocks and the line-handle registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/io/cpxio.h"
#include "formats/checked_reader.h"
#include "formats/format_frame.h"

namespace {

TEST(CheckedReader, FieldsInBothByteOrders) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA};
    EXPECT_EQ(px::LoadU16LE(data), 0x0201);
    EXPECT_EQ(px::LoadU16BE(data), 0x0102);
    EXPECT_EQ(px::LoadU32LE(data), 0x04030201u);
    EXPECT_EQ(px::LoadU32BE(data), 0x01020304u);
    // The bytes FE FF FF FF form 0xFFFFFFFE, which is -2 as a signed value.
    EXPECT_EQ(px::LoadI32LE(data + 4), -2);

    CPXIO_Memory io;
    ASSERT_TRUE(io.OpenSource(data, sizeof data));
    px::CheckedReader in(io);
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    ASSERT_TRUE(in.ReadU32BE(&v32));
    EXPECT_EQ(v32, 0x01020304u);
    ASSERT_TRUE(in.ReadU16LE(&v16));
    EXPECT_EQ(v16, 0xFFFE);
    // Four bytes and then two have been read, and the position does not depend on the byte order
    // of the field.
    EXPECT_EQ(in.Consumed(), 6u);
    // Three bytes remain: a 4-byte field fails, a skip past the end fails
    // without moving, a skip inside succeeds.
    EXPECT_FALSE(in.Skip(4));
    // This lands on the last byte only if the failed skip left the position at 6: 6 + 2 = 8, where
    // 0xAA is stored.
    ASSERT_TRUE(in.Skip(2));
    uint8_t last = 0;
    ASSERT_TRUE(in.ReadU8(&last));
    EXPECT_EQ(last, 0xAA);
    EXPECT_FALSE(in.ReadU32LE(&v32));
    // The refused 4-byte read at the end moved nothing, so the count stays at the full 9 bytes.
    EXPECT_EQ(in.Consumed(), 9u);
}

TEST(CheckedReader, SizeProductsAreRefusedPastTheBlockLimit) {
    struct Case {
        uint64_t a, b, c;
        bool ok;
    };
    // The second row's product is just below 2^64, so it is the limit that refuses it, while 2^99
    // in the third cannot be held at all. In the last row the two large factors would overflow by
    // themselves, but the zero makes the product 0, which is accepted.
    const Case cases[] = {
        {4096, 4096, 4, true},
        {0x7FFFFFFF, 0x7FFFFFFF, 4, false},            // past the limit
        {1ull << 33, 1ull << 33, 1ull << 33, false},   // overflows 64 bits
        {px::kGlobalAllocLimit, 1, 1, false},           // the limit itself is refused
        {px::kGlobalAllocLimit - 1, 1, 1, true},
        {0, 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFull, true},
    };
    for (const Case& c : cases) {
        // A start value that is none of the expected products shows that an accepted call wrote
        // its result, the 0 included.
        uint64_t out = 12345;
        EXPECT_EQ(px::FileSizeProduct(c.a, c.b, c.c, &out), c.ok) << c.a << " " << c.b << " " << c.c;
        if (c.ok) {
            EXPECT_EQ(out, c.a * c.b * c.c);
        }
    }
}

TEST(FormatFrame, OutputRowLayout) {
    struct Case {
        uint64_t width;
        uint32_t bits, flags, want;
    };
    // Three 24-bit pixels are 72 bits or 9 bytes, and DIB rows round that up to a multiple of 4,
    // giving 12. Nine 1-bit pixels need 2 bytes, or 4 as a DIB row. A single 4-bit pixel still
    // takes a whole byte.
    const Case cases[] = {
        {3, 24, 0, 9}, {3, 24, px::kFormatFlagDibRows, 12}, {9, 1, 0, 2}, {9, 1, px::kFormatFlagDibRows, 4},
        {5, 8, 0, 5},  {5, 32, 0, 20},                      {1, 4, 0, 1},
    };
    for (const Case& c : cases) {
        uint32_t out = 0;
        ASSERT_TRUE(px::OutputRowBytes(c.width, c.bits, c.flags, &out));
        EXPECT_EQ(out, c.want) << c.width << "x" << c.bits;
    }
    uint32_t out;
    // The row would need 0x80000000 * 4 = 2^33 bytes, more than the 32-bit result can hold.
    EXPECT_FALSE(px::OutputRowBytes(0x80000000u, 32, 0, &out));
}

// Reports its destruction through a counter that belongs to the test, so the counter has to
// outlive the handle.
struct TestLines : px::FormatLineHandle {
    explicit TestLines(uint32_t kind, int* deleted) : FormatLineHandle(kind), deleted_(deleted) {}
    ~TestLines() override { ++*deleted_; }
    int* deleted_;
};

TEST(FormatFrame, LineHandleRegistry) {
    int deleted = 0;
    auto* h = new TestLines(px::kLineKindBmpReader, &deleted);
    // From here on the object is deleted through DestroyLineHandle and not by the test.
    ASSERT_TRUE(px::RegisterLineHandle(h));
    EXPECT_EQ(px::FindLineHandle(h, px::kLineKindBmpReader), h);
    // Foreign kind, unlisted addresses and NULL are not found.
    EXPECT_EQ(px::FindLineHandle(h, px::kLineKindBmpWriter), nullptr);
    int local = 0;
    EXPECT_EQ(px::FindLineHandle(&local, px::kLineKindBmpReader), nullptr);
    EXPECT_EQ(px::FindLineHandle(nullptr, px::kLineKindBmpReader), nullptr);
    // A destroy call with the wrong kind has to leave the object alive, as the counter confirms.
    EXPECT_FALSE(px::DestroyLineHandle(h, px::kLineKindBmpWriter));
    EXPECT_EQ(deleted, 0);
    // Line counting.
    h->height = 2;
    // A line is left while linesDone is below height. With 2 of 2 done the check gives the
    // line-count error.
    EXPECT_EQ(h->CheckLineLeft(), 0u);
    h->linesDone = 2;
    EXPECT_EQ(h->CheckLineLeft(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px::DestroyLineHandle(h, px::kLineKindBmpReader));
    EXPECT_EQ(deleted, 1);
    // Stale now.
    EXPECT_EQ(px::FindLineHandle(h, px::kLineKindBmpReader), nullptr);
    // The object is gone and h dangles, so the registry has to answer from the address alone,
    // without looking into the object.
    EXPECT_FALSE(px::DestroyLineHandle(h, px::kLineKindBmpReader));
}

TEST(FormatFrame, ResultBlockIsZeroedAndFreedUnlessReleased) {
    {
        px::ResultBlock b;
        EXPECT_EQ(b.Allocate(0), PX_ERR_BADARG);
        EXPECT_EQ(b.Allocate(px::kGlobalAllocLimit), PX_ERR_BADARG);
        // The two refused sizes leave the block empty, and the same object can still be filled.
        ASSERT_EQ(b.Allocate(64), 0u);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(b.Data()[i], 0);
        // Destroyed without Release: freed (ASan reports a leak otherwise).
    }
    px::ResultBlock b;
    ASSERT_EQ(b.Allocate(16), 0u);
    b.Data()[3] = 7;
    // Release hands the memory over: the block forgets it, so Data() is null, and the test now has
    // to call GlobalFree.
    HGLOBAL h = b.Release();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(h))[3], 7);
    GlobalUnlock(h);
    GlobalFree(h);
}

}  // namespace
