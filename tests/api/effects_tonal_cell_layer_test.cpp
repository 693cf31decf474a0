// The tonal, cell and layer-style effect exports through the public header:
// each records a failure under its own name and clears the last error on
// success, reports progress where it is the effect's own (and only there),
// can be cancelled where it reports, and the drop shadow's result is a
// global block the caller frees.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives a table of effects through one loop: each entry pairs a call that must be refused with
// one that must succeed and states how many progress reports to expect. This callback gathers the
// names of failed exports into a vector whose address travels in the user value; code 0 is
// skipped, so only failures are counted. The fixture removes the callbacks after a test, because
// they point at the test's local variables. A separate test covers the size, contents and
// ownership of the drop shadow's block.
void PX6_CALL CollectErrorNames(DWORD code, const char* name, UINT_PTR user) {
    if (code) reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
}

// The sides differ, so an effect that reports columns instead of rows gives the wrong count.
constexpr DWORD kW = 12, kH = 9;

// Inputs for one table entry, filled with fixed patterns so that runs can be repeated. out has
// room for four bytes per pixel and therefore also serves the effects that write three.
struct Buffers {
    std::vector<BYTE> rgb = std::vector<BYTE>(kW * kH * 3), rgba = std::vector<BYTE>(kW * kH * 4),
                      grey = std::vector<BYTE>(kW * kH), out = std::vector<BYTE>(kW * kH * 4);
    // The text effect is asked for 4 x 3 characters, so 64 leaves ample room for line ends and a
    // terminator.
    std::vector<char> text = std::vector<char>(64);
    Buffers() {
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<BYTE>(i * 37 + i / 7);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<BYTE>(i * 53 + i / 5);
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<BYTE>(i * 29);
    }
};

// bad has to fail with PX_ERR_BADARG and record exactly one error under name. good has to succeed
// on the same Buffers afterwards, and again on new ones when reports is not 0.
struct Call {
    const char* name;
    std::function<BOOL(Buffers&)> bad, good;
    // An effect with two passes over the rows counts both, so posterize expects 2 * 9 = 18. A 0
    // means that the effect must stay silent.
    size_t reports;  // progress calls of the good call on kW x kH
};

