// The morphology exports (errors recorded under their own names) and the
// progress of the band workers and the composite operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "filters/morphology/morpho_utils.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

// Drives the morphology exports and band workers and watches what they report through callbacks.
// Each export is called once with good and once with bad arguments, and the error callback must
// then receive that export's own name. The progress tests compare the logged pairs of numbers with
// the expected rows, for workers called directly, for workers inside an operation, and for
// composite operations that run through or are refused. Callbacks are installed by scoped objects,
// so a log holds just the calls made during its own block.
struct ErrorLog {
    std::vector<std::pair<DWORD, std::string>> calls;
};

// user carries the address of the ErrorLog given at installation. A null name is stored as an
// empty string, because a std::string must not be built from a null pointer.
void PX6_CALL LogError(DWORD code, const char* name, UINT_PTR user) {
    reinterpret_cast<ErrorLog*>(user)->calls.emplace_back(code, name ? name : "");
}

// The callback holds the address of log, so an installed object must not be copied or moved. log
// is built before the constructor body and destroyed after the destructor body, so it outlives the
// registration. Destruction sets no callback instead of restoring an earlier one, so these objects
// do not nest.
class ScopedErrorLog {
public:
    ScopedErrorLog() { px6_SetErrorCallback(LogError, reinterpret_cast<UINT_PTR>(&log)); }
    ~ScopedErrorLog() { px6_SetErrorCallback(nullptr, 0); }
    ErrorLog log;
};

using ScopedProgress = pxtest::ScopedProgressLogWith<SetProgressCallback>;

TEST(MorphoExports, EachExportRunsAndRecordsUnderItsName) {
    const uint32_t w = 16, h = 6, stride = 2;
    std::vector<BYTE> src(stride * h, 0x3C), dst(stride * h, 0);
    std::vector<BYTE> gray(w * h, 50), grayOut(w * h, 0);
    const std::vector<INT> e(9, 1);
    const INT* el = e.data();
    // call(false) must succeed and call(true) must fail. The broken argument varies from export to
    // export: an even or negative side, a short stride, a null pointer or a zero size.
    struct Case {
        const char* name;
        std::function<BOOL(bool bad)> call;
    } cases[] = {
        {"px6_MorphoDilation1Bit",
         [&](bool bad) {
             return px6_MorphoDilation1Bit(src.data(), w, h, stride, dst.data(), stride, el, 3, bad ? 4 : 3, 0);
         }},
        {"px6_MorphoErosion1Bit",
         [&](bool bad) {
             return px6_MorphoErosion1Bit(src.data(), w, h, stride, dst.data(), stride, el, 3, bad ? -3 : 3, 0);
         }},
        {"px6_MorphoOpen1Bit",
         [&](bool bad) {
             // 16 pixels need 2 bytes, so a stride of 1 is too short. Opening is a composite
             // operation and tests its strides.
             return px6_MorphoOpen1Bit(src.data(), w, h, stride, dst.data(), bad ? 1 : stride, el, 3, 3, 0);
         }},
        {"px6_MorphoClose1Bit",
         [&](bool bad) {
             return px6_MorphoClose1Bit(bad ? nullptr : src.data(), w, h, stride, dst.data(), stride, el, 3, 3, 0);
         }},
        {"px6_MorphoBoundaryExtraction1Bit",
         [&](bool bad) {
             return px6_MorphoBoundaryExtraction1Bit(src.data(), w, bad ? 0 : h, stride, dst.data(), stride, el, 3, 3,
                                                     0);
         }},
        {"px6_MorphoHitOrMiss1Bit",
         [&](bool bad) {
             return px6_MorphoHitOrMiss1Bit(src.data(), w, h, stride, dst.data(), stride, el, 3, 3, el, 1, bad ? 2 : 1,
                                            0);
         }},
        {"px6_MorphoThinning1Bit",
         [&](bool bad) {
             return px6_MorphoThinning1Bit(src.data(), w, h, stride, dst.data(), el, 1, el, bad ? -1 : 1, 1, 3, 0);
         }},
        {"px6_IntersectRow1Bit",
         [&](bool bad) { return px6_IntersectRow1Bit(src.data(), bad ? nullptr : src.data(), dst.data(), w); }},
        {"px6_MorphoDilationGray",
         [&](bool bad) { return px6_MorphoDilationGray(gray.data(), w, h, w, el, bad ? 2 : 3, grayOut.data(), w, 1); }},
        {"px6_MorphoErosionGray",
         [&](bool bad) { return px6_MorphoErosionGray(gray.data(), bad ? 0 : w, h, w, el, 3, grayOut.data(), w, 1); }},
        {"px6_OpenGray",
         [&](bool bad) { return px6_OpenGray(gray.data(), w, h, w, bad ? nullptr : el, 3, grayOut.data(), w, 1); }},
        {"px6_CloseGray",
         [&](bool bad) { return px6_CloseGray(gray.data(), w, h, w, el, bad ? -1 : 3, grayOut.data(), w, 1); }},
        {"px6_MorphoGradientGray",
         [&](bool bad) { return px6_MorphoGradientGray(gray.data(), w, bad ? 0 : h, w, el, 3, grayOut.data(), w, 1); }},
        {"px6_TophatGray",
         [&](bool bad) { return px6_TophatGray(gray.data(), w, h, w, el, 3, bad ? nullptr : grayOut.data(), w, 1); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.call(false)) << c.name;
        EXPECT_EQ(px6_GetLastError(), 0u) << c.name;
        // Installed after the good call, so the log can hold nothing but the errors of the bad
        // call that follows.
        ScopedErrorLog errors;
        EXPECT_FALSE(c.call(true)) << c.name;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.name;
        // Exactly one record is expected: an export built from several steps must not add further
        // errors under other names. ASSERT also protects the access to calls[0] below.
        ASSERT_EQ(errors.log.calls.size(), 1u) << c.name;
        EXPECT_EQ(errors.log.calls[0].second, c.name);
    }
}

TEST(MorphoExports, BandWorkersReportTheirRows) {
    // Outside any operation (as on a pool thread) the band workers report:
    // dilation (y, height), erosion (rows done in the band, rows of the
    // band); gray dilation and erosion both report in band rows.
    const uint32_t w = 9, h = 12;
    const std::vector<uint8_t> src(2 * h, 0xFF), gray(w * h, 7);
    std::vector<uint8_t> dst(2 * h), grayOut(w * h);
    const std::vector<int32_t> e(9, 1);
    // The bottom is exclusive: rows 4, 5 and 6, three in all. Dilation therefore reports 4 to 6 of
    // 12, and erosion 1 to 3 of 3.
    const RECT band{0, 4, static_cast<LONG>(w), 7};
    CPXImgMorphoUtils m;
    {
        ScopedProgress p;
        ASSERT_TRUE(m.DilateRows1Bit(src.data(), w, h, 2, dst.data(), 2, e.data(), 3, 3, 0, &band));
        EXPECT_EQ(p.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 12}, {5, 12}, {6, 12}}));
    }
    const std::vector<std::pair<uint32_t, uint32_t>> bandRows{{1, 3}, {2, 3}, {3, 3}};
    {
        ScopedProgress p;
        ASSERT_TRUE(m.ErodeRows1Bit(src.data(), w, h, 2, dst.data(), 2, e.data(), 3, 3, 0, &band));
        EXPECT_EQ(p.log.calls, bandRows);
    }
    for (uint32_t flags : {0u, px::kMorphoGrayFlat}) {
        ScopedProgress p;
        ASSERT_TRUE(m.DilateRowsGray(gray.data(), w, h, w, e.data(), 3, grayOut.data(), w, flags, &band));
        ASSERT_TRUE(m.ErodeRowsGray(gray.data(), w, h, w, e.data(), 3, grayOut.data(), w, flags, &band));
        // Dilation and erosion write to the same log, one after the other, so the three band
        // reports are expected twice, with either flag value.
        std::vector<std::pair<uint32_t, uint32_t>> twice = bandRows;
        twice.insert(twice.end(), bandRows.begin(), bandRows.end());
        EXPECT_EQ(p.log.calls, twice);
    }
    // Inside an operation they stay silent.
    pxtest::ScopedNesting nested;
    // Created while nested is alive, so the worker below runs as if inside an operation although a
    // progress callback is installed.
    ScopedProgress p;
    ASSERT_TRUE(m.ErodeRows1Bit(src.data(), w, h, 2, dst.data(), 2, e.data(), 3, 3, 0, &band));
    EXPECT_TRUE(p.log.calls.empty());
}

