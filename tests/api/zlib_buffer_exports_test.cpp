// px6_ZDeflateBuffer and px6_ZInflateBuffer: output equal to Python's zlib
// for every level class and strategy, the single-call limits (one byte too
// small is 70), and argument checks.
#include <px6.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/own/own_format_test_util.h"

using owntest::Bytes;

namespace {

// Gives the same bytes on each call, which lets the tests compress it separately and compare the
// streams byte for byte.
Bytes Sample() { return owntest::Pattern(97, 23, 1, 3); }

// A capacity of 0 selects a roomy buffer of twice the input plus 64 bytes; any other value is the
// exact limit given to the export. The export returns the bytes written, or 0 on failure, so a
// failed call comes back as an empty vector with the error code still there to read.
Bytes Deflate(const Bytes& in, long level, DWORD flags, DWORD capacity = 0) {
    Bytes out(capacity ? capacity : in.size() * 2 + 64);
    const DWORD n = px6_ZDeflateBuffer(in.data(), static_cast<DWORD>(in.size()), out.data(),
                                       static_cast<DWORD>(out.size()), level, flags);
    out.resize(n);
    return out;
}

TEST(ZlibBuffers, RoundTripAndHeader) {
    const Bytes in = Sample();
    const Bytes z = Deflate(in, 9, 0);
    // Stops the test before z[0] and z[1] are read from a stream that is too short.
    ASSERT_GT(z.size(), 2u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
    // The two-byte zlib header: 0x78 means deflate with a 32 KB window, and 0xDA marks the highest
    // compression class. Together 0x78DA is 30938, a multiple of 31 as the format demands.
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0xDA);
    Bytes back(in.size());
    // The output buffer has exactly the original size, so inflating must succeed with no spare
    // room.
    EXPECT_EQ(px6_ZInflateBuffer(z.data(), static_cast<DWORD>(z.size()), back.data(), static_cast<DWORD>(back.size()),
                                 0),
              in.size());
    EXPECT_EQ(back, in);
}

// The first two fields go to the export and the last two to Python. They are kept apart because a
// clamped level or an ignored flag differs between the two sides.
struct LevelCase {
    long level;
    DWORD flags;
    int pyLevel;
    int pyStrategy;
};

// Out-of-range levels are clamped (12 is 9, -5 is zlib's default -1); only
// bits 8-9 of the flags choose the strategy.
TEST(ZlibBuffers, MatchesPythonZlibForLevelsAndStrategies) {
    if (!owntest::HaveReference()) GTEST_SKIP() << "/usr/bin/python3 needed";
    owntest::TempFolder dir;
    const std::string path = dir.File("in.bin");
    const Bytes in = Sample();
    ASSERT_TRUE(owntest::WriteFileBytes(path, in));
    // 0x100 to 0x300 give strategies 1 to 3 after a shift by 8. 0x400 is bit 10, outside the
    // strategy bits, so it has to match strategy 0.
    const LevelCase cases[] = {{9, 0, 9, 0},     {12, 0, 9, 0},    {-5, 0, -1, 0}, {1, 0, 1, 0},  {6, 0x100, 6, 1},
                               {6, 0x200, 6, 2}, {6, 0x300, 6, 3}, {6, 0x400, 6, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        // Python runs with 15 window bits and memory level 8, which also shape the stream, so the
        // comparison covers them too. The flush is needed because compress() alone may hold back
        // the end of the data.
        const std::string want = owntest::Capture(
            std::string(owntest::kPython) + " -c \"import zlib,sys; d=open(sys.argv[1],'rb').read(); o=zlib.compressobj(" +
            std::to_string(c.pyLevel) + ", zlib.DEFLATED, 15, 8, " + std::to_string(c.pyStrategy) +
            "); print((o.compress(d)+o.flush()).hex())\" " + path);
        EXPECT_EQ(owntest::Hex(Deflate(in, c.level, c.flags)), want) << "level " << c.level << " flags " << c.flags;
    }
}

TEST(ZlibBuffers, SingleCallLimits) {
    const Bytes in = Sample();
    const Bytes z = Deflate(in, 9, 0);
    // Also keeps z.size() - 1 below from wrapping around on an empty vector.
    ASSERT_FALSE(z.empty());
    // One byte too small for the compressed stream.
    EXPECT_TRUE(Deflate(in, 9, 0, static_cast<DWORD>(z.size() - 1)).empty());
    EXPECT_EQ(px6_GetLastError(), PX_ERR_ZLIB);
    // Exactly large enough.
    EXPECT_EQ(Deflate(in, 9, 0, static_cast<DWORD>(z.size())), z);
    // The failure just before left PX_ERR_ZLIB, so this also proves that a successful call resets
    // the code.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);

    // One byte short of the plain data: the call must fail with 0 and not report a partial result.
    Bytes small(in.size() - 1);
    EXPECT_EQ(px6_ZInflateBuffer(z.data(), static_cast<DWORD>(z.size()), small.data(),
                                 static_cast<DWORD>(small.size()), 0),
              0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_ZLIB);
    // Truncated and damaged streams.
    Bytes out(in.size());
    // The last four bytes of a zlib stream are its checksum. Cutting three leaves the compressed
    // data whole but the stream unfinished, which must still count as an error.
    EXPECT_EQ(px6_ZInflateBuffer(z.data(), static_cast<DWORD>(z.size() - 3), out.data(), static_cast<DWORD>(out.size()),
                                 0),
              0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_ZLIB);
    Bytes bad = z;
    // The low four bits of the first byte name the method, and deflate is 8. With 2 there the
    // header itself is invalid.
    bad[0] = 0x12;
    EXPECT_EQ(px6_ZInflateBuffer(bad.data(), static_cast<DWORD>(bad.size()), out.data(),
                                 static_cast<DWORD>(out.size()), 0),
              0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_ZLIB);
}

TEST(ZlibBuffers, MissingBuffersAreRefused) {
    uint8_t buf[64] = {};
    // A null input is refused because its length is 10; with length 0 the same null pointer is
    // accepted further down.
    EXPECT_EQ(px6_ZDeflateBuffer(nullptr, 10, buf, sizeof buf, 9, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ZDeflateBuffer(buf, 10, nullptr, 64, 9, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ZInflateBuffer(nullptr, 10, buf, sizeof buf, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ZInflateBuffer(buf, 10, nullptr, 64, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // An empty input compresses to an empty stream.
    const DWORD n = px6_ZDeflateBuffer(nullptr, 0, buf, sizeof buf, 9, 0);
    // Even with no data, a zlib stream carries its header and checksum.
    EXPECT_GT(n, 0u);
    uint8_t out[4];
    // Here 0 is the true output size, not a failure. Only the error code tells the two apart, so
    // it must be checked as well.
    EXPECT_EQ(px6_ZInflateBuffer(buf, n, out, sizeof out, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
}

}  // namespace
