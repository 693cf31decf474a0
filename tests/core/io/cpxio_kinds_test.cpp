// Behaviour of each kind of data source and destination beyond the shared
// contract: memory bounds, growth, the null sink, file modes, user
// callbacks, handles and pipes, and CopyFrom.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "support/test_platform.h"
#include "tests/core/io/io_test_env.h"

namespace {

using iotest::IOPtr;
using iotest::UserModel;

// ---- memory ----

TEST(CPXIOMemory, NewObjectIsClosed) {
    // Nothing is opened here, so these are the starting values every later open builds on.
    CPXIO_Memory m;
    EXPECT_EQ(m.Kind(), CPXIO::kKindClosed);
    EXPECT_FALSE(m.IsWritable());
    EXPECT_FALSE(m.IsAppend());
    EXPECT_FALSE(m.IsValid());
}

TEST(CPXIOMemory, OpeningNeedsABufferAndASize) {
    // Each refused open must leave the object closed, so the four failures can run on one object
    // and the last open still starts fresh.
    uint8_t buf[4];
    CPXIO_Memory m;
    EXPECT_FALSE(m.OpenSource(nullptr, 4));
    EXPECT_FALSE(m.OpenSource(buf, 0));
    EXPECT_FALSE(m.OpenDest(nullptr, 4, FALSE));
    EXPECT_FALSE(m.OpenDest(buf, 0, FALSE));
    EXPECT_EQ(m.Kind(), CPXIO::kKindClosed);
    EXPECT_TRUE(m.OpenDest(buf, 4, TRUE));
    EXPECT_TRUE(m.IsAppend());
    EXPECT_TRUE(m.IsValid());
}

// Ten bytes give the data positions 0 to 9, plus 10 as the end. From the start the offset must be
// below the capacity, while offset 0 from the end gives 10, so the two origins have different
// upper bounds.
TEST(CPXIOMemory, SeekBoundsOfATenByteSource) {
    uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CPXIO_Memory m;
    ASSERT_TRUE(m.OpenSource(data, 10));
    uint32_t pos = 0;
    EXPECT_TRUE(m.Seek(9, CPXIO::kSeekStart));
    EXPECT_FALSE(m.Seek(10, CPXIO::kSeekStart)) << "a seek to exactly the capacity from the start fails";
    // The refused seek to 10 leaves the position of the seek before it.
    EXPECT_TRUE(m.GetPos(&pos));
    EXPECT_EQ(pos, 9u);
    EXPECT_TRUE(m.Seek(0, CPXIO::kSeekEnd));
    EXPECT_TRUE(m.GetPos(&pos));
    EXPECT_EQ(pos, 10u);
    EXPECT_TRUE(m.IsEOF());
    EXPECT_FALSE(m.Seek(1, CPXIO::kSeekEnd));
    EXPECT_FALSE(m.Seek(-1, CPXIO::kSeekStart));
    // The failed seeks moved nothing, so the position is still 10 and one step further would be
    // 11.
    EXPECT_FALSE(m.Seek(1, CPXIO::kSeekCurrent)) << "position 11";
}

TEST(CPXIOMemory, SeekFromTheEndNeverLandsBeforeTheStart) {
    uint8_t data[10] = {};
    CPXIO_Memory m;
    ASSERT_TRUE(m.OpenSource(data, 10));
    // Position 4 is neither the start nor the end, so a failed seek that moved or clamped the
    // position would show.
    ASSERT_TRUE(m.Seek(4, CPXIO::kSeekStart));
    // -11 is the first offset too low, since 10 - 11 = -1. INT_MIN has no positive counterpart in
    // 32 bits, so a bounds check that negates the offset would go wrong on it.
    for (int32_t offset : {-11, -1000, INT_MIN}) {
        EXPECT_FALSE(m.Seek(offset, CPXIO::kSeekEnd)) << offset;
        uint32_t pos = 0;
        m.GetPos(&pos);
        EXPECT_EQ(pos, 4u) << offset;
    }
    // 10 - 10 = 0 is the lowest position allowed. The byte starts as 0xFF, so the 0 can only come
    // from the source.
    EXPECT_TRUE(m.Seek(-10, CPXIO::kSeekEnd));
    uint8_t b = 0xFF;
    EXPECT_EQ(m.Read(&b, 1), 1u);
    EXPECT_EQ(b, 0);
}

TEST(CPXIOMemory, DestinationReadsUpToItsEnd) {
    uint8_t buf[16];
    memset(buf, 0x55, sizeof buf);
    CPXIO_Memory m;
    ASSERT_TRUE(m.OpenDest(buf, sizeof buf, FALSE));
    EXPECT_TRUE(m.WriteBytes("123456", 6));
    EXPECT_TRUE(m.Rewind());
    uint32_t size = 0;
    // The size is the end of the written data, 6, and not the capacity of 16. Rewinding lowers the
    // position but not the end, and the read below stops there although it asks for 16 bytes.
    EXPECT_TRUE(m.GetSize(&size));
    EXPECT_EQ(size, 6u);
    uint8_t back[16];
    EXPECT_EQ(m.Read(back, 16), 6u);
    EXPECT_EQ(memcmp(back, "123456", 6), 0);
    EXPECT_TRUE(m.IsEOF());
    // A seek forward while writable moves the end with it.
    EXPECT_TRUE(m.Seek(12, CPXIO::kSeekStart));
    EXPECT_EQ(m.End(), 12u);
    // 12 - 2 = 10. A seek backwards moves only the position; the end stays at 12.
    EXPECT_TRUE(m.Seek(-2, CPXIO::kSeekEnd));
    EXPECT_EQ(m.Position(), 10u);
    EXPECT_EQ(m.End(), 12u);
}

TEST(CPXIOMemory, WriteThatDoesNotFitChangesNothing) {
    uint8_t buf[8] = {};
    CPXIO_Memory m;
    ASSERT_TRUE(m.OpenDest(buf, sizeof buf, FALSE));
    // Position 5 of 8 leaves room for three bytes, which the cases below must not get past.
    ASSERT_TRUE(m.WriteBytes("abcde", 5));
    // The arithmetic has to be done wider than 32 bits. In 32 bits 5 + 0xFFFFFFFF is 4, which
    // seems to fit in 8, and 0xFFFFFFFF * 0xFFFFFFFF is 1, which seems to need only one byte.
    struct Case {
        uint32_t size, count;
    } cases[] = {
        {1, 4},                  // one byte too many
        {4, 1},                  // the same as one item
        {0x10000, 0x10000},      // size * count wraps to 0 in 32 bits
        {0x80000000u, 2},        // wraps to 0
        {1, 0xFFFFFFFFu},        // position + n wraps in 32 bits
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(m.Write("zzzz", c.size, c.count)) << c.size << " x " << c.count;
        EXPECT_EQ(m.Position(), 5u);
        EXPECT_EQ(m.End(), 5u);
    }
    // The three bytes after the text are still zero, so a refused write does not store the part
    // that would have fitted.
    EXPECT_EQ(memcmp(buf, "abcde\0\0\0", 8), 0);
    EXPECT_TRUE(m.Write("xyz", 1, 3)) << "exactly to the capacity";
    EXPECT_EQ(m.End(), 8u);
    // The end is now at the capacity, and a caller's buffer never grows, so even one byte is
    // refused.
    EXPECT_FALSE(m.WriteBytes("!", 1));
}

// ---- dynamic memory ----

TEST(CPXIODynamicMemory, GrowsToMultiplesOf4096) {
    CPXIO_DynamicMemory d;
    ASSERT_TRUE(d.OpenDest(FALSE));
    // An opened destination already owns two steps of 4096 bytes before anything is written.
    EXPECT_EQ(d.Capacity(), 8192u);
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(d.WriteBytes(data.data(), 5000));
    EXPECT_EQ(d.Capacity(), 8192u);
    // 5000 + 1000 * 5 = 10000 is more than 8192, so the capacity is rounded up to 3 * 4096 =
    // 12288.
    EXPECT_TRUE(d.Write(data.data() + 5000, 1000, 5));
    EXPECT_EQ(d.Capacity(), 12288u);
    uint32_t size = 0;
    EXPECT_TRUE(d.GetSize(&size));
    EXPECT_EQ(size, 10000u);
    // 10000 + 2288 = 12288 fills the block without growing it. The next byte needs 12289, which
    // rounds up to 16384.
    EXPECT_TRUE(d.WriteBytes(data.data(), 2288));
    EXPECT_EQ(d.Capacity(), 12288u) << "exactly full";
    EXPECT_TRUE(d.WriteBytes(data.data(), 1));
    EXPECT_EQ(d.Capacity(), 16384u);
    // Reads go on from the current position, so the data is only reachable after a rewind. The
    // first 5000 bytes have been through two growths by now.
    EXPECT_TRUE(d.Rewind());
    std::vector<uint8_t> back(10000);
    EXPECT_EQ(d.Read(back.data(), 10000), 10000u);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(d.Close());
    // Close also clears the buffer pointer, so a pointer fetched earlier must not be used after
    // it.
    EXPECT_EQ(d.Buffer(), nullptr);
    EXPECT_FALSE(d.IsValid());
}

// With the position at 4, the three sizes need 0x100000003, 0xFFFFF005 and 0x100000000 bytes. The
// second still fits in 32 bits, but rounding it up to a multiple of 4096 gives 0x100000000, so the
// rounding needs its own overflow check.
TEST(CPXIODynamicMemory, ImpossibleGrowthFailsWithTheOldBufferIntact) {
    CPXIO_DynamicMemory d;
    ASSERT_TRUE(d.OpenDest(TRUE));
    EXPECT_TRUE(d.IsAppend());
    ASSERT_TRUE(d.WriteBytes("keep", 4));
    const uint8_t* before = d.Buffer();
    // Sizes whose rounded capacity would wrap in 32 bits.
    for (uint32_t n : {0xFFFFFFFFu, 0xFFFFF001u, 0xFFFFFFFCu}) {
        // The source holds only two bytes, so the size has to be refused before any copying
        // starts.
        EXPECT_FALSE(d.WriteBytes("x", n)) << n;
        // An equal pointer shows that the old block was neither moved nor replaced while the
        // growth was attempted.
        EXPECT_EQ(d.Buffer(), before);
        EXPECT_EQ(d.Capacity(), 8192u);
        EXPECT_EQ(d.Position(), 4u);
        EXPECT_EQ(d.End(), 4u);
    }
    EXPECT_FALSE(d.Write("x", 0x10000, 0x10000)) << "size * count beyond 32 bits";
    EXPECT_EQ(memcmp(d.Buffer(), "keep", 4), 0);
    d.Close();
}

TEST(CPXIODynamicMemory, GapsLeftBySeeksReadAsZeros) {
    CPXIO_DynamicMemory d;
    ASSERT_TRUE(d.OpenDest(FALSE));
    // The destination is writable, so this seek moves the end to 100 although nothing has been
    // stored there. Those 100 bytes must read as zeros and not as leftover heap contents.
    ASSERT_TRUE(d.Seek(100, CPXIO::kSeekStart));
    ASSERT_TRUE(d.WriteBytes("x", 1));
    // The position is 101 after the write, so this offset aims at 9000, past the capacity of 8192.
    // Only a write can grow the block.
    ASSERT_TRUE(d.Seek(9000 - 101, CPXIO::kSeekCurrent) == FALSE) << "seeks stay below the capacity";
    // 8191 is the last position a seek from the start can reach. The two bytes written next go to
    // 8191 and 8192, so a single write crosses the old capacity and the end becomes 8193.
    ASSERT_TRUE(d.Seek(8191, CPXIO::kSeekStart));
    ASSERT_TRUE(d.WriteBytes("yz", 2));  // grows to 12288
    ASSERT_TRUE(d.Rewind());
    std::vector<uint8_t> back(8193);
    ASSERT_EQ(d.Read(back.data(), 8193), 8193u);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(back[i], 0) << i;
    EXPECT_EQ(back[100], 'x');
    EXPECT_EQ(back[8191], 'y');
    d.Close();
}

TEST(CPXIODynamicMemory, AssignmentSharesTheBlockUntilOneIsClosed) {
    CPXIO_DynamicMemory a;
    ASSERT_TRUE(a.OpenDest(FALSE));
    ASSERT_TRUE(a.WriteBytes("abc", 3));
    CPXIO_DynamicMemory b;
    // Assignment copies the state and the pointer but not the bytes, so both objects now refer to
    // one block.
    b = a;
    EXPECT_EQ(b.Kind(), CPXIO::kKindDynamicMemory);
    EXPECT_EQ(b.Buffer(), a.Buffer());
    EXPECT_EQ(b.End(), 3u);
    // After this a still points at the freed block, so it must be neither used nor closed; the
    // test just lets it go out of scope.
    EXPECT_TRUE(b.Close());  // one close frees the block
}

// ---- null ----

TEST(CPXIONull, CountsWritesAndSeeks) {
    CPXIO_Null n;
    ASSERT_TRUE(n.OpenDest(0));
    EXPECT_TRUE(n.IsWritable());
    // The data pointer is never looked at, so null is accepted. 7 * 3 = 21 bytes are added to both
    // the position and the size.
    EXPECT_TRUE(n.Write(nullptr, 7, 3));
    EXPECT_TRUE(n.Seek(5, CPXIO::kSeekStart));
    uint32_t size = 0, pos = 0;
    EXPECT_TRUE(n.GetSize(&size));
    EXPECT_TRUE(n.GetPos(&pos));
    EXPECT_EQ(size, 21u);
    EXPECT_EQ(pos, 5u);
    // 5 + 30 = 35 lies past the old size of 21, and the size follows the position up. It does not
    // follow it down, as the seek to 5 above and the one to 30 below show.
    EXPECT_TRUE(n.Seek(30, CPXIO::kSeekCurrent));
    n.GetSize(&size);
    EXPECT_EQ(size, 35u) << "a seek raises the size";
    EXPECT_TRUE(n.Seek(-5, CPXIO::kSeekEnd));
    n.GetPos(&pos);
    n.GetSize(&size);
    EXPECT_EQ(pos, 30u);
    EXPECT_EQ(size, 35u);
    // Going past the size is allowed from the current position but not from the end. An origin of
    // 7 is refused as well.
    EXPECT_FALSE(n.Seek(1, CPXIO::kSeekEnd));
    EXPECT_FALSE(n.Seek(0, 7));
    EXPECT_FALSE(n.IsEOF());
    uint8_t b[4] = {9, 9, 9, 9};
    EXPECT_EQ(n.Read(b, 4), 0u) << "without option bit 0 reads deliver nothing";
    EXPECT_EQ(b[0], 9);
}

TEST(CPXIONull, PositionsBeforeTheStartOrPast32BitsFail) {
    CPXIO_Null n;
    ASSERT_TRUE(n.OpenDest(0));
    // Position and size are both 10 here, so -11 gives -1 from either of them.
    ASSERT_TRUE(n.Write(nullptr, 1, 10));
    uint32_t pos = 0, size = 0;
    // The offset from the start is taken as signed here: -1 is refused and does not become
    // 0xFFFFFFFF.
    EXPECT_FALSE(n.Seek(-1, CPXIO::kSeekStart));
    EXPECT_FALSE(n.Seek(-11, CPXIO::kSeekCurrent));
    EXPECT_FALSE(n.Seek(-11, CPXIO::kSeekEnd));
    n.GetPos(&pos);
    n.GetSize(&size);
    EXPECT_EQ(pos, 10u);
    EXPECT_EQ(size, 10u);
    EXPECT_FALSE(n.Write(nullptr, 0x10000, 0x10000));
    // 10 + 0xFFFFFFF6 = 0x100000000 no longer fits in 32 bits. One byte less gives 0xFFFFFFFF, the
    // largest size that can be counted, and is accepted.
    EXPECT_FALSE(n.Write(nullptr, 1, 0xFFFFFFF6u));
    EXPECT_TRUE(n.Write(nullptr, 1, 0xFFFFFFF5u));
    n.GetSize(&size);
    EXPECT_EQ(size, 0xFFFFFFFFu);
}

TEST(CPXIONull, OptionBit0ReadsZeros) {
    CPXIO_Null n;
    ASSERT_TRUE(n.OpenDest(CPXIO_Null::kReadsDeliverZeros));
    uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    // The read succeeds although the size is still 0, so reads are not limited by the size. They
    // advance the position and raise the size to 6, as a write would.
    EXPECT_EQ(n.Read(b, 6), 6u);
    for (uint8_t v : b) EXPECT_EQ(v, 0);
    uint32_t size = 0;
    n.GetSize(&size);
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(n.Close());
    EXPECT_EQ(n.Kind(), CPXIO::kKindClosed);
}

// ---- file ----

class CPXIOFileTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so each one gets its own TempDir object.
    iotest::TempDir dir_;
};