std::vector<Call> Calls() {
    // The emboss lambdas take a copy of this value. They run after Calls() has returned, so
    // capturing it by reference would leave them reading a dead variable.
    const double up = 1.2;
    return {
        {"px6_InvertImage", [](Buffers& b) { return px6_InvertImage(b.rgb.data(), kW, kH, 3, kW * 3, 1); },
         [](Buffers& b) { return px6_InvertImage(b.rgb.data(), kW, kH, 3, kW * 3, 0); }, kH},
        {"px6_SolarizeImage", [](Buffers& b) { return px6_SolarizeImage(b.rgb.data(), kW, kH, 2, kW * 3, 0); },
         [](Buffers& b) { return px6_SolarizeImage(b.rgb.data(), kW, kH, 3, kW * 3, 0); }, 0},
        {"px6_PosterizeImage", [](Buffers& b) { return px6_PosterizeImage(b.rgba.data(), kW, kH, 4, kW * 4, 0); },
         [](Buffers& b) { return px6_PosterizeImage(b.rgb.data(), kW, kH, 3, kW * 3, 0); }, 2 * kH},
        {"px6_AdjustImageColorBalance",
         [](Buffers&) { return px6_AdjustImageColorBalance(nullptr, kW, kH, 3, kW * 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0); },
         [](Buffers& b) {
             return px6_AdjustImageColorBalance(b.rgb.data(), kW, kH, 3, kW * 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0);
         },
         0},
        {"px6_AdjustTint", [](Buffers& b) { return px6_AdjustTint(b.rgb.data(), kW, kH, 2, kW * 3, 40, 0); },
         [](Buffers& b) { return px6_AdjustTint(b.rgb.data(), kW, kH, 3, kW * 3, 40, 0); }, kH},
        {"px6_DuotoneImage", [](Buffers& b) { return px6_DuotoneImage(b.rgb.data(), kW, kH, 2, kW * 3, 0xFF, 0); },
         [](Buffers& b) { return px6_DuotoneImage(b.rgb.data(), kW, kH, 3, kW * 3, 0xFF, 0); }, kH},
        {"px6_TintGrayscale",
         [](Buffers& b) { return px6_TintGrayscale(b.grey.data(), kW, kH, kW, b.rgb.data(), 1, kW * 3, 0xFF, 0); },
         [](Buffers& b) { return px6_TintGrayscale(b.grey.data(), kW, kH, kW, b.rgb.data(), 3, kW * 3, 0xFF, 0); }, 0},
        {"px6_AutoBrightnessRGB",
         [](Buffers& b) { return px6_AutoBrightnessRGB(b.rgb.data(), kW, kH, kW * 3, 250, 5, 0); },
         [](Buffers& b) { return px6_AutoBrightnessRGB(b.rgb.data(), kW, kH, kW * 3, 5, 250, 0); }, kH},
        {"px6_ASCIIizeGrayscaleImage",
         [](Buffers& b) { return px6_ASCIIizeGrayscaleImage(nullptr, kW, kH, kW, b.text.data(), 4, 3, nullptr, 0); },
         [](Buffers& b) {
             return px6_ASCIIizeGrayscaleImage(b.grey.data(), kW, kH, kW, b.text.data(), 4, 3, nullptr, 0);
         },
         0},
        {"px6_HalftoneImage", [](Buffers& b) { return px6_HalftoneImage(b.rgb.data(), kW, kH, 3, kW * 3, 0, 0); },
         [](Buffers& b) { return px6_HalftoneImage(b.rgb.data(), kW, kH, 3, kW * 3, 3, 0); }, 0},
        {"px6_MosaicImage", [](Buffers& b) { return px6_MosaicImage(b.rgb.data(), kW, kH, 3, kW * 3, 0); },
         [](Buffers& b) { return px6_MosaicImage(b.rgb.data(), kW, kH, 3, kW * 3, 3); }, 0},
        {"px6_OilPaintRGB",
         [](Buffers& b) { return px6_OilPaintRGB(b.rgb.data(), kW, kH, kW * 3, nullptr, kW * 3, 2, 10, 0); },
         [](Buffers& b) { return px6_OilPaintRGB(b.rgb.data(), kW, kH, kW * 3, b.out.data(), kW * 3, 2, 10, 0); },
         kH},
        {"px6_EmbossRGB",
         [up](Buffers& b) {
             return px6_EmbossRGB(b.grey.data(), kW, kH, kW, 0.5, up, 0, nullptr, 0, b.out.data(), kW * 3, nullptr, 0,
                                  0);
         },
         [up](Buffers& b) {
             return px6_EmbossRGB(b.grey.data(), kW, kH, kW, 0.5, up, 2, nullptr, 0, b.out.data(), kW * 3, nullptr, 0,
                                  2);
         },
         kH},
        {"px6_InnerGlowRGBA",
         [](Buffers&) { return px6_InnerGlowRGBA(nullptr, kW, kH, kW * 4, 3, 0.5, 0xFF, nullptr, 0); },
         [](Buffers& b) { return px6_InnerGlowRGBA(b.rgba.data(), kW, kH, kW * 4, 3, 0.5, 0xFF, nullptr, 0); }, 0},
        {"px6_OuterGlowRGBA",
         [](Buffers&) { return px6_OuterGlowRGBA(nullptr, kW, kH, kW * 4, 3, 0.5, 0xFF, nullptr, 0); },
         [](Buffers& b) { return px6_OuterGlowRGBA(b.rgba.data(), kW, kH, kW * 4, 3, 0.5, 0xFF, nullptr, 0); }, 0},
        {"px6_ShadeBevelEdge",
         [](Buffers& b) {
             // Only the 5 differs from the good call, which passes 2, so that argument alone
             // causes the refusal.
             return px6_ShadeBevelEdge(b.rgb.data(), kW, kH, kW * 3, 5, 3, 0, 50.0, 150.0, 60.0, 140.0, 80.0);
         },
         [](Buffers& b) {
             return px6_ShadeBevelEdge(b.rgb.data(), kW, kH, kW * 3, 2, 3, 0, 50.0, 150.0, 60.0, 140.0, 80.0);
         },
         kH},
        {"px6_SolidBevelEdgeRGB", [](Buffers&) { return px6_SolidBevelEdgeRGB(nullptr, kW, kH, kW * 3, 1, 2); },
         [](Buffers& b) { return px6_SolidBevelEdgeRGB(b.rgb.data(), kW, kH, kW * 3, 1, 2); }, 0},
        {"px6_DropShadow",
         [](Buffers& b) {
             BYTE* block = nullptr;
             DWORD w = 0, h = 0;
             // The -5 is what gets refused here; the good call passes 20 in its place. No block is
             // freed because a failed call hands none out.
             return px6_DropShadow(b.rgb.data(), kW, kH, 3, kW * 3, &block, &w, &h, 4, -5, 0, 0, 30, nullptr,
                                   nullptr, 0);
         },
         [](Buffers& b) {
             BYTE* block = nullptr;
             DWORD w = 0, h = 0;
             const BOOL ok = px6_DropShadow(b.rgba.data(), kW, kH, 4, kW * 4, &block, &w, &h, 4, 20, 0, 0x202020, 30,
                                            nullptr, nullptr, 1);
             // The block is released inside the lambda because the loop sees only the BOOL and
             // could not free it.
             if (block) GlobalFree(block);
             return ok;
         },
         0},
    };
}

