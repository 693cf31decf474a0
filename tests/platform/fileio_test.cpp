// File and pipe handles of the stand-in.
#include <stdlib.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks Win32-style file and pipe calls against real files in a temporary directory. SetUp makes
// a fresh directory for each test, and Put and Get go through stdio, so the content is prepared
// and checked without the calls under test. Open records each handle it gets, and Close takes it
// off that list again. TearDown closes what is still listed and then deletes the directory. The
// pipe tests need no files, so they run without the fixture and close their own handles.
class FileIO : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "px6_fileio_XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated
        // buffer; that is why the pattern is copied into a vector first.
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
    }
    void TearDown() override {
        for (HANDLE h : open_) CloseHandle(h);
        // With an error_code, remove_all reports trouble through ec instead of throwing, so a
        // failed cleanup does not end the test run.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Put(const std::string& name, const std::string& content) {
        FILE* f = fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
    std::string Get(const std::string& name) {
        std::string s;
        FILE* f = fopen(Path(name).c_str(), "rb");
        // The marker keeps a file that does not exist apart from an empty one, which gives "".
        // Dispositions relies on that difference.
        if (!f) return "<missing>";
        // An int, not a char: EOF must stay distinct from a data byte of 0xFF.
        int c;
        while ((c = fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
        fclose(f);
        return s;
    }
    HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
        HANDLE h = CreateFileA(Path(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        // A refused open is not recorded, so the list holds real handles only. A test that calls
        // CreateFileA itself must add the handle or close it on its own.
        if (h != INVALID_HANDLE_VALUE) open_.push_back(h);
        return h;
    }
    // Takes the handle off the list before closing it, so TearDown does not close it a second
    // time. Use this rather than a bare CloseHandle for handles that came from Open.
    void Close(HANDLE h) {
        for (size_t i = 0; i < open_.size(); ++i) {
            if (open_[i] == h) open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        EXPECT_TRUE(CloseHandle(h));
    }

    std::string dir_;
    std::vector<HANDLE> open_;
};

// Runs the five dispositions, each with the file absent and present. CREATE_ALWAYS and OPEN_ALWAYS
// succeed on an existing file and still leave ERROR_ALREADY_EXISTS, so the last error alone does
// not tell failure.
TEST_F(FileIO, Dispositions) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;         // GetLastError after the call
        const char* after;   // content afterwards
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A new name for each case, so a file left by an earlier case cannot make a later one
        // "exist".
        std::string name = "d" + std::to_string(i++);
        if (c.exists) Put(name, "old");
        // A stale value that no case expects: a successful open has to set ERROR_SUCCESS itself
        // for the check to pass.
        SetLastError(12345);
        HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << name;
        EXPECT_EQ(GetLastError(), c.error) << name;
        // The last error has been read by now; closing first could have changed it.
        if (h != INVALID_HANDLE_VALUE) Close(h);
        EXPECT_EQ(Get(name), c.after) << name;
    }
}

TEST_F(FileIO, OpeningFailures) {
    SetLastError(0);
    // The folder is missing here, which gives ERROR_PATH_NOT_FOUND; a missing file in an existing
    // folder gives ERROR_FILE_NOT_FOUND, as Dispositions shows.
    EXPECT_EQ(Open("no/such/file", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Called directly, because Open would put the directory in front and the name would no longer
    // be empty.
    EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateFileA(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a folder";
    Put("f", "x");
    EXPECT_EQ(Open("f", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "truncating needs write access";
    // The valid dispositions run from CREATE_NEW, 1, to TRUNCATE_EXISTING, 5, so 9 is refused
    // although the file exists.
    EXPECT_EQ(Open("f", GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileIO, AccessRights) {
    Put("f", "abc");
    // Both opens share reading and writing; with less, the second would fail with a sharing
    // violation before any access right is tested.
    HANDLE r = Open("f", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    HANDLE w = Open("f", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    // Starts at a value no call here returns, so the check for 0 after the refused write proves
    // that the count was reset.
    DWORD n = 7;
    char b[4];
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(ReadFile(w, b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FlushFileBuffers(r));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(FlushFileBuffers(w));
    EXPECT_TRUE(WriteFile(w, "XY", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    // Asks for 4 bytes of a 3-byte file. The writer has moved its own pointer to 2, but this
    // handle still reads from 0 and gets the two new bytes and the old "c".
    EXPECT_TRUE(ReadFile(r, b, 4, &n, nullptr)) << "each handle has its own file pointer";
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(b, 3), "XYc");
}

// Sharing is checked in both directions: the first handle's share mode must allow the second's
// access, and the second's share mode must allow the access the first already has. The fifth case
// fails on the latter, as the second open shares reading only while a writer is open.
TEST_F(FileIO, SharingModes) {
    Put("f", "abc");
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    for (const Case& c : cases) {
        HANDLE a = Open("f", c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        HANDLE b = Open("f", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens) << c.firstAccess << "/" << c.firstShare;
        if (b == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            Close(b);
        }
        // Must be closed before the next case, or its share mode would take part in that case too.
        Close(a);
    }
    // A refused truncation leaves the content alone.
    HANDLE keep = Open("f", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // CREATE_ALWAYS would empty the file, so the sharing check has to come before the truncation;
    // the content read next shows that it did.
    EXPECT_EQ(Open("f", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Get("f"), "abc");
    Close(keep);
    EXPECT_NE(Open("f", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << "free again once closed";
}

TEST_F(FileIO, ReadToTheEnd) {
    Put("f", "hello");
    HANDLE h = Open("f", GENERIC_READ, 0, OPEN_EXISTING);
    char b[8];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, b, 8, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_TRUE(ReadFile(h, b, 8, &n, nullptr)) << "at the end: success with nothing";
    EXPECT_EQ(n, 0u);
    OVERLAPPED ov = {};
    // The offset in the OVERLAPPED replaces the file pointer, which stands at 5. The read takes
    // bytes 1 to 3 and leaves the pointer at 1 + 3 = 4.
    ov.Offset = 1;
    EXPECT_TRUE(ReadFile(h, b, 3, &n, &ov));
    EXPECT_EQ(std::string(b, n), "ell");
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u) << "left behind the bytes read";
}

TEST_F(FileIO, SetFilePointerMethodsAndFailures) {
    Put("f", "0123456789");
    HANDLE h = Open("f", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    // The file has 10 bytes: 4 from the start, then 4 + 3 = 7, then 10 - 2 = 8. The next move
    // would reach 8 - 9 = -1 and is refused.
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 7u);
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(h, -9, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 8u) << "a failed move leaves the pointer";
    // The move methods are 0 to 2, so 3 is invalid even with a distance of 0.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Without the high word the result must fit in 32 bits.
    ASSERT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // With no high word the low word is sign-extended: -1 means one byte before the start, not
    // offset 0xFFFFFFFF.
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK) << "the distance is signed";
    // The high word is both input and output. Here it makes the target 0x100000005, of which the
    // call returns the low half, 5, and stores the high half, 1.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u) << "5 + 4 GiB";
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // From 0x100000005 the target lies above 32 bits and there is no place for its high half, so
    // the move is refused and the pointer stays.
    EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // High -1 with low -5 is the 64-bit value -5. The pointer goes from 0x100000005 to
    // 0x100000000, hence low 0 and high 1.
    high = -1;
    EXPECT_EQ(SetFilePointer(h, -5, &high, FILE_CURRENT), 0u);
    EXPECT_EQ(high, 1);
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 2, &high, FILE_BEGIN), 2u);
    EXPECT_EQ(high, 0);
    DWORD n = 0;
    char b[2];
    EXPECT_TRUE(ReadFile(h, b, 2, &n, nullptr));
    EXPECT_EQ(std::string(b, 2), "23");
}

TEST_F(FileIO, SizesAboveAndAt32Bits) {
    HANDLE h = Open("big", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Filled with a wrong value first, so the 0 expected below must have been written by
    // GetFileSize.
    DWORD high = 9;
    EXPECT_EQ(GetFileSize(h, &high), 0u);
    EXPECT_EQ(high, 0u);
    // A (sparse) file of exactly 0xFFFFFFFF bytes: the low word equals
    // INVALID_FILE_SIZE and the last error tells success.
    LONG zero = 0;
    // The LONG is negative, but with a high word of 0 it counts as the unsigned low half,
    // 4294967294. One byte written there makes the size 0xFFFFFFFF.
    EXPECT_EQ(SetFilePointer(h, static_cast<LONG>(0xFFFFFFFEu), &zero, FILE_BEGIN), 0xFFFFFFFEu);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
    SetLastError(77);
    EXPECT_EQ(GetFileSize(h, &high), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(high, 0u);
    // Offset 0x100000000 plus one byte gives a size of 0x100000001, so both halves are 1.
    LONG hi = 1;
    ASSERT_EQ(SetFilePointer(h, 0, &hi, FILE_BEGIN), 0u);
    ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, &high), 1u);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(GetFileSize(h, nullptr), 1u) << "the low word only";
}

TEST_F(FileIO, FileTypes) {
    Put("f", "");
    HANDLE disk = Open("f", GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_EQ(GetFileType(disk), FILE_TYPE_DISK);
    HANDLE dev = CreateFileA("/dev/null", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(dev, INVALID_HANDLE_VALUE);
    // Opened without Open because its path is outside the test directory, so it is added by hand
    // for TearDown to close.
    open_.push_back(dev);
    EXPECT_EQ(GetFileType(dev), FILE_TYPE_CHAR);
    DWORD n = 5;
    EXPECT_TRUE(WriteFile(dev, "abc", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    char b[1];
    // /dev/null is at its end at once: the read succeeds with 0 bytes.
    EXPECT_TRUE(ReadFile(dev, b, 1, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileType(nullptr), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A live handle of another kind: the file calls must look at what a handle refers to, not only
    // whether it is open.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(GetFileType(event), FILE_TYPE_UNKNOWN) << "not a file";
    EXPECT_FALSE(ReadFile(event, b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    Close(disk);
    EXPECT_EQ(GetFileType(disk), FILE_TYPE_UNKNOWN) << "closed";
}

TEST_F(FileIO, WidePaths) {
    const char16_t name[] = u"/\u00C4rger-\u65E5\U0001F600.txt";
    std::u16string path;
    // Widening byte by byte is right only while the directory's path is plain ASCII.
    for (char c : dir_) path.push_back(static_cast<char16_t>(c));
    path += name;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "w", 1, &n, nullptr));
    CloseHandle(h);
    // The same name in UTF-8: two bytes for U+00C4, three for U+65E5, and four for the emoji,
    // which is a surrogate pair in UTF-16.
    EXPECT_EQ(Get("\xC3\x84rger-\xE6\x97\xA5\xF0\x9F\x98\x80.txt"), "w");
    // 0xDC00 is a low surrogate without its high half, so the name has no valid UTF-8 form and is
    // refused as a name, not as a missing file.
    const char16_t bad[] = {u'/', u't', u'm', u'p', u'/', 0xDC00, 0};
    EXPECT_EQ(CreateFileW(bad, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(Pipes, ReadWriteAndBrokenEnds) {
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    EXPECT_EQ(GetFileType(r), FILE_TYPE_PIPE);
    EXPECT_EQ(GetFileType(w), FILE_TYPE_PIPE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(w, "abcdef", 6, &n, nullptr));
    EXPECT_EQ(n, 6u);
    char b[16];
    EXPECT_TRUE(ReadFile(r, b, 4, &n, nullptr));
    EXPECT_EQ(std::string(b, n), "abcd");
    EXPECT_TRUE(ReadFile(r, b, 16, &n, nullptr)) << "a read takes what is there";
    EXPECT_EQ(std::string(b, n), "ef");
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(w, b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetFilePointer(r, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GetFileSize(r, nullptr), INVALID_FILE_SIZE);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(FlushFileBuffers(w));
    EXPECT_TRUE(WriteFile(w, "gh", 2, &n, nullptr));
    // The write end must be closed before the last reads: an empty pipe with a live writer makes a
    // read wait, while one without a writer reports ERROR_BROKEN_PIPE.
    CloseHandle(w);
    EXPECT_TRUE(ReadFile(r, b, 16, &n, nullptr)) << "what was written before the close is still there";
    EXPECT_EQ(std::string(b, n), "gh");
    EXPECT_FALSE(ReadFile(r, b, 16, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    CloseHandle(r);
}

// On POSIX systems a write to a pipe without a reader raises SIGPIPE, which by default ends the
// process. Reaching the checks after WriteFile shows that the failure came back as an error code.
TEST(Pipes, WritingWithoutAReaderFailsWithoutASignal) {
    HANDLE r = nullptr, w = nullptr;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    CloseHandle(r);
    DWORD n = 9;
    EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
    EXPECT_EQ(n, 0u);
    CloseHandle(w);
    EXPECT_FALSE(CreatePipe(nullptr, &w, nullptr, 0));
}

}  // namespace
