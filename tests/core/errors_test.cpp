/*
 * Checks how errors are recorded per thread: the last code, the list of text lines and the user's
 * callback. Tests feed errors in directly, through the px6 functions or through px::RunExport,
 * then read them back with px6_GetLastError and ErrorListText. All of this state belongs to the
 * thread, so the fixture ends the thread's state before each test to start with an empty list.
 * Tests that register a local log as callback data unregister it before the log goes out of scope.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/export_path.h"
#include "core/thread_state.h"
#include "px6.h"
#include "support/test_platform.h"

namespace {

struct CallbackLog {
    std::vector<std::pair<uint32_t, std::string>> calls;
};

void WINAPI EndThreadStateOnError(DWORD, const char*, UINT_PTR) { px6_ThreadExit(); }

// The user value carries the address of a CallbackLog. A null name is replaced before the string
// is built, since std::string must not be made from a null pointer.
void WINAPI LogError(DWORD code, const char* name, UINT_PTR user) {
    reinterpret_cast<CallbackLog*>(user)->calls.emplace_back(code, name ? name : "<null>");
}

// Fetches the list and frees the block, which belongs to the caller. The reported size counts the
// terminating zero, hence the + 1. An empty list gives no block and becomes an empty string. The
// handle is read directly as a pointer, as fixed global memory allows.
std::string ErrorListText() {
    HGLOBAL block = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&block, &size, 0);
    if (!block) return {};
    std::string s(static_cast<const char*>(block));
    EXPECT_EQ(size, s.size() + 1);
    GlobalFree(block);
    return s;
}

class ErrorsTest : public ::testing::Test {
protected:
    void SetUp() override { px6_ThreadExit(); }
    // The clock override is not part of the thread state, so it is removed here or it would leak
    // into later tests.
    void TearDown() override { Win32CompatSetLocalTimeOverride(nullptr); }
};

void SetClock(int h, int m, int s) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 27;
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(m);
    t.wSecond = static_cast<WORD>(s);
    Win32CompatSetLocalTimeOverride(&t);
}

}  // namespace

// Hours, minutes and seconds are padded to two digits on a 24-hour clock. In the list, older lines
// come first, and the bracketed part appears only when extra text was given.
TEST_F(ErrorsTest, LineFormatAndTimeStamp) {
    PXTEST_NEEDS_STANDIN("sets the local time");
    struct Case {
        int h, m, s;
        const char* stamp;
    } cases[] = {{9, 5, 3, "09:05:03"}, {23, 59, 10, "23:59:10"}, {0, 0, 0, "00:00:00"}, {12, 10, 9, "12:10:09"}};
    for (const Case& c : cases) {
        SetClock(c.h, c.m, c.s);
        EXPECT_EQ(FormatTimeStamp(), c.stamp);
    }
    SetClock(9, 5, 3);
    RecordError(PX_ERR_BADARG, "px6_Read", nullptr);
    RecordError(PX_ERR_READ, "px6_Read", "extra");
    EXPECT_EQ(ErrorListText(), "Error 5 in px6_Read (09:05:03)\nError 3 in px6_Read (09:05:03) [extra]\n");
    EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);
}

TEST_F(ErrorsTest, SuccessClearsLastErrorButKeepsTheList) {
    RecordError(PX_ERR_WRITE, "px6_Write", nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    // Code 0 reports success: it resets the last error but takes no line out of the list.
    RecordError(0, "px6_Write", nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_NE(ErrorListText().find("Error 4 in px6_Write"), std::string::npos);
}

// Of 60 recorded errors the list keeps 51, so the oldest one left is 60 - 51 + 1 = 10.
TEST_F(ErrorsTest, ListKeepsTheNewest51Lines) {
    SetClock(10, 0, 0);
    for (int i = 1; i <= 60; ++i) RecordError(static_cast<uint32_t>(i), "px6_Op", nullptr);
    const std::string text = ErrorListText();
    size_t lines = 0, total = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 51u);
    // rfind with start 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Error 10 in", 0), 0u);  // oldest kept is the 10th
#ifdef PX6_WIN32_STANDIN  // the clock is set only in the stand-in
    EXPECT_NE(text.find("Error 60 in px6_Op (10:00:00)\n"), std::string::npos);
#else
    EXPECT_NE(text.find("Error 60 in px6_Op ("), std::string::npos);
#endif
    // The stored texts carry no newline of their own. The block's size is their sum plus 51
    // newlines and one terminating zero.
    for (const ErrorMessage& m : GetThreadState()->errorList) total += m.text.size();
    HGLOBAL block = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&block, &size, 0);
    EXPECT_EQ(size, total + 51 + 1);
    GlobalFree(block);
}

TEST_F(ErrorsTest, EmptyListAndNullArguments) {
    // Both outputs start with values other than zero, so the test shows that an empty list
    // overwrites them. The calls with null pointers below just have to return.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
    DWORD size = 99;
    px6_GetErrorList(&block, &size, 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    px6_GetErrorList(nullptr, &size, 0);
    px6_GetErrorList(&block, nullptr, 0);
    px6_GetErrorList(nullptr, nullptr, 0);
}

// Of three calls two reach the callback, because code 0 is skipped. A missing name arrives as
// "(unspecified function)", both in the callback and in the list.
TEST_F(ErrorsTest, ErrorCallbackGetsCodeAndName) {
    CallbackLog log;
    px6_SetErrorCallback(LogError, reinterpret_cast<UINT_PTR>(&log));
    px6_SetLastError(7, nullptr);
    px6_SetLastError(0, "px6_Nothing");  // success does not call back
    px6_SetLastError(PX_ERR_CANCELLED, "px6_ReadJPG");
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0], std::make_pair(7u, std::string("(unspecified function)")));
    EXPECT_EQ(log.calls[1], std::make_pair(14u, std::string("px6_ReadJPG")));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    EXPECT_NE(ErrorListText().find("Error 7 in (unspecified function) ("), std::string::npos);
    px6_SetErrorCallback(nullptr, 0);
}

TEST_F(ErrorsTest, CallbackThatEndsTheThreadStateIsSafe) {
    // The caller's error callback releases the thread's state; recording goes
    // on in the fresh state instead of the freed one.
    px6_SetErrorCallback(EndThreadStateOnError, 0);
    int r = px::RunExport("px6_Test", -1, [](OperationStatus& st) {
        st.error = PX_ERR_BADARG;
        return 1;
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The depth must end at zero in the new state too; it is unsigned, so one decrement too many
    // would wrap to a huge value. The null callback in the next check shows that the old state is
    // really gone.
    EXPECT_EQ(GetThreadState()->operationDepth, 0u);
    EXPECT_EQ(GetThreadState()->errorCallback, nullptr);
}

// A message added this way is listed word for word, with no time stamp or function name, and
// leaves the last error at 0.
TEST_F(ErrorsTest, LibraryMessagesJoinTheListWithoutCallback) {
    CallbackLog log;
    px6_SetErrorCallback(LogError, reinterpret_cast<UINT_PTR>(&log));
    AddErrorMessage("LibTiff Warning: something", 20, 2);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(ErrorListText(), "LibTiff Warning: something\n");
    px6_SetErrorCallback(nullptr, 0);
}

// The body's return value is passed on even when it set an error; -1 is returned when an exception
// cuts the body short. An exception without a code is recorded as PX_ERR_UNSUPPORTED, and
// std::bad_alloc as PX_ERR_OUTOFMEMORY. The depth must return to zero on each of these paths.
TEST_F(ErrorsTest, ExportPathRecordsAndCatches) {
    // The body's code is recorded under the export's name; exceptions become codes.
    int r = px::RunExport("px6_Test", -1, [](OperationStatus& st) {
        EXPECT_EQ(GetThreadState()->operationDepth, 1u);
        st.error = PX_ERR_BADARG;
        return 7;
    });
    EXPECT_EQ(r, 7);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    r = px::RunExport("px6_Test", -1, [](OperationStatus&) -> int { throw PXException("boom", PX_ERR_JPEGLIB); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_JPEGLIB);
    r = px::RunExport("px6_Test", -1, [](OperationStatus&) -> int { throw PXException("no code"); });
    EXPECT_EQ(px6_GetLastError(), PX_ERR_UNSUPPORTED);
    r = px::RunExport("px6_Test", -1, [](OperationStatus&) -> int { throw std::bad_alloc(); });
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
    EXPECT_EQ(GetThreadState()->operationDepth, 0u);
}

// A null text reads back as an empty string, and a missing code is 0, the value that the export
// path turns into PX_ERR_UNSUPPORTED.
TEST(PXExceptionTest, MessageAndCode) {
    PXException a("text", 9);
    PXException b(nullptr);
    PXException c(a);
    EXPECT_STREQ(a.what(), "text");
    EXPECT_EQ(a.Code(), PX_ERR_JPEGLIB);
    EXPECT_STREQ(b.what(), "");
    EXPECT_EQ(b.Code(), 0u);
    EXPECT_STREQ(c.what(), "text");
}

TEST(DebugPrintTest, GoesToTheDebugSinkCutAt1023) {
    PXTEST_NEEDS_STANDIN("reads back the debugger output");
    Win32CompatClearDebugOutput();
    DebugPrint("Zero, or even filter size. Increasing to %d\n", 3);
    EXPECT_STREQ(Win32CompatGetDebugOutput(), "Zero, or even filter size. Increasing to 3\n");
    Win32CompatClearDebugOutput();
    // The output passes through a 1023-character limit, so 3000 characters arrive cut and without
    // an error.
    std::string big(3000, 'x');
    DebugPrint("%s", big.c_str());
    EXPECT_EQ(std::string(Win32CompatGetDebugOutput()).size(), 1023u);
}
