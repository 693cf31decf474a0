// Black-box tests of the set-up, error and callback exports through the
// public header and the shared library.
#include <gtest/gtest.h>

#include <cstdlib>

#include <px6.h>

#include <string>
#include <thread>

extern "C" int px6_header_compiles_as_c(void);

TEST(CoreExports, HeaderIsValidC) { EXPECT_EQ(px6_header_compiles_as_c(), 1); }

namespace {
INT PX6_CALL Progress(DWORD, DWORD, UINT_PTR) { return 1; }
}  // namespace

TEST(CoreExports, CallbacksRoundTrip) {
    px6_SetCallback(Progress, 1234);
    UINT_PTR user = 0;
    EXPECT_EQ(px6_GetCallback(&user), Progress);
    EXPECT_EQ(user, 1234u);
    EXPECT_EQ(px6_GetCallback(nullptr), Progress);
    px6_SetCallback(nullptr, 0);
    EXPECT_EQ(px6_GetCallback(&user), nullptr);
    EXPECT_EQ(user, 0u);
}

TEST(CoreExports, ErrorsArePerThread) {
    px6_SetLastError(PX_ERR_WRITE, "px6_Write");
    DWORD other = 99;
    std::thread t([&] { other = px6_GetLastError(); });
    t.join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    HGLOBAL block = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&block, &size, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(block)).find("Error 4 in px6_Write ("), std::string::npos);
    GlobalFree(block);
}

TEST(CoreExports, InitializeAndExitAreSafeToRepeat) {
    // px6_Exit stops the pool for the rest of the process, so this runs in a
    // child process of its own and leaves the other tests a pool to start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            px6_Initialize(nullptr);
            px6_Initialize(nullptr);
            px6_Exit();
            px6_Exit();
            std::exit(px6_GetLastError() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
