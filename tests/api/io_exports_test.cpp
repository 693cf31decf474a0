// Data source and destination exports and the extension hook table,
// through the public header and the shared library only.
#include <px6.h>

#include "user_io_fake.h"
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace {

// Keeps a temporary folder for one test and removes it with everything inside at the end of the
// scope. Handles to files in it should be closed before that. Don't copy an object of this class,
// as the copy's destructor would remove the same folder.
class TempFolder {
public:
    TempFolder() : path_(pxtest::MakeTempFolder("px6_ioapi_")) {}
    ~TempFolder() {
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor. An empty path is skipped.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // Joins the names and creates nothing, so it can also name files that must not exist, or a
    // path such as "a/b" whose folder is missing.
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The assertion ends this helper only, not the calling test. Binary mode keeps the content byte
// for byte.
void PutFile(const std::string& path, const std::string& content) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

// Returns a marker text for a file that can't be opened, so a missing file is told apart from an
// empty one, which gives "".
std::string GetFile(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    // An int is needed here: in a char, the byte 0xFF could not be told from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    fclose(f);
    return s;
}

using Store = pxtest::UserIoFake;

TEST(IOExports, OpeningFailuresAndTheirCodes) {
    TempFolder dir;
    const std::string missing = dir.File("missing");
    const std::string noFolder = dir.File("a/b");
    uint8_t buf[4];
    // The openings are stored as functions and run inside the loop, so the last error can be read
    // straight after each one, before the next opening replaces it.
    struct Case {
        const char* what;
        std::function<HPXIO()> open;
        DWORD code;
    } cases[] = {
        {"missing file", [&] { return px6_OpenFileSource(missing.c_str()); }, PX_ERR_CANTOPEN},
        {"a folder", [&] { return px6_OpenFileSource(dir.Path().c_str()); }, PX_ERR_CANTOPEN},
        {"NULL path", [] { return px6_OpenFileSource(nullptr); }, PX_ERR_CANTOPEN},
        {"empty wide path", [] { return px6_OpenFileSourceW(PXTEST_W("")); }, PX_ERR_CANTOPEN},
        {"dest in a missing folder", [&] { return px6_OpenFileDest(noFolder.c_str(), FALSE); }, PX_ERR_CANTOPEN},
        {"wide dest NULL", [] { return px6_OpenFileDestW(nullptr, TRUE); }, PX_ERR_CANTOPEN},
        {"memory size 0", [&] { return px6_OpenMemorySource(buf, 0); }, PX_ERR_BADARG},
        {"memory NULL", [] { return px6_OpenMemorySource(nullptr, 4); }, PX_ERR_BADARG},
        {"memory dest NULL", [] { return px6_OpenMemoryDest(nullptr, 4, FALSE); }, PX_ERR_BADARG},
        {"memory dest size 0", [&] { return px6_OpenMemoryDest(buf, 0, TRUE); }, PX_ERR_BADARG},
        {"handle NULL", [] { return px6_OpenHandleSource(nullptr); }, PX_ERR_CANTOPEN},
        {"handle invalid", [] { return px6_OpenHandleDest(INVALID_HANDLE_VALUE, FALSE); }, PX_ERR_CANTOPEN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.open(), nullptr) << c.what;
        EXPECT_EQ(px6_GetLastError(), c.code) << c.what;
    }
    // A success clears the last error.
    HPXIO io = px6_OpenNullDest(0);
    // The loop has left an error code behind, so finding PX_ERR_OK below shows that a successful
    // opening resets it.
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
    px6_CloseDest(io);
}

TEST(IOExports, UserSourceWhoseOpenFailsIsNeverCalledAgain) {
    Store s;
    s.openResult = FALSE;
    EXPECT_EQ(px6_OpenUserSource(Store::Open, Store::Read, Store::Seek, Store::GetPos, Store::GetSize, Store::Eof,
                                 Store::Close, s.Value()),
              nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // One call in total, and that one the open: after a failed open, not even the close callback
    // may run.
    EXPECT_EQ(s.Calls(), 1);
    EXPECT_EQ(s.opens, 1);
    // A missing callback: refused before anything is called.
    Store t;
    // The second fake starts with its counters at zero. The source here lacks its seek callback
    // and the destination below its read callback; neither attempt may reach the open callback.
    EXPECT_EQ(px6_OpenUserSource(Store::Open, Store::Read, nullptr, Store::GetPos, Store::GetSize, Store::Eof,
                                 Store::Close, t.Value()),
              nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_OpenUserDest(Store::Open, Store::Write, nullptr, Store::Seek, Store::GetPos, Store::GetSize,
                               Store::Eof, Store::Close, FALSE, t.Value()),
              nullptr)
        << "a destination needs all eight";
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(t.Calls(), 0);
}

TEST(IOExports, UserDestinationRoundTrip) {
    Store s;
    HPXIO io = px6_OpenUserDest(Store::Open, Store::Write, Store::Read, Store::Seek, Store::GetPos, Store::GetSize,
                                Store::Eof, Store::Close, TRUE, s.Value());
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(px6_IsValidManager(io));
    EXPECT_TRUE(px6_Write(io, "hello", 5));
    // Moves back to offset 1 of the five bytes, so a request for 8 yields the remaining 4. The
    // buffer was zeroed, which ends the text for the string comparison.
    EXPECT_TRUE(px6_Seek(io, 1, 0));
    char b[8] = {};
    EXPECT_EQ(px6_Read(io, b, 8), 4u);
    EXPECT_STREQ(b, "ello");
    EXPECT_TRUE(px6_EOF(io));
    // Position and size are both 5 here, so this value alone doesn't show which of them is
    // returned; CloseReportsPositionOrSize separates the two.
    EXPECT_EQ(px6_CloseDest(io), 5u);
    EXPECT_EQ(s.opens, 1);
    EXPECT_EQ(s.closes, 1);
}

TEST(IOExports, CloseReportsPositionOrSize) {
    TempFolder dir;
    std::string path = dir.File("data");
    PutFile(path, std::string(300, 'q'));
    HPXIO src = px6_OpenFileSource(path.c_str());
    ASSERT_NE(src, nullptr);
    std::vector<char> buf(100);
    EXPECT_EQ(px6_Read(src, buf.data(), 100), 100u);
    // Closing a source returns how far it was read: 100 of the file's 300 bytes.
    EXPECT_EQ(px6_CloseSource(src), 100u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);

    HPXIO dyn = px6_OpenDynamicMemoryDest(FALSE);
    ASSERT_NE(dyn, nullptr);
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
    EXPECT_TRUE(px6_Write(dyn, data.data(), 5000));
    DWORD size = 0;
    EXPECT_TRUE(px6_GetSize(dyn, &size));
    EXPECT_EQ(size, 5000u);
    EXPECT_TRUE(px6_Seek(dyn, 0, PX6_SEEK_START));
    std::vector<uint8_t> back(6000);
    // Asking for more than there is gives a short read of exactly the 5000 bytes written, so the
    // buffer is cut to that length before it is compared.
    EXPECT_EQ(px6_Read(dyn, back.data(), 6000), 5000u);
    back.resize(5000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(px6_CloseDest(dyn), 5000u);

    HPXIO null = px6_OpenNullDest(0);
    ASSERT_NE(null, nullptr);
    EXPECT_TRUE(px6_Write(null, data.data(), 21));
    EXPECT_TRUE(px6_Seek(null, 5, PX6_SEEK_START));
    DWORD pos = 0;
    EXPECT_TRUE(px6_GetPos(null, &pos));
    EXPECT_EQ(pos, 5u);
    // Closing a destination returns its size: 21 bytes were written, and the seek back to 5
    // doesn't lower the result.
    EXPECT_EQ(px6_CloseDest(null), 21u);
}

TEST(IOExports, NullArgumentsGiveBadArg) {
    char b[4];
    DWORD v = 0;
    // Opened with the option that lets reads succeed, so a failed read in the table comes from the
    // null argument and not from a destination that can't be read.
    HPXIO io = px6_OpenNullDest(PX6_NULLDEST_READ_ZEROS);
    ASSERT_NE(io, nullptr);
    // All these calls run while the table is being built, so only their results can be checked in
    // the loop. The error codes are tested by the single calls below, each read straight after its
    // call.
    struct Case {
        const char* what;
        bool failed;
    } cases[] = {
        {"Read NULL handle", px6_Read(nullptr, b, 4) == 0},
        {"Read NULL buffer", px6_Read(io, nullptr, 4) == 0},
        {"Write NULL handle", !px6_Write(nullptr, b, 4)},
        {"Write NULL buffer", !px6_Write(io, nullptr, 4)},
        {"Seek NULL handle", !px6_Seek(nullptr, 0, 0)},
        {"GetPos NULL handle", !px6_GetPos(nullptr, &v)},
        {"GetPos NULL pointer", !px6_GetPos(io, nullptr)},
        {"GetSize NULL handle", !px6_GetSize(nullptr, &v)},
        {"GetSize NULL pointer", !px6_GetSize(io, nullptr)},
        {"EOF NULL handle", !px6_EOF(nullptr)},
        {"CloseSource NULL", px6_CloseSource(nullptr) == 0},
        {"CloseDest NULL", px6_CloseDest(nullptr) == 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.failed) << c.what;
    EXPECT_EQ(px6_Read(nullptr, b, 4), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_Read(io, nullptr, 4), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_Write(io, nullptr, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetSize(io, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_CloseDest(nullptr), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Zero counts need no buffer.
    EXPECT_EQ(px6_Read(io, nullptr, 0), 0u);
    // A read returns 0 both when it is refused and when nothing was asked for; the last error
    // tells the two apart.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
    EXPECT_TRUE(px6_Write(io, nullptr, 0));
    EXPECT_EQ(px6_Read(io, b, 4), 4u) << "option bit 0";
    // Nothing was written, but reading 4 zeros moved the position to 4, and that is what closing
    // reports.
    EXPECT_EQ(px6_CloseDest(io), 4u);
}

TEST(IOExports, FailedOperationsAreNotErrorsOfTheExport) {
    uint8_t mem[4] = {1, 2, 3, 4};
    HPXIO io = px6_OpenMemorySource(mem, 4);
    ASSERT_NE(io, nullptr);
    // Writing to a source and seeking to offset 4 of 4 bytes both return FALSE, yet the last error
    // stays clear. The caller has to look at the return value: the error code covers misuse of the
    // export, not an operation that the source itself declines.
    EXPECT_FALSE(px6_Write(io, "x", 1));
    EXPECT_FALSE(px6_Seek(io, 4, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
    // One byte before the end is offset 3, so the read of 4 yields just the last byte.
    EXPECT_TRUE(px6_Seek(io, -1, PX6_SEEK_END));
    uint8_t b[4];
    EXPECT_EQ(px6_Read(io, b, 4), 1u) << "a short read";
    EXPECT_EQ(b[0], 4);
    EXPECT_TRUE(px6_EOF(io));
    // Reading moved the position to 4, although a seek to the same offset was refused above.
    EXPECT_EQ(px6_CloseSource(io), 4u);
}

TEST(IOExports, ValidationNeverTouchesUnknownPointers) {
    uint8_t mem[16] = {};
    HPXIO io = px6_OpenMemoryDest(mem, sizeof mem, FALSE);
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(px6_IsValidManagerNoErr(io));
    // An error is planted before each of the two checks to tell them apart: the plain check resets
    // it, the NoErr variant leaves it as it was.
    px6_SetLastError(PX_ERR_WRITE, "test");
    EXPECT_TRUE(px6_IsValidManager(io));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK) << "records 0";
    px6_SetLastError(PX_ERR_WRITE, "test");
    EXPECT_TRUE(px6_IsValidManagerNoErr(io));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE) << "records nothing";
    EXPECT_EQ(px6_CloseDest(io), 0u);
    // A closed handle, a pointer to something else, garbage and NULL.
    int other = 6;
    // Each of these must be rejected by its address alone. The handle may already have been freed,
    // two of the pointers lead to ordinary variables, and reading from 0x10 would normally crash
    // the test.
    HPXIO fakes[] = {io, reinterpret_cast<HPXIO>(&other), reinterpret_cast<HPXIO>(mem),
                     reinterpret_cast<HPXIO>(static_cast<uintptr_t>(0x10)), nullptr};
    for (HPXIO p : fakes) {
        EXPECT_FALSE(px6_IsValidManagerNoErr(p));
        EXPECT_FALSE(px6_IsValidManager(p));
    }
    // Closing again is refused instead of freeing twice.
    EXPECT_EQ(px6_CloseDest(io), 0u);
    // The first close of this unused destination returned 0 as well, so only the error code shows
    // that the second one was refused.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_EQ(px6_CloseSource(reinterpret_cast<HPXIO>(&other)), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
}

TEST(IOExports, EveryKindIsValidWhileOpen) {
    TempFolder dir;
    std::string path = dir.File("f");
    PutFile(path, "abc");
    uint8_t mem[8] = {};
    HANDLE r = nullptr, w = nullptr;
    // The two ends of one pipe serve the two handle kinds below: the read end as a source and the
    // write end as a destination.
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    Store s;
    // All the managers are open at the same time, so the validity check has to recognise each of
    // them among the others.
    HPXIO ios[] = {
        px6_OpenFileSource(path.c_str()),
        px6_OpenFileDest(dir.File("g").c_str(), FALSE),
        px6_OpenMemorySource(mem, 8),
        px6_OpenMemoryDest(mem, 8, TRUE),
        px6_OpenDynamicMemoryDest(TRUE),
        px6_OpenNullDest(0),
        px6_OpenHandleSource(r),
        px6_OpenHandleDest(w, FALSE),
        px6_OpenUserSource(Store::Open, Store::Read, Store::Seek, Store::GetPos, Store::GetSize, Store::Eof,
                           Store::Close, s.Value()),
    };
    for (HPXIO io : ios) {
        ASSERT_NE(io, nullptr);
        EXPECT_TRUE(px6_IsValidManagerNoErr(io));
    }
    // The one close call is used for sources and destinations alike. All are closed before the
    // first check, so each handle is tested after every other has gone.
    for (HPXIO io : ios) px6_CloseSource(io);
    for (HPXIO io : ios) EXPECT_FALSE(px6_IsValidManagerNoErr(io));
    // Closing the managers doesn't close the pipe's handles, which still belong to the test.
    CloseHandle(r);
    CloseHandle(w);
}

TEST(IOExports, PipeHandleSource) {
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    DWORD n = 0;
    // The 14 bytes fit in the pipe's buffer, so writing them before anyone reads doesn't block
    // this single thread.
    ASSERT_TRUE(WriteFile(w, "through a pipe", 14, &n, nullptr));
    HPXIO src = px6_OpenHandleSource(r);
    ASSERT_NE(src, nullptr);
    char b[32] = {};
    EXPECT_EQ(px6_Read(src, b, 7), 7u);
    EXPECT_STREQ(b, "through");
    // A pipe has no position: seeking fails, and asking for the position fails too but still sets
    // the result to 0, which is why pos starts at 5.
    EXPECT_FALSE(px6_Seek(src, 0, PX6_SEEK_START));
    DWORD pos = 5;
    EXPECT_FALSE(px6_GetPos(src, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_FALSE(px6_EOF(src));
    // For the same reason closing reports 0, although 7 bytes were read.
    EXPECT_EQ(px6_CloseSource(src), 0u);
    EXPECT_TRUE(ReadFile(r, b, 32, &n, nullptr)) << "the handle is still the caller's";
    // Exactly the other 7 bytes are still in the pipe, so the source took no more than it was
    // asked for. The text is built from the count, as ReadFile adds no closing zero.
    EXPECT_EQ(std::string(b, n), " a pipe");
    CloseHandle(r);
    CloseHandle(w);
}

TEST(IOExports, FileHandleDestination) {
    TempFolder dir;
    std::string path = dir.File("h");
    // Opened for reading and writing and with no sharing, so the file can be read back by name
    // only after CloseHandle below.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HPXIO dest = px6_OpenHandleDest(h, FALSE);
    ASSERT_NE(dest, nullptr);
    EXPECT_TRUE(px6_Write(dest, "0123456789", 10));
    // From position 10 this goes back to 6, so "ab" replaces the digits 6 and 7. The position ends
    // at 8 while the size stays 10.
    EXPECT_TRUE(px6_Seek(dest, -4, PX6_SEEK_CURRENT));
    EXPECT_TRUE(px6_Write(dest, "ab", 2));
    DWORD size = 0, pos = 0;
    EXPECT_TRUE(px6_GetSize(dest, &size));
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(px6_GetPos(dest, &pos));
    EXPECT_EQ(pos, 8u);
    // The size is returned, not the position of 8.
    EXPECT_EQ(px6_CloseDest(dest), 10u);
    CloseHandle(h);
    EXPECT_EQ(GetFile(path), "012345ab89");
}

TEST(IOExports, FileDestinationsAppendOrTruncate) {
    TempFolder dir;
    std::string path = dir.File("old");
    PutFile(path, "keep");
    HPXIO a = px6_OpenFileDest(path.c_str(), TRUE);
    ASSERT_NE(a, nullptr);
    // The test moves to the end itself before it writes; the 5 new bytes after the 4 kept ones
    // make the 9 that closing reports.
    EXPECT_TRUE(px6_Seek(a, 0, PX6_SEEK_END));
    EXPECT_TRUE(px6_Write(a, "+more", 5));
    EXPECT_EQ(px6_CloseDest(a), 9u);
    EXPECT_EQ(GetFile(path), "keep+more");
    HPXIO t = px6_OpenFileDest(path.c_str(), FALSE);
    ASSERT_NE(t, nullptr);
    // Nothing is written this time: opening without the append flag has already emptied the file.
    EXPECT_EQ(px6_CloseDest(t), 0u);
    EXPECT_EQ(GetFile(path), "");
    std::string fresh = dir.File("fresh");
    // With the append flag, a file that doesn't exist yet is created.
    HPXIO c = px6_OpenFileDest(fresh.c_str(), TRUE);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(px6_CloseDest(c), 0u);
    EXPECT_EQ(GetFile(fresh), "");
}

TEST(IOExports, WideFileNames) {
    PXTEST_NEEDS_STANDIN("file names go through the ANSI code page, UTF-8 only in the stand-in");
    TempFolder dir;
    pxtest::WideString wide = pxtest::Widen(dir.Path());
    // The name mixes Cyrillic letters with a character above U+FFFF, which takes two units where
    // wide characters have 16 bits.
    wide += PXTEST_W("/\u0444\u0430\u0439\u043B-\U0001F4F7.bin");
    HPXIO d = px6_OpenFileDestW(wide.c_str(), FALSE);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(px6_Write(d, "photo", 5));
    EXPECT_EQ(px6_CloseDest(d), 5u);
    // The same name in UTF-8: two bytes for each Cyrillic letter and four for the last character.
    // The "-" and the "." also end the hex escapes before them.
    EXPECT_EQ(GetFile(dir.File("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB-\xF0\x9F\x93\xB7.bin")), "photo");
    HPXIO s = px6_OpenFileSourceW(wide.c_str());
    ASSERT_NE(s, nullptr);
    char b[8] = {};
    EXPECT_EQ(px6_Read(s, b, 8), 5u);
    EXPECT_TRUE(px6_EOF(s));
    EXPECT_EQ(px6_CloseSource(s), 5u);
}

// ---- the extension hook table ----

INT PX6_CALL Progress(DWORD, DWORD, UINT_PTR) { return 1; }
// These three are compared by address in ThreadEntries; what they return plays no part there.
void* PX6_CALL Alloc(DWORD, UINT_PTR) { return nullptr; }
void* PX6_CALL Realloc(void*, DWORD, UINT_PTR) { return nullptr; }
BOOL PX6_CALL Free(void*, UINT_PTR) { return TRUE; }

TEST(ExtHook, TableHeaderAndDataEntries) {
    HGLOBAL block = px6_GetExtHook(0xC0FFEE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
    // The returned handle is used directly as the table's address, without GlobalLock, and is
    // released with GlobalFree at the end.
    const ExtHookTable* t = static_cast<const ExtHookTable*>(block);
    EXPECT_EQ(t->size, sizeof(ExtHookTable));
    // Fixes the layout that extensions are built against: twelve slots of pointer size, so 96
    // bytes with 64-bit pointers and 48 with 32-bit ones.
    EXPECT_EQ(t->size, 12 * sizeof(void*));
    EXPECT_EQ(t->value, 0xC0FFEEu);

    // The table's functions work on ordinary handles from the public exports.
    HPXIO io = px6_OpenDynamicMemoryDest(FALSE);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(t->write(io, "extension", 9), TRUE);
    DWORD v = 0;
    EXPECT_EQ(t->tell(io, &v), TRUE);
    EXPECT_EQ(v, 9u);
    EXPECT_EQ(t->getSize(io, &v), TRUE);
    EXPECT_EQ(v, 9u);
    EXPECT_EQ(t->seek(io, 3, PX6_SEEK_START), TRUE);
    // This lands before the start of the data and is refused. The position must stay at 3, which
    // the read below confirms by returning the last 6 of the 9 bytes.
    EXPECT_EQ(t->seek(io, -100, PX6_SEEK_END), FALSE);
    char b[16] = {};
    EXPECT_EQ(t->read(io, b, 16), 6u);
    EXPECT_STREQ(b, "ension");
    EXPECT_EQ(t->eof(io), TRUE);
    px6_CloseDest(io);
    GlobalFree(block);
}

TEST(ExtHook, ThreadEntries) {
    HGLOBAL block = px6_GetExtHook(1);
    ASSERT_NE(block, nullptr);
    const ExtHookTable* t = static_cast<const ExtHookTable*>(block);

    // What is set through the public export on this thread must come back through the table, the
    // user value included.
    px6_SetCallback(Progress, 42);
    UINT_PTR user = 0;
    EXPECT_EQ(t->getProgressCallback(&user), Progress);
    EXPECT_EQ(user, 42u);
    // The callback is removed again so that it doesn't stay set for later work on this thread; the
    // allocation callbacks are reset below for the same reason.
    px6_SetCallback(nullptr, 0);

    // The variables start with real functions and a user value of 9, so the nulls and the 0 that
    // follow prove that the getter overwrites all four.
    FileReadAllocProc a = Alloc;
    FileReadReallocProc r = Realloc;
    FileReadFreeProc f = Free;
    user = 9;
    t->getAllocCallbacks(&a, &r, &f, &user);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(user, 0u);
    px6_SetFileReadAllocCallbacks(Alloc, Realloc, Free, 7);
    t->getAllocCallbacks(&a, &r, &f, &user);
    EXPECT_EQ(a, Alloc);
    EXPECT_EQ(r, Realloc);
    EXPECT_EQ(f, Free);
    EXPECT_EQ(user, 7u);
    px6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);

    // An error set through the table must reach both the last error and the error list, where it
    // stands under the name of the proxy function.
    t->setLastError(PX_ERR_READ);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);
    HGLOBAL list = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&list, &size, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(list)).find("Error 3 in px6_SetLastErrorProxy"),
              std::string::npos);
    GlobalFree(list);

    // The return value says whether the query was answered and v holds the answer: here 1 with a
    // count of 0. Starting at 77 shows that the 0 was written by the call.
    DWORD v = 77;
    EXPECT_EQ(t->query(PX6_EXTQ_MARKER_COUNT, 0, &v), 1u);
    EXPECT_EQ(v, 0u) << "a thread without output markers";
    EXPECT_EQ(t->query(PX6_EXTQ_MARKER_LENGTH, 0, &v), 0u) << "index at the count";
    DWORD factors[20];
    EXPECT_EQ(t->query(PX6_EXTQ_DOWNSAMPLE, 0, factors), 0u) << "no factors set";
    // This query returns 0 with a null result pointer as well.
    EXPECT_EQ(t->query(PX6_EXTQ_SMOOTHING, 0, nullptr), 0u);
    GlobalFree(block);
}

}  // namespace