TEST_F(CPXIOFileTest, OpeningRules) {
    CPXIO_File f;
    // The open methods are overloaded for narrow and wide paths, so a bare nullptr would be
    // ambiguous and needs the cast.
    EXPECT_FALSE(f.OpenSource(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(f.OpenSource(""));
    EXPECT_FALSE(f.OpenSource(dir_.File("missing").c_str()));
    EXPECT_FALSE(f.OpenDest(static_cast<const char*>(nullptr), FALSE));
    EXPECT_FALSE(f.OpenDest("", TRUE));
    // Append creates a missing file but not the missing folders above it.
    EXPECT_FALSE(f.OpenDest(dir_.File("no/such/dir").c_str(), TRUE));
    EXPECT_EQ(f.Kind(), CPXIO::kKindClosed);
    EXPECT_FALSE(f.IsValid());
    // The value 5 shows that a failed query sets its output to 0 and does not leave it alone.
    uint32_t v = 5;
    EXPECT_FALSE(f.GetSize(&v));
    EXPECT_EQ(v, 0u);
    v = 5;
    EXPECT_FALSE(f.GetPos(&v));
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(f.Close()) << "no file";
}

TEST_F(CPXIOFileTest, EndOfFileOnceAReadMetTheEnd) {
    std::string path = dir_.File("three");
    iotest::WriteFileBytes(path, {1, 2, 3});
    CPXIO_File f;
    ASSERT_TRUE(f.OpenSource(path.c_str()));
    uint8_t b[3];
    // All three bytes asked for arrive, so the stream has not run into the end yet. A memory
    // source differs: it reports the end as soon as its position gets there.
    EXPECT_EQ(f.Read(b, 3), 3u);
    EXPECT_FALSE(f.IsEOF()) << "at the end, but no read has met it yet";
    EXPECT_EQ(f.Read(b, 1), 0u);
    EXPECT_TRUE(f.IsEOF());
    // Rewinding also clears the end-of-file state, otherwise the stream would still report it at
    // position 0.
    EXPECT_TRUE(f.Rewind());
    EXPECT_FALSE(f.IsEOF());
    EXPECT_TRUE(f.Close());
}

TEST_F(CPXIOFileTest, TwoByteReadAtTheLastByte) {
    std::string path = dir_.File("three");
    iotest::WriteFileBytes(path, {1, 2, 3});
    CPXIO_File f;
    ASSERT_TRUE(f.OpenSource(path.c_str()));
    ASSERT_TRUE(f.Seek(2, CPXIO::kSeekStart));
    uint8_t b[2] = {0, 0};
    // A short read returns the number of bytes it got, so callers have to compare the count and
    // not just test it for zero.
    EXPECT_EQ(f.Read(b, 2), 1u);
    EXPECT_EQ(b[0], 3);
    f.Close();
}

TEST_F(CPXIOFileTest, DestinationWithoutAppendTruncates) {
    std::string path = dir_.File("old");
    iotest::WriteFileBytes(path, {1, 2, 3, 4, 5});
    CPXIO_File f;
    ASSERT_TRUE(f.OpenDest(path.c_str(), FALSE));
    EXPECT_FALSE(f.IsAppend());
    uint32_t size = 99;
    // The old five bytes are gone as soon as the file is open, before anything is written.
    EXPECT_TRUE(f.GetSize(&size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(f.WriteBytes("ab", 2));
    // The two bytes may still sit in the stream's buffer, and without a flush the size on disk
    // could come out as 0.
    EXPECT_TRUE(f.GetSize(&size)) << "flushed before measuring";
    EXPECT_EQ(size, 2u);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(iotest::ReadFileBytes(path), (std::vector<uint8_t>{'a', 'b'}));
}

TEST_F(CPXIOFileTest, AppendCreatesAMissingFile) {
    std::string path = dir_.File("new");
    CPXIO_File f;
    ASSERT_TRUE(f.OpenDest(path.c_str(), TRUE));
    EXPECT_TRUE(f.IsAppend());
    EXPECT_TRUE(f.IsWritable());
    // Opening creates the file; it does not wait for the first write.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(f.WriteBytes("xyz", 3));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(iotest::ReadFileBytes(path), (std::vector<uint8_t>{'x', 'y', 'z'}));
}

// Append here means keeping the contents, not writing at the end as mode "a" of fopen does. The
// position starts at 0, so a caller who wants to add data has to seek to the end first.
TEST_F(CPXIOFileTest, AppendKeepsAnExistingFileAndStartsAtItsStart) {
    std::string path = dir_.File("old");
    iotest::WriteFileBytes(path, {'1', '2', '3', '4', '5'});
    CPXIO_File f;
    ASSERT_TRUE(f.OpenDest(path.c_str(), TRUE));
    uint32_t size = 0, pos = 99;
    EXPECT_TRUE(f.GetSize(&size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(f.GetPos(&pos));
    EXPECT_EQ(pos, 0u);
    // Read, then write without a seek in between: the stream switches
    // direction correctly.
    uint8_t b[2];
    // C streams require a positioning call between a read and a write, which the class has to
    // supply itself. The read leaves the position at 2, the write replaces '3' and '4', and the
    // next read finds '5' at position 4.
    EXPECT_EQ(f.Read(b, 2), 2u);
    EXPECT_TRUE(f.WriteBytes("ab", 2));
    EXPECT_EQ(f.Read(b, 1), 1u);
    EXPECT_EQ(b[0], '5');
    // Without this seek the write would rely on the position the read left; with it the 'Z'
    // becomes the sixth byte.
    EXPECT_TRUE(f.Seek(0, CPXIO::kSeekEnd));
    EXPECT_TRUE(f.WriteBytes("Z", 1));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(iotest::ReadFileBytes(path), (std::vector<uint8_t>{'1', '2', 'a', 'b', '5', 'Z'}));
}

TEST_F(CPXIOFileTest, SeekFromTheStartTakesTheOffsetAsUnsigned) {
    std::string path = dir_.File("f");
    iotest::WriteFileBytes(path, {1, 2, 3});
    CPXIO_File f;
    ASSERT_TRUE(f.OpenDest(path.c_str(), TRUE));
    // As unsigned, -2 is 4294967294, far past the three bytes of the file, and the seek still
    // succeeds. Nothing is written there, so the file does not grow.
    EXPECT_TRUE(f.Seek(-2, CPXIO::kSeekStart)) << "position 0xFFFFFFFE";
    uint32_t pos = 0;
    EXPECT_TRUE(f.GetPos(&pos));
    EXPECT_EQ(pos, 0xFFFFFFFEu);
    EXPECT_TRUE(f.Seek(-1, CPXIO::kSeekCurrent));
    EXPECT_FALSE(f.Seek(0, 3));
    f.Close();
}

TEST_F(CPXIOFileTest, WidePathsWithNonAsciiNames) {
    PXTEST_NEEDS_STANDIN("file names go through the ANSI code page, UTF-8 only in the stand-in");
#ifdef PX6_WIN32_STANDIN
    // "Bild-ü-日本-😀.bin" in UTF-16, with a surrogate pair.
    const char16_t wideName[] = u"Bild-\u00FC-\u65E5\u672C-\U0001F600.bin";
    const std::string utf8Name = "Bild-\xC3\xBC-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.bin";
    std::u16string widePath;
    // Widening byte by byte is right only for an ASCII folder path. The cast through unsigned char
    // keeps a byte above 0x7F from being sign-extended.
    for (char c : dir_.Path() + "/") widePath.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    widePath += wideName;

    CPXIO_File dest;
    ASSERT_TRUE(dest.OpenDest(widePath.c_str(), FALSE));
    // A wide path is kept in its narrow form, so GetName returns the same kind of string for both
    // overloads.
    EXPECT_EQ(std::string(dest.GetName()), dir_.File(utf8Name)) << "the name is the ANSI (UTF-8) form";
    EXPECT_TRUE(dest.WriteBytes("wide", 4));
    EXPECT_TRUE(dest.Close());
    EXPECT_EQ(iotest::ReadFileBytes(dir_.File(utf8Name)), (std::vector<uint8_t>{'w', 'i', 'd', 'e'}));

    CPXIO_File src;
    ASSERT_TRUE(src.OpenSource(widePath.c_str()));
    uint8_t b[4];
    EXPECT_EQ(src.Read(b, 4), 4u);
    EXPECT_EQ(memcmp(b, "wide", 4), 0);
    EXPECT_TRUE(src.Close());

    CPXIO_File bad;
    // 0xD800 opens a surrogate pair, but 'b' does not complete it, so the name has no UTF-8 form
    // and the open is refused.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_FALSE(bad.OpenSource(lone)) << "an unpaired surrogate names no file here";
    EXPECT_FALSE(bad.OpenSource(static_cast<const WCHAR*>(nullptr)));
    EXPECT_FALSE(bad.OpenDest(u"", FALSE));
#endif
}

TEST_F(CPXIOFileTest, LongNamesAreCutTo259Characters) {
    std::string base = dir_.Path() + "/";
    // The last part stays at 250 characters because common file systems allow about 255 for one
    // name. The open can therefore succeed while the name the object keeps is cut.
    std::string path = base + std::string(250, 'n');  // past 259 with the folder
    CPXIO_File f;
    ASSERT_TRUE(f.OpenDest(path.c_str(), FALSE));
    EXPECT_EQ(std::string(f.GetName()), path.substr(0, 259));
    f.Close();
}

// ---- user callbacks ----

TEST(CPXIOUser, OpeningNeedsTheCallbacksAndASuccessfulOpen) {
    using M = UserModel;
    UserModel m;
    CPXIO_User u;
    // These three calls leave out the read, close and write callbacks in turn. The check comes
    // before the open callback, so nothing has to be undone.
    EXPECT_FALSE(u.OpenSource(M::Open, nullptr, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value()));
    EXPECT_FALSE(u.OpenSource(M::Open, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, nullptr, m.Value()));
    EXPECT_FALSE(u.OpenDest(M::Open, nullptr, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value(),
                            FALSE));
    EXPECT_EQ(m.Calls(), 0) << "nothing is called when a callback is missing";
    m.openResult = FALSE;
    EXPECT_FALSE(u.OpenSource(M::Open, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value()));
    EXPECT_EQ(m.opens, 1);
    // A refused open is the only call: the close callback does not run for something that never
    // opened.
    EXPECT_EQ(m.Calls(), 1);
    EXPECT_EQ(u.Kind(), CPXIO::kKindClosed);
}

TEST(CPXIOUser, DestinationWithoutReadIsNotValid) {
    using M = UserModel;
    UserModel m;
    CPXIO_User u;
    ASSERT_TRUE(u.OpenDest(M::Open, M::Write, nullptr, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value(),
                           TRUE));
    EXPECT_TRUE(u.IsAppend());
    // Writing works without a read callback, but IsValid also wants reading, so a false result
    // does not mean that the object is closed.
    EXPECT_FALSE(u.IsValid());
    uint8_t b[2];
    EXPECT_EQ(u.Read(b, 2), 0u) << "refused, not a call through NULL";
    EXPECT_TRUE(u.WriteBytes("ok", 2));
    EXPECT_TRUE(u.Close());
    EXPECT_EQ(m.closes, 1);
}

TEST(CPXIOUser, FailingCallbacksAreFailures) {
    using M = UserModel;
    UserModel m;
    m.data = {1, 2, 3, 4};
    CPXIO_User u;
    ASSERT_TRUE(u.OpenDest(M::Open, M::Write, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value(),
                           FALSE));
    // The failures are switched on after opening, so the object is open and each call below
    // reaches a callback that fails.
    m.readFails = m.writeFails = m.seekFails = true;
    m.closeResult = FALSE;
    uint8_t b[4];
    EXPECT_EQ(u.Read(b, 4), 0u);
    EXPECT_FALSE(u.ReadExact(b, 1));
    EXPECT_FALSE(u.WriteBytes("x", 1));
    EXPECT_FALSE(u.Seek(0, CPXIO::kSeekStart));
    CPXIO_DynamicMemory d;
    ASSERT_TRUE(d.OpenDest(FALSE));
    EXPECT_EQ(d.CopyFrom(u, 4), PX_ERR_READ);
    // Copying 0 bytes succeeds although every write would fail, because there is nothing to pass
    // on.
    EXPECT_EQ(u.CopyFrom(d, 0), 0u);
    ASSERT_TRUE(d.WriteBytes("abc", 3));
    // The write left d at its end. Without the rewind the copy would fail on reading and never
    // reach the failing write.
    ASSERT_TRUE(d.Rewind());
    EXPECT_EQ(u.CopyFrom(d, 3), PX_ERR_WRITE);
    EXPECT_FALSE(u.Close()) << "the close callback's result";
    // The object is closed even though the callback reported a failure, so Close cannot be tried
    // again.
    EXPECT_EQ(u.Kind(), CPXIO::kKindClosed);
    d.Close();
}

TEST(CPXIOUser, CallbackValuesPassThrough) {
    using M = UserModel;
    UserModel m;
    m.data = {9, 8, 7};
    CPXIO_User u;
    ASSERT_TRUE(u.OpenSource(M::Open, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value()));
    EXPECT_EQ(u.UserValue(), m.Value());
    EXPECT_FALSE(u.IsWritable());
    EXPECT_TRUE(u.Seek(1, CPXIO::kSeekStart));
    uint32_t pos = 0;
    EXPECT_TRUE(u.GetPos(&pos));
    EXPECT_EQ(pos, 1u);
    // The model now claims more bytes than the two asked for. The count is cut to the request, or
    // a caller would take memory behind b for data.
    m.readOverreport = 100;  // a callback that claims more than was asked
    uint8_t b[2];
    EXPECT_EQ(u.Read(b, 2), 2u) << "never more than asked for";
    EXPECT_TRUE(u.IsEOF());
    EXPECT_TRUE(u.Close());
    EXPECT_EQ(m.opens, 1);
    EXPECT_EQ(m.closes, 1);
}

// ---- handles ----

TEST(CPXIOUserHandle, RefusesNullAndInvalidHandles) {
    CPXIO_UserHandle h;
    // Win32 uses both values for failure: CreateFile returns INVALID_HANDLE_VALUE, while
    // CreateEvent returns null.
    EXPECT_FALSE(h.OpenSource(nullptr));
    EXPECT_FALSE(h.OpenSource(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(h.OpenDest(nullptr, FALSE));
    EXPECT_FALSE(h.OpenDest(INVALID_HANDLE_VALUE, TRUE));
    EXPECT_EQ(h.Kind(), CPXIO::kKindClosed);
}

TEST(CPXIOUserHandle, SizeFailureIsReportedAsFailure) {
    // A handle that is not a file: GetFileSize fails.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    CPXIO_UserHandle h;
    // Opening accepts the event because it does not look at the handle's type. The mismatch only
    // shows when the handle is used.
    ASSERT_TRUE(h.OpenDest(event, FALSE));
    uint32_t size = 77, pos = 77;
    // GetFileSize reports failure as 0xFFFFFFFF, which must come out as FALSE and 0 and not as a
    // size of nearly 4 GB.
    EXPECT_FALSE(h.GetSize(&size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(h.GetPos(&pos));
    EXPECT_EQ(pos, 0u);
    uint8_t b[1];
    EXPECT_EQ(h.Read(b, 1), 0u);
    EXPECT_FALSE(h.WriteBytes("x", 1));
    EXPECT_TRUE(h.Close());
    CloseHandle(event);
}

TEST(CPXIOUserHandle, ThePipeNeitherSeeksNorHasAPosition) {
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    CPXIO_UserHandle dest, src;
    ASSERT_TRUE(dest.OpenDest(w, FALSE));
    ASSERT_TRUE(src.OpenSource(r));
    // The write comes first because reading an empty pipe waits for as long as its write end is
    // open.
    EXPECT_TRUE(dest.WriteBytes("pipe!", 5));
    uint32_t pos = 9, size = 9;
    EXPECT_FALSE(dest.Seek(0, CPXIO::kSeekStart));
    EXPECT_FALSE(dest.GetPos(&pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_FALSE(src.GetSize(&size)) << "a pipe has no size";
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(src.IsEOF());
    uint8_t b[8] = {};
    EXPECT_EQ(src.Read(b, 8), 5u) << "a pipe delivers what is there";
    EXPECT_EQ(memcmp(b, "pipe!", 5), 0);
    EXPECT_TRUE(dest.Close());
    EXPECT_EQ(GetFileType(w), FILE_TYPE_PIPE) << "the caller's handle stays open";
    // This closes the only write end, so the next read returns at once with 0 bytes. Were it still
    // open, that read would block for good.
    CloseHandle(w);
    EXPECT_EQ(src.Read(b, 8), 0u) << "the writer is gone";
    EXPECT_TRUE(src.Close());
    CloseHandle(r);
}

TEST(CPXIOUserHandle, AFileHandleKeepsItsPositionAcrossObjects) {
    iotest::TempDir dir;
    std::string path = dir.File("h");
    iotest::WriteFileBytes(path, {1, 2, 3, 4, 5, 6});
    // The share mode of 0 keeps the file from being opened a second time, so its bytes are
    // compared only after CloseHandle.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        CPXIO_UserHandle h;
        ASSERT_TRUE(h.OpenDest(file, TRUE));
        EXPECT_TRUE(h.IsAppend());
        // Append does not move the handle, so the seek to the end has to be explicit.
        EXPECT_TRUE(h.Seek(0, CPXIO::kSeekEnd));
        EXPECT_TRUE(h.WriteBytes("78", 2));
        // Offsets from the start are signed for handles, unlike in CPXIO_File, where -1 would be a
        // huge position. From the current position 8 - 9 = -1 fails too.
        EXPECT_FALSE(h.Seek(-1, CPXIO::kSeekStart)) << "before the start";
        EXPECT_FALSE(h.Seek(-9, CPXIO::kSeekCurrent));
        uint32_t pos = 0;
        EXPECT_TRUE(h.GetPos(&pos));
        EXPECT_EQ(pos, 8u);
        EXPECT_TRUE(h.Close());
    }
    // The position belongs to the handle, not to the object, so it is still 8 after h has been
    // closed and destroyed.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 8u);
    CloseHandle(file);
    EXPECT_EQ(iotest::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, '7', '8'}));
}

// ---- CopyFrom ----

// A memory source that counts the calls it gets.
class CountingSource : public CPXIO_Memory {
public:
    uint32_t Read(void* b, uint32_t n) override {
        // The call is recorded before the base class reads, so short and failed reads count as
        // well.
        ++reads;
        sizes.push_back(n);
        return CPXIO_Memory::Read(b, n);
    }
    // Going through the Read above means that a copy is counted whichever of the two methods it
    // calls.
    BOOL ReadExact(void* b, uint32_t n) override { return Read(b, n) == n; }
    int reads = 0;
    std::vector<uint32_t> sizes;
};

TEST(CPXIOCopyFrom, WholeBlocksThenSingleBytes) {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
    CountingSource src;
    ASSERT_TRUE(src.OpenSource(data.data(), 5000));
    CPXIO_DynamicMemory dest;
    ASSERT_TRUE(dest.OpenDest(FALSE));
    EXPECT_EQ(dest.CopyFrom(src, 5000), 0u);
    // 5000 = 4096 + 904: one whole block, then the remainder byte by byte. A source whose reads
    // are costly feels this in the tail.
    EXPECT_EQ(src.reads, 1 + 904);
    EXPECT_EQ(src.sizes.front(), 4096u);
    EXPECT_EQ(src.sizes.back(), 1u);
    EXPECT_EQ(memcmp(dest.Buffer(), data.data(), 5000), 0);
    dest.Close();
}

TEST(CPXIOCopyFrom, ShortSourceAndFullDestination) {
    uint8_t data[10] = {};
    CPXIO_Memory src;
    ASSERT_TRUE(src.OpenSource(data, 10));
    CPXIO_DynamicMemory dyn;
    ASSERT_TRUE(dyn.OpenDest(FALSE));
    // 11 bytes are less than a block, so they are read singly: ten reads succeed and the eleventh
    // finds nothing.
    EXPECT_EQ(dyn.CopyFrom(src, 11), PX_ERR_READ);
    uint8_t small[4];
    CPXIO_Memory full;
    ASSERT_TRUE(full.OpenDest(small, 4, FALSE));
    ASSERT_TRUE(src.Rewind());
    // 0xFFFFFFFF asks for the rest of the source, here 10 - 0 = 10 bytes. The destination holds
    // four, so the fifth byte fails as a write error.
    EXPECT_EQ(full.CopyFrom(src, 0xFFFFFFFFu), PX_ERR_WRITE);
    // The rest of a source whose position lies past its size: the count
    // stays 0xFFFFFFFF, so the copy asks for more than there is.
    using M = UserModel;
    UserModel m;
    m.data = {1, 2, 3};
    CPXIO_User user;
    ASSERT_TRUE(user.OpenSource(M::Open, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close, m.Value()));
    ASSERT_TRUE(user.Seek(5, CPXIO::kSeekStart));
    EXPECT_EQ(dyn.CopyFrom(user, 0xFFFFFFFFu), PX_ERR_READ);
    // One failed read ends the copy; it is neither repeated nor retried with single bytes.
    EXPECT_EQ(m.reads, 1);
    user.Close();
    dyn.Close();
}

}  // namespace
