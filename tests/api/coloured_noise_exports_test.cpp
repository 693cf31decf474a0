// The coloured-noise export through the public header: its name in the
// error record, no progress from its generators, and its guards.
#include <px6.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_support.h"

namespace {

// The tests run the noise generator over its accepted kinds, then provoke three refusals and check
// what the error callback was told. The callback receives the address of a string vector as its
// user value and stores the reported name for nonzero codes only, so successful calls would add
// nothing. The vector must outlive the registration, which is why the callback is removed before
// the names are examined.
void PX6_CALL RecordName(DWORD code, const char* name, UINT_PTR user) {
    if (code) reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
}

TEST(ColouredNoiseExports, GeneratesSilentlyAndGuardsItsArguments) {
    const DWORD width = 12, height = 10;
    std::vector<uint8_t> image(width * 3 * height, 0);
    // Kinds 0 to 6 are accepted, and the refusal of 7 below marks the upper end.
    for (DWORD kind = 0; kind <= 6; ++kind) {
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_GenerateColoredNoise(image.data(), width, height, width * 3, 0x2080FF, 40, kind)) << kind;
        EXPECT_EQ(px6_GetLastError(), 0u);
        EXPECT_TRUE(progress.log.calls.empty()) << kind;
    }
    // A pure red colour: green and blue stay 0.
    ASSERT_TRUE(px6_GenerateColoredNoise(image.data(), width, height, width * 3, 0x0000FF, 40,
                                         PX6_COLORED_NOISE_IMPROVED_PERLIN));
    for (size_t i = 0; i < image.size(); i += 3) EXPECT_TRUE(image[i + 1] == 0 && image[i + 2] == 0);

    std::vector<std::string> names;
    px6_SetErrorCallback(RecordName, reinterpret_cast<UINT_PTR>(&names));
    std::vector<uint8_t> untouched(image.size(), 0xCD);
    EXPECT_FALSE(px6_GenerateColoredNoise(untouched.data(), width, height, width * 3, 0, 40, 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A row needs 12 x 3 = 36 bytes, so a stride of 35 is one byte short and is refused.
    EXPECT_FALSE(px6_GenerateColoredNoise(untouched.data(), width, height, width * 3 - 1, 0, 40, 2));
    EXPECT_FALSE(px6_GenerateColoredNoise(nullptr, width, height, width * 3, 0, 40, 2));
    px6_SetErrorCallback(nullptr, 0);
    // The 0xCD fill shows that a refused call returns before it writes any pixel.
    for (uint8_t v : untouched) ASSERT_EQ(v, 0xCD);
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& n : names) EXPECT_EQ(n, "px6_GenerateColoredNoise");
}

}  // namespace