TEST(MorphoExports, CompositeRowReportsAndCancel) {
    // Boundary extraction and the gradient report (y, height) after their
    // combining rows on a direct call; a refusal ends them with
    // PX_ERR_CANCELLED.
    const uint32_t w = 9, h = 5;
    std::vector<BYTE> src(2 * h, 0xFF), dst(2 * h), gray(w * h, 7), grayOut(w * h);
    const std::vector<INT> e(9, 1);
    const std::vector<std::pair<uint32_t, uint32_t>> rows{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    const uint32_t noPool = 0x100000u;
    {
        pxtest::ScopedProgressLog p;
        ASSERT_TRUE(px6_MorphoBoundaryExtraction1Bit(src.data(), w, h, 2, dst.data(), 2, e.data(), 3, 3, noPool));
        EXPECT_EQ(p.log.calls, rows);
    }
    {
        pxtest::ScopedProgressLog p;
        ASSERT_TRUE(px6_MorphoGradientGray(gray.data(), w, h, w, e.data(), 3, grayOut.data(), w, noPool | 1));
        EXPECT_EQ(p.log.calls, rows);
    }
    {
        // With 1 the second report is refused: (0, 5) is accepted, (1, 5) is not, and rows 2 to 4
        // are not reported, which leaves two calls in the log. With 0, further down, the first
        // report is already refused.
        pxtest::ScopedProgressLog p(1);
        EXPECT_FALSE(px6_MorphoBoundaryExtraction1Bit(src.data(), w, h, 2, dst.data(), 2, e.data(), 3, 3, noPool));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(p.log.calls.size(), 2u);
    }
    {
        pxtest::ScopedProgressLog p(0);
        EXPECT_FALSE(px6_MorphoGradientGray(gray.data(), w, h, w, e.data(), 3, grayOut.data(), w, noPool | 1));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    }
    // Dilation on the calling thread reports nothing (its band worker runs
    // inside the driver's operation).
    pxtest::ScopedProgressLog p;
    ASSERT_TRUE(px6_MorphoDilation1Bit(src.data(), w, h, 2, dst.data(), 2, e.data(), 3, 3, noPool));
    EXPECT_TRUE(p.log.calls.empty());
}

}  // namespace
