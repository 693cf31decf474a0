// The stand-in's resource table.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An arbitrary value that serves as a key in the table; no module is loaded at this address.
const HMODULE kModule = reinterpret_cast<HMODULE>(0x5000);

// The resource table and the armed failures outlive a single test, so both module keys used here
// are emptied and leftover failures cleared after each one.
class Resources : public ::testing::Test {
protected:
    void TearDown() override {
        Win32CompatRemoveResources(kModule);
        Win32CompatRemoveResources(nullptr);
        Win32CompatClearFailures();
    }
};

TEST_F(Resources, FindByNameAndId) {
    const char data[] = "pixels";
    // The size is given as 6, so the terminating zero of the array is not part of the resource.
    ASSERT_TRUE(Win32CompatAddBitmapResource(kModule, "Logo", data, 6));
    ASSERT_TRUE(Win32CompatAddBitmapResource(kModule, MAKEINTRESOURCEA(101), "abc", 3));
    // Names ignore ASCII case; "#101" is the id 101; wide names match too.
    for (LPCSTR name : {"Logo", "LOGO", "logo"}) {
        HRSRC r = FindResourceA(kModule, name, RT_BITMAP);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(SizeofResource(kModule, r), 6u);
        HGLOBAL g = LoadResource(kModule, r);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(std::memcmp(LockResource(g), data, 6), 0);
        // FALSE is the success value of FreeResource.
        EXPECT_FALSE(FreeResource(g));
    }
    HRSRC byId = FindResourceA(kModule, MAKEINTRESOURCEA(101), RT_BITMAP);
    ASSERT_NE(byId, nullptr);
    // All spellings of an id must lead to the same handle, not merely to equal data.
    EXPECT_EQ(FindResourceA(kModule, "#101", RT_BITMAP), byId);
    EXPECT_EQ(FindResourceW(kModule, u"lOgO", RT_BITMAPW), FindResourceA(kModule, "Logo", RT_BITMAP));
    EXPECT_EQ(FindResourceW(kModule, MAKEINTRESOURCEW(101), RT_BITMAPW), byId);
    EXPECT_EQ(SizeofResource(kModule, byId), 3u);
}

TEST_F(Resources, MissesAndModules) {
    ASSERT_TRUE(Win32CompatAddBitmapResource(kModule, "A", "x", 1));
    EXPECT_EQ(FindResourceA(kModule, "B", RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceA(kModule, "A", RT_RCDATA), nullptr);  // other type
    EXPECT_EQ(FindResourceA(nullptr, "A", RT_BITMAP), nullptr);  // other module
    EXPECT_EQ(FindResourceA(kModule, nullptr, RT_BITMAP), nullptr);
    // The program's own module is the NULL key.
    ASSERT_TRUE(Win32CompatAddBitmapResource(nullptr, "A", "yy", 2));
    HRSRC own = FindResourceA(nullptr, "A", RT_BITMAP);
    ASSERT_NE(own, nullptr);
    // Two bytes tell this entry from the one-byte "A" stored under the other module.
    EXPECT_EQ(SizeofResource(nullptr, own), 2u);
    EXPECT_EQ(LoadResource(kModule, own), nullptr);  // handle of another module
    // Re-adding replaces; removing forgets.
    ASSERT_TRUE(Win32CompatAddBitmapResource(kModule, "a", "zzz", 3));
    // The replacement was added as "a" and is found as "A", so adding ignores case just as finding
    // does. Three bytes instead of one show that the new data is in use.
    EXPECT_EQ(SizeofResource(kModule, FindResourceA(kModule, "A", RT_BITMAP)), 3u);
    Win32CompatRemoveResources(kModule);
    EXPECT_EQ(FindResourceA(kModule, "A", RT_BITMAP), nullptr);
    // A missing type or missing data is refused when the resource is added.
    EXPECT_FALSE(Win32CompatAddResource(kModule, nullptr, "n", "x", 1));
    EXPECT_FALSE(Win32CompatAddResource(kModule, RT_BITMAP, "n", nullptr, 1));
}

TEST_F(Resources, FailureHooks) {
    ASSERT_TRUE(Win32CompatAddBitmapResource(kModule, "A", "x", 1));
    // An armed failure is used up by the next call of that function: the first lookup misses
    // although the resource exists, and the second finds it.
    Win32CompatFailNext("FindResourceA");
    EXPECT_EQ(FindResourceA(kModule, "A", RT_BITMAP), nullptr);
    HRSRC r = FindResourceA(kModule, "A", RT_BITMAP);
    ASSERT_NE(r, nullptr);
    Win32CompatFailNext("LoadResource");
    EXPECT_EQ(LoadResource(kModule, r), nullptr);
    // The same handle loads once the failure is spent, so the failed call did not harm it.
    EXPECT_NE(LoadResource(kModule, r), nullptr);
}

}  // namespace
