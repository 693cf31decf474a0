// The adaptive filter exports: each records under its own name and picks
// its body by the sample type.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "px6.h"

namespace {

// Copies the recorded errors into a string. px6_GetErrorList hands back a global block that the
// caller has to free, so the text is copied before GlobalFree; with no block the result is empty.
std::string ErrorListText() {
    HGLOBAL block = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&block, &size, 0);
    std::string text = block ? static_cast<const char*>(block) : "";
    if (block) GlobalFree(block);
    return text;
}

TEST(AdaptiveExports, ErrorsAreRecordedUnderEachName) {
    std::vector<unsigned char> buf(64, 1);
    const double one[1] = {1};
    void* planes[2] = {buf.data(), buf.data()};
    // The calls run while the table is being filled, before the first check, so the error list has
    // to keep earlier entries for each name to be found.
    struct Row {
        const char* name;
        BOOL ok;
    } table[] = {
        {"px6_AdaptiveUnsharpMask", px6_AdaptiveUnsharpMask(nullptr, 8, 8, 1, 8, buf.data(), 8, 0, 1.0, 0, 0)},
        {"px6_AdaptiveDWMTMFilter", px6_AdaptiveDWMTMFilter(buf.data(), 8, 8, 1, 8, buf.data(), 8, -1.0, 1.0, 1)},
        {"px6_MultiscaleDecompose", px6_MultiscaleDecompose(buf.data(), 8, 8, 8, 0, planes, 8, 0)},
        {"px6_MultiscaleRecompose", px6_MultiscaleRecompose(planes, 8, 8, 8, 0, buf.data(), 8, 0)},
        {"px6_MultiscaleDenoise", px6_MultiscaleDenoise(buf.data(), 8, 8, 1, 8, buf.data(), 8, 1.0, 1.0, 0)},
        {"px6_LocalHistogramEnhancement",
         px6_LocalHistogramEnhancement(buf.data(), 8, 8, 1, 8, buf.data(), 8, 3, nullptr, one, 0, 0, 1, 2, 1)},
    };
    for (const Row& r : table) {
        EXPECT_FALSE(r.ok) << r.name;
        EXPECT_NE(ErrorListText().find(std::string("Error 5 in ") + r.name + " ("), std::string::npos) << r.name;
    }
    // buf is source and destination at once; a refused call must leave it untouched.
    EXPECT_EQ(buf, std::vector<unsigned char>(64, 1));
}

// 0x200 runs the 16-bit body; every other type the 8-bit body over bytes.
TEST(AdaptiveExports, SampleTypes) {
    const std::vector<unsigned short> words = {8000, 10000, 9000};
    std::vector<unsigned short> out(3, 0);
    ASSERT_TRUE(px6_AdaptiveUnsharpMask(words.data(), 3, 1, 1, 3, out.data(), 3, 0, 1.0, 0, 0x200));
    // The middle sample differs by 2000 from its left and by 1000 from its right neighbour; with
    // amount 1.0 both differences are added.
    EXPECT_EQ(out[1], 10000 + 2000 + 1000);
    EXPECT_EQ(px6_GetLastError(), 0u);

    const std::vector<unsigned char> bytes = {80, 100, 90, 80, 100, 90};
    std::vector<unsigned char> outBytes(6, 0);
    ASSERT_TRUE(px6_AdaptiveUnsharpMask(bytes.data(), 6, 1, 1, 6, outBytes.data(), 6, 0, 1.0, 0, 0x400));
    EXPECT_EQ(outBytes[1], 130);

    const std::vector<unsigned short> flat(36, 5000);
    std::vector<unsigned short> smooth(36, 7);
    const double mean[1] = {5000}, deviation[1] = {100};
    // The window mean of 5000 is within 1.0 times the given mean and the deviation of 0 lies
    // between 0 and 100, so the gain of 2.0 acts. 0x201 is the 16-bit type plus the mask bit of
    // the one channel.
    ASSERT_TRUE(px6_LocalHistogramEnhancement(flat.data(), 6, 6, 1, 6, smooth.data(), 6, 3, mean, deviation, 1.0, 0,
                                              1, 2.0, 0x201));
    EXPECT_EQ(smooth, std::vector<unsigned short>(36, 10000));
    ASSERT_TRUE(px6_AdaptiveDWMTMFilter(flat.data(), 6, 6, 1, 6, smooth.data(), 6, 1, 1, 0x201));
    EXPECT_EQ(smooth[2 * 6 + 2], 5000);
}

}  // namespace
