// The display bodies where the exports cannot reach: scratch memory that
// runs out, and where the bits of packed DIBs start (colour tables of
// biClrUsed entries, BI_BITFIELDS masks).
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "render/display/display_draw.h"
#include "support/dib_section_dc.h"
#include "support/test_platform.h"

namespace {

// A memory DC over a top-down 32-bit section of w x h grey pixels.
struct Surface : pxtest::DibSectionDc {
    Surface(int32_t width, int32_t height) : DibSectionDc(width, height, [](int32_t, int32_t) { return 0x808080u; }) {}
};

struct ScratchFailure {
    explicit ScratchFailure(int nth) { px::gScratchAllocFailCountdown = nth; }
    ~ScratchFailure() { px::gScratchAllocFailCountdown = 0; }
};

TEST(DisplayDraw, ScratchThatRunsOutIsOutOfMemory) {
    ASSERT_NE(GetThreadState(), nullptr);
    const std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    Surface s(4, 4);
    // The background of the plain draw; the background and the scaled
    // image of the scaled draw.
    const struct {
        const char* what;
        int nth;
        bool scaled;
    } cases[] = {{"background", 1, false}, {"scaled background", 1, true}, {"scaled image", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OperationStatus st;
        bool ok;
        {
            ScratchFailure fail(c.nth);
            ok = c.scaled ? px::DrawRGBAScaledRows(s.dc, rgba.data(), 4, 4, 16, 0, 0, 0.5, nullptr, 0, st)
                          : px::DrawRGBARows(s.dc, rgba.data(), 4, 4, 16, 0, 0, nullptr, 0, st);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(st.error, static_cast<uint32_t>(PX_ERR_OUTOFMEMORY));
        EXPECT_EQ(s.bits[0], 0x808080u);
    }
}

// Packed DIBs whose bits follow a short colour table or three masks.
TEST(DisplayDraw, DibBitsFollowTheTableOrTheMasks) {
    struct Case {
        const char* what;
        WORD bits;
        DWORD compression;
        DWORD used;
        std::vector<uint8_t> table;  // the bytes between the header and the bits
        std::vector<uint8_t> row;    // one row of two pixels
        uint32_t want[2];            // B, G, R of the two pixels
    };
    const Case cases[] = {
        {"8 bits, 3 colours", 8, BI_RGB, 3,
         {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0},
         {2, 1, 0, 0},
         {0x5A5046, 0x3C3228}},
        {"4 bits, all 16", 4, BI_RGB, 0, std::vector<uint8_t>(64, 0), {0x00, 0, 0, 0}, {0, 0}},
        {"16-bit 5-6-5 masks", 16, BI_BITFIELDS, 0,
         {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
         {0x00, 0xF8, 0x1F, 0x00},
         {0xFF0000, 0x0000FF}},
        {"32-bit masks", 32, BI_BITFIELDS, 0,
         {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0},
         {1, 2, 3, 0, 4, 5, 6, 0},
         {0x030201, 0x060504}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> dib(40);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
        *h = BITMAPINFOHEADER{40, 2, 1, 1, c.bits, c.compression, 0, 0, 0, c.used, 0};
        dib.insert(dib.end(), c.table.begin(), c.table.end());
        dib.insert(dib.end(), c.row.begin(), c.row.end());
        dib.resize(dib.size() + 8, 0);
        h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
        Surface s(2, 1);
        OperationStatus st;
        const RECT area = {0, 0, 2, 1};
        ASSERT_TRUE(StretchDIBToDC(s.dc, h, &area, &area, st));
        EXPECT_EQ(st.error, 0u);
        GdiFlush();
        EXPECT_EQ(s.bits[0] & 0xFFFFFF, c.want[0]);
        EXPECT_EQ(s.bits[1] & 0xFFFFFF, c.want[1]);
    }
}

}  // namespace
