// The contract every kind of data source and destination keeps, run as one
// table over the six kinds: reads, seeks, sizes, positions, the end test,
// writes, closing, names and validity.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/core/io/io_test_env.h"

namespace {

using iotest::IOPtr;

// Picks the branch in MakeSource and MakeDest. A new kind needs a branch in MakeDest, a row in
// kKinds and, if it has a read-only source, a branch in MakeSource.
enum class K { File, Memory, Dynamic, Null, User, Handle };

struct KindCase {
    const char* label;
    K k;
    uint32_t kind;
    const char* name;    // GetName; NULL: the path
    bool source;         // opens a read-only source over given bytes
    bool eofAtEnd;       // IsEOF turns TRUE once reads met the end
    bool readsBack;      // a destination reads back what was written
};

// GoogleTest finds this overload by name and uses it to show the parameter in messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const KindCase& k, std::ostream* os) { *os << k.label; }

// Builds the object under test for the current kind. The buffers, callback data and handles behind
// it are fixture members, so they outlive the IOPtr that a test body holds as a local.
class CPXIOContract : public ::testing::TestWithParam<KindCase> {
protected:
    void TearDown() override {
        // The tests opened these handles themselves, so they close them here, once the object that
        // used them is gone.
        for (HANDLE h : handles_) CloseHandle(h);
    }

    // Each byte equals its own offset, so a byte that was read tells where it came from.
    std::vector<uint8_t> Ten() {
        std::vector<uint8_t> v(10);
        std::iota(v.begin(), v.end(), uint8_t(0));
        return v;
    }