class EffectsExports : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early. Without it the library would keep pointers to
    // a vector or log that no longer exists, and the next report or error would write through
    // them.
    void TearDown() override {
        px6_SetCallback(nullptr, 0);
        px6_SetErrorCallback(nullptr, 0);
    }
};

TEST_F(EffectsExports, RecordUnderOwnNameAndReportOwnProgress) {
    std::vector<std::string> names;
    px6_SetErrorCallback(CollectErrorNames, reinterpret_cast<UINT_PTR>(&names));
    for (const Call& c : Calls()) {
        SCOPED_TRACE(c.name);
        Buffers b;
        // Drops names left by the previous entry, including the error of its cancelled run.
        names.clear();
        EXPECT_FALSE(c.bad(b));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        // Exactly one name means that a service used inside the effect did not record an error of
        // its own. The ASSERT also guards the names[0] below.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], c.name);
        pxtest::ProgressLog log;
        px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
        EXPECT_TRUE(c.good(b));
        // The refused call above left PX_ERR_BADARG behind, so 0 here shows that success resets
        // the code.
        EXPECT_EQ(px6_GetLastError(), 0u);
        // The log dies at the end of this round, so the callback has to be removed first.
        px6_SetCallback(nullptr, 0);
        EXPECT_EQ(log.calls.size(), c.reports);
        for (const auto& call : log.calls) {
            // The total is the row count even for an effect with two passes, which starts again
            // from the same total.
            EXPECT_EQ(call.second, kH);
            EXPECT_LE(call.first, kH);
        }
        // Where the effect reports, the callback's 0 cancels it.
        if (c.reports) {
            // New buffers give the cancelled run the original pattern, since several effects have
            // already changed b in place.
            Buffers again;
            pxtest::ProgressLog cancel;
            // The first report passes and the second returns 0, so exactly two calls are logged.
            // Reporting entries expect at least 9, so the second is reached.
            cancel.cancelAfter = 1;
            px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&cancel));
            EXPECT_FALSE(c.good(again));
            EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
            px6_SetCallback(nullptr, 0);
            EXPECT_EQ(cancel.calls.size(), 2u);
        }
    }
}

TEST_F(EffectsExports, DropShadowBlockIsTheCallersToFree) {
    Buffers b;
    BYTE* block = nullptr;
    DWORD w = 0, h = 0;
    POINT image{}, shadow{};
    ASSERT_TRUE(px6_DropShadow(b.rgb.data(), kW, kH, 3, kW * 3, &block, &w, &h, 10, 0, 0x00FFFFFF, 0x00404040, 90,
                               &image, &shadow, 0));
    ASSERT_NE(block, nullptr);
    // The block grows by the shadow's shift of 10 and a margin of 7: 12 + 10 + 7 = 29 wide and 9 +
    // 7 = 16 high.
    EXPECT_EQ(w, kW + 10 + 7);
    EXPECT_EQ(h, kH + 7);
    // Rows are packed without padding, even at an odd width: 29 * 16 * 3 = 1392 bytes.
    EXPECT_EQ(GlobalSize(block), static_cast<SIZE_T>(w) * h * 3);
    EXPECT_EQ(shadow.x - image.x, 10);
    // image tells where the source's top left pixel landed in the block, so its first byte must be
    // found there.
    EXPECT_EQ(block[(image.y * w + image.x) * 3], b.rgb[0]);
    EXPECT_EQ(GlobalFree(block), nullptr);
    // A failure leaves the outputs cleared.
    block = reinterpret_cast<BYTE*>(&w);
    EXPECT_FALSE(px6_DropShadow(b.grey.data(), kW, kH, 1, kW, &block, &w, &h, 10, 0, 0, 0, 90, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(w, 0u);
}

}  // namespace
