// The unsharp mask against the numpy port (blur and sharpening), on the
// box and kernel paths, 8-bit and 16-bit samples.
#include "filters/unsharp_mask.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "filters/blur_reference.h"

namespace {

// Runs one case for sample type T and compares the result with the numpy port's output for the
// same pixels and settings. Rows are tight, so both strides are w * ch samples, for example 27 * 3
// = 81 in the first case.
template <typename T>
void CheckUnsharp(uint32_t w, uint32_t h, uint32_t ch, uint32_t threshold, double amount, double sigma,
                  uint32_t flags) {
    const auto src = blurtest::MakeImage<T>(w, h, ch, threshold + w);
    std::vector<T> dst = src;
    // Starts at 99 so that the later check for 0 proves the call wrote the code itself.
    uint32_t error = 99;
    ASSERT_TRUE(px::ApplyUnsharpMask(error, src.data(), dst.data(), w, h, ch, w * ch, w * ch, threshold, amount,
                                     sigma, flags));
    EXPECT_EQ(error, 0u);
    std::ostringstream json;
    // Seventeen significant digits carry a double through text unchanged, so the reference works
    // with exactly the same amount and sigma, even for values like 1.2.
    json.precision(17);
    json << "\"op\": \"unsharp\", \"threshold\": " << threshold << ", \"amount\": " << amount
         << ", \"sigma\": " << sigma << ", \"flags\": " << flags;
    EXPECT_TRUE(blurtest::Near(dst, blurtest::Reference(json.str(), src, w, h, ch), 0)) << json.str();
}

TEST(UnsharpMaskPort, BoxAndKernelPaths) {
    if (!blurtest::HavePython(false)) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    CheckUnsharp<unsigned char>(27, 19, 3, 12, 1.5, 2.0, 0x5);
    CheckUnsharp<unsigned char>(16, 12, 1, 0, -0.75, 1.2, 0x101);
    CheckUnsharp<unsigned short>(21, 15, 2, 3000, 2.25, 1.7, 0x3);
    CheckUnsharp<unsigned short>(3, 18, 1, 0, 0.6, 2.0, 0x801);
}

}  // namespace