    // A source holding `bytes`; kinds without a source kind of their own get
    // a destination that was written and rewound.
    IOPtr MakeSource(const std::vector<uint8_t>& bytes) {
        switch (GetParam().k) {
            case K::File: {
                path_ = dir_.File("src.bin");
                iotest::WriteFileBytes(path_, bytes);
                auto* f = new CPXIO_File;
                EXPECT_TRUE(f->OpenSource(path_.c_str()));
                return IOPtr(f);
            }
            case K::Memory: {
                // The bytes are kept in a member because callers may pass a temporary, as in
                // MakeSource({7, 8, 9}), while the source is given a bare address. memory_ must
                // not be resized while that source is in use.
                memory_ = bytes;
                auto* m = new CPXIO_Memory;
                EXPECT_TRUE(m->OpenSource(memory_.data(), static_cast<uint32_t>(memory_.size())));
                return IOPtr(m);
            }
            case K::User: {
                model_.data = bytes;
                auto* u = new CPXIO_User;
                EXPECT_TRUE(u->OpenSource(M::Open, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof, M::Close,
                                          model_.Value()));
                return IOPtr(u);
            }
            case K::Handle: {
                path_ = dir_.File("src.bin");
                iotest::WriteFileBytes(path_, bytes);
                HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
                EXPECT_NE(h, INVALID_HANDLE_VALUE);
                handles_.push_back(h);
                auto* io = new CPXIO_UserHandle;
                EXPECT_TRUE(io->OpenSource(h));
                return IOPtr(io);
            }
            // Dynamic and Null end up here. For Null the write just moves the counters, so after
            // the rewind it reports size 10 and position 0 but has no bytes to read.
            default: {
                IOPtr d = MakeDest();
                EXPECT_TRUE(d->WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
                EXPECT_TRUE(d->Rewind());
                return d;
            }
        }
    }

    IOPtr MakeDest() {
        switch (GetParam().k) {
            case K::File: {
                path_ = dir_.File("dest.bin");
                auto* f = new CPXIO_File;
                EXPECT_TRUE(f->OpenDest(path_.c_str(), FALSE));
                return IOPtr(f);
            }
            case K::Memory: {
                // The buffer is larger than what the tests write. A size of 10 after ten bytes
                // therefore shows that the written length is reported, not the capacity of 64.
                memory_.assign(64, 0xEE);
                auto* m = new CPXIO_Memory;
                EXPECT_TRUE(m->OpenDest(memory_.data(), static_cast<uint32_t>(memory_.size()), FALSE));
                return IOPtr(m);
            }
            case K::Dynamic: {
                auto* d = new CPXIO_DynamicMemory;
                EXPECT_TRUE(d->OpenDest(FALSE));
                return IOPtr(d);
            }
            case K::Null: {
                auto* n = new CPXIO_Null;
                EXPECT_TRUE(n->OpenDest(0));
                return IOPtr(n);
            }
            case K::User: {
                auto* u = new CPXIO_User;
                EXPECT_TRUE(u->OpenDest(M::Open, M::Write, M::Read, M::Seek, M::GetPos, M::GetSize, M::Eof,
                                        M::Close, model_.Value(), FALSE));
                return IOPtr(u);
            }
            case K::Handle: {
                path_ = dir_.File("dest.bin");
                // Read access is requested as well as write access, because the destination test
                // reads its own output back through this handle.
                HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
                EXPECT_NE(h, INVALID_HANDLE_VALUE);
                handles_.push_back(h);
                auto* io = new CPXIO_UserHandle;
                EXPECT_TRUE(io->OpenDest(h, FALSE));
                return IOPtr(io);
            }
        }
        // Reached only for a value outside the enum, since each kind returns above.
        return nullptr;
    }

    using M = iotest::UserModel;
    iotest::TempDir dir_;
    // Holds the file made last; the name test compares GetName with it for the kind whose table
    // entry has no fixed name.
    std::string path_;
    std::vector<uint8_t> memory_;
    iotest::UserModel model_;
    std::vector<HANDLE> handles_;
};

// Ten bytes are read in fours: 4, 4, then a short read of 2, then 0. A short read is not a
// failure, and the position stays at 10 once the data is used up.
TEST_P(CPXIOContract, ReadsDeliverWhatRemains) {
    if (GetParam().k == K::Null) GTEST_SKIP() << "the null sink holds no bytes";
    IOPtr io = MakeSource(Ten());
    uint8_t buf[4];
    uint32_t pos = 99, size = 99;
    EXPECT_EQ(io->Read(buf, 4), 4u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[3], 3);
    EXPECT_FALSE(io->IsEOF());
    EXPECT_TRUE(io->GetPos(&pos));
    EXPECT_EQ(pos, 4u);
    EXPECT_TRUE(io->GetSize(&size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(io->Read(buf, 4), 4u);
    EXPECT_EQ(buf[0], 4);
    // Eight of ten bytes are consumed here, so the end must not be reported yet.
    EXPECT_FALSE(io->IsEOF());
    memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(io->Read(buf, 4), 2u);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(buf[1], 9);
    EXPECT_EQ(buf[2], 0xAA) << "nothing is written past what was delivered";
    // Kinds differ here: the UserHandle row of the table says that IsEOF stays FALSE even after a
    // short read.
    EXPECT_EQ(io->IsEOF() != FALSE, GetParam().eofAtEnd);
    EXPECT_EQ(io->Read(buf, 4), 0u);
    EXPECT_TRUE(io->GetPos(&pos));
    EXPECT_EQ(pos, 10u);
}

// Small sizes are checked on their own. ReadExact succeeds only if the full count is delivered, so
// it fails once the three bytes are gone, while Read reports 0.
TEST_P(CPXIOContract, OneAndTwoByteReads) {
    if (GetParam().k == K::Null) GTEST_SKIP();
    IOPtr io = MakeSource({7, 8, 9});
    uint8_t b[2] = {0, 0};
    EXPECT_TRUE(io->ReadExact(b, 1));
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(io->Read(b, 2), 2u);
    EXPECT_EQ(b[1], 9);
    EXPECT_FALSE(io->ReadExact(b, 1));
    EXPECT_EQ(io->Read(b, 2), 0u);
}

TEST_P(CPXIOContract, SeeksFromEveryOrigin) {
    // The null sink holds no bytes: its positions are checked, not its reads.
    const bool holdsBytes = GetParam().k != K::Null;
    IOPtr io = MakeSource(Ten());
    uint32_t pos = 0;
    // Checks the position, reads the byte there and steps back by one, so the caller's next
    // relative seek starts from the same place.
    auto expectByteAt = [&](uint32_t where) {
        EXPECT_TRUE(io->GetPos(&pos));
        EXPECT_EQ(pos, where);
        if (!holdsBytes) return;
        uint8_t b = 0xFF;
        EXPECT_EQ(io->Read(&b, 1), 1u);
        EXPECT_EQ(b, where);
        EXPECT_TRUE(io->Seek(-1, CPXIO::kSeekCurrent));
    };
    EXPECT_TRUE(io->Seek(9, CPXIO::kSeekStart));
    expectByteAt(9);
    EXPECT_TRUE(io->Seek(0, CPXIO::kSeekEnd));
    EXPECT_TRUE(io->GetPos(&pos));
    EXPECT_EQ(pos, 10u);
    // Offsets from the end are added to the size: 10 - 3 = 7. The following seeks go to 3, then 3
    // + 2 = 5, then 5 - 1 = 4.
    EXPECT_TRUE(io->Seek(-3, CPXIO::kSeekEnd));
    expectByteAt(7);
    EXPECT_TRUE(io->Seek(3, CPXIO::kSeekStart));
    EXPECT_TRUE(io->Seek(2, CPXIO::kSeekCurrent));
    expectByteAt(5);
    EXPECT_TRUE(io->Seek(-1, CPXIO::kSeekCurrent));
    expectByteAt(4);
    // Before the start, and an unknown origin: refused, position kept.
    EXPECT_FALSE(io->Seek(-11, CPXIO::kSeekEnd));
    EXPECT_FALSE(io->Seek(-5, CPXIO::kSeekCurrent));
    EXPECT_FALSE(io->Seek(0, 3));
    EXPECT_TRUE(io->GetPos(&pos));
    EXPECT_EQ(pos, 4u);
    uint32_t size = 0;
    EXPECT_TRUE(io->GetSize(&size));
    EXPECT_EQ(size, 10u) << "seeks inside the data leave the size";
    EXPECT_TRUE(io->Rewind());
    expectByteAt(0);
}

// Both write calls must fail, and the size must show that nothing was added.
TEST_P(CPXIOContract, SourcesRefuseWrites) {
    if (!GetParam().source) GTEST_SKIP() << "no read-only source of this kind";
    IOPtr io = MakeSource(Ten());
    EXPECT_FALSE(io->IsWritable());
    uint8_t b[2] = {1, 2};
    EXPECT_FALSE(io->WriteBytes(b, 2));
    EXPECT_FALSE(io->Write(b, 1, 2));
    uint32_t size = 0;
    EXPECT_TRUE(io->GetSize(&size));
    EXPECT_EQ(size, 10u);
}

TEST_P(CPXIOContract, DestinationsCountAndReadBack) {
    IOPtr io = MakeDest();
    EXPECT_TRUE(io->IsWritable());
    EXPECT_FALSE(io->IsAppend());
    const uint8_t text[] = "abcdefghij";
    EXPECT_TRUE(io->WriteBytes(text, 6));
    // Two items of two bytes add 4 to the 6 already written, which makes 10. The zero-length write
    // after it must succeed and leave size and position alone.
    EXPECT_TRUE(io->Write(text + 6, 2, 2));
    EXPECT_TRUE(io->WriteBytes(text, 0));
    uint32_t size = 0, pos = 0;
    EXPECT_TRUE(io->GetSize(&size));
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(io->GetPos(&pos));
    EXPECT_EQ(pos, 10u);
    EXPECT_TRUE(io->Rewind());
    uint8_t back[16] = {};
    if (GetParam().readsBack) {
        EXPECT_EQ(io->Read(back, 16), 10u);
        EXPECT_EQ(memcmp(back, text, 10), 0);
        // Overwrite in the middle: the size stays.
        EXPECT_TRUE(io->Seek(2, CPXIO::kSeekStart));
        EXPECT_TRUE(io->WriteBytes("XY", 2));
        EXPECT_TRUE(io->GetSize(&size));
        EXPECT_EQ(size, 10u);
        EXPECT_TRUE(io->Rewind());
        EXPECT_EQ(io->Read(back, 4), 4u);
        EXPECT_EQ(memcmp(back, "abXY", 4), 0);
    } else {
        // The null sink counts what it is given but delivers nothing back.
        EXPECT_EQ(io->Read(back, 16), 0u);
    }
}

// After Close the object still answers calls, but it reports the closed kind and is no longer
// valid.
TEST_P(CPXIOContract, KindNameValidityAndClose) {
    IOPtr io = GetParam().source ? MakeSource(Ten()) : MakeDest();
    EXPECT_EQ(io->Kind(), GetParam().kind);
    EXPECT_TRUE(io->IsValid());
    if (GetParam().name) {
        EXPECT_STREQ(io->GetName(), GetParam().name);
    } else {
        EXPECT_EQ(io->GetName(), path_);
    }
    EXPECT_TRUE(io->Close());
    EXPECT_EQ(io->Kind(), CPXIO::kKindClosed);
    EXPECT_FALSE(io->IsValid());
}

// Copying begins at the source's current position, not at its start: 5000 - 100 = 4900 bytes
// arrive. The limit 0xFFFFFFFF is larger than what is left, so the end of the source stops the
// copy, and that counts as success (0).
TEST_P(CPXIOContract, CopyFromCopiesTheRest) {
    if (GetParam().k == K::Null) GTEST_SKIP();
    std::vector<uint8_t> bytes(5000);
    // The pattern i * 7 modulo 256 repeats after 256 bytes, so a copy shifted by a smaller amount
    // fails the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    IOPtr src = MakeSource(bytes);
    ASSERT_TRUE(src->Seek(100, CPXIO::kSeekStart));
    CPXIO_DynamicMemory dest;
    ASSERT_TRUE(dest.OpenDest(FALSE));
    EXPECT_EQ(dest.CopyFrom(*src, 0xFFFFFFFFu), 0u);
    uint32_t size = 0;
    EXPECT_TRUE(dest.GetSize(&size));
    EXPECT_EQ(size, 4900u);
    EXPECT_EQ(memcmp(dest.Buffer(), bytes.data() + 100, 4900), 0);
    dest.Close();
}

// The one place where the kinds' differences are declared. The tests read these flags to skip or
// to choose the expected result, so a change in a kind's behaviour belongs here.
const KindCase kKinds[] = {
    {"File", K::File, CPXIO::kKindFile, nullptr, true, true, true},
    {"Memory", K::Memory, CPXIO::kKindMemory, "[Memory]", true, true, true},
    {"DynamicMemory", K::Dynamic, CPXIO::kKindDynamicMemory, "[DynamicMemory]", false, true, true},
    {"Null", K::Null, CPXIO::kKindNull, "[Null]", false, false, false},
    {"User", K::User, CPXIO::kKindUser, "[User]", true, true, true},
    {"UserHandle", K::Handle, CPXIO::kKindHandle, "[UserHandle]", true, false, true},
};

// The label becomes part of the test name, so labels must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, CPXIOContract, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.label; });

}  // namespace
