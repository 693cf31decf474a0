// The distortion-transform exports through the public header: the engine's
// modes and options, the chain's order and box, the Add refusals, the
// calling-thread rule of the user transform, and bilinear processing
// against OpenCV's remap with maps from an independent port of the chain.
#include <gtest/gtest.h>
#include <px6.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api/api_test_support.h"
#include "support/test_platform.h"

namespace {

// Checks how px6_TransformProcess resamples an image through a chain of distortion transforms, and
// how the Add calls build that chain. The chain is library state rather than a parameter, so each
// test holds a ChainScope, which empties it on entry and again on exit, even when an ASSERT
// returns early. The tests add transforms, push a synthetic image through them and compare
// destination samples, or read the box that px6_GetTransformDimensions reports. The chain turns a
// destination position into a source position, so the callbacks here can steer or record the
// sampling through their user value.
struct ChainScope {
    ChainScope() { px6_ClearAllTransforms(); }
    ~ChainScope() { px6_ClearAllTransforms(); }
};

// Rows are packed without padding, so the stride callers pass is w * ch. Values wrap modulo 256;
// pixel (7, 0) in channel 1 gets 49 + 50 = 99.
std::vector<uint8_t> Pattern(uint32_t w, uint32_t h, uint32_t ch) {
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * ch);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c) v[(static_cast<size_t>(y) * w + x) * ch + c] = static_cast<uint8_t>(x * 7 + y * 3 + c * 50);
    return v;
}

// A user transform whose x position comes from a table indexed by the
// destination column (rows unchanged).
struct ColumnTable {
    std::vector<double> x;
};

// Indexes the table with the incoming x and no bounds check, so it has to be the first transform
// in the chain and the table needs an entry for every destination column. The table is read
// through the user pointer at each call, so it must outlive the processing.
BOOL PX6_CALL TableMap(double x, double y, double* sx, double* sy, UINT_PTR user) {
    const auto* t = reinterpret_cast<const ColumnTable*>(user);
    *sx = t->x[static_cast<size_t>(x)];
    *sy = y;
    return TRUE;
}

// Leaves both outputs unwritten; the engine has to go by the FALSE result alone.
BOOL PX6_CALL RefuseAll(double, double, double*, double*, UINT_PTR) { return FALSE; }

// Shared between a test and the Record callback. The test stores its own thread id before
// processing, and the callback compares against it.
struct Seen {
    explicit Seen(std::thread::id t) : thread(t) {}
    std::thread::id thread;
    bool otherThread = false;
    std::vector<std::pair<double, double>> points;
};

// Passes positions through unchanged, so adding it to a chain observes the points without altering
// the image.
BOOL PX6_CALL Record(double x, double y, double* sx, double* sy, UINT_PTR user) {
    auto* s = reinterpret_cast<Seen*>(user);
    if (std::this_thread::get_id() != s->thread) s->otherThread = true;
    // Four points are enough to check the chain's order, and the cap keeps the vector small on
    // large images.
    if (s->points.size() < 4) s->points.emplace_back(x, y);
    *sx = x;
    *sy = y;
    return TRUE;
}

}  // namespace

// With nothing in the chain each destination pixel maps to itself, so modes 0 to 2 must reproduce
// the source exactly. The destination starts at 9 to tell a copy from a buffer that was left
// alone.
TEST(TransformProcessExport, EmptyChainCopiesAndModeThreeWritesNothing) {
    ChainScope chain;
    const uint32_t w = 9, h = 7;
    for (uint32_t ch : {1u, 3u, 4u, 2u}) {
        const auto src = Pattern(w, h, ch);
        const uint8_t fill[4] = {1, 2, 3, 4};
        for (DWORD mode : {0u, 1u, 2u}) {
            std::vector<uint8_t> dst(src.size(), 9);
            ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, ch, w * ch, dst.data(), w * ch, mode, fill, 0));
            EXPECT_EQ(dst, src) << "mode " << mode << " channels " << ch;
        }
        std::vector<uint8_t> dst(src.size(), 9);
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, ch, w * ch, dst.data(), w * ch, 3, fill, 0));
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
        // Mode 3 has no use for the fill colour, so a null one is accepted, whereas mode 1 refuses
        // it in ArgumentsAndCancel.
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, ch, w * ch, dst.data(), w * ch, 3, nullptr, 0));
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 9));
    }
    // Double samples, strides in samples.
    std::vector<double> src(w * h * 3), dst(w * h * 3, -1);
    // Gives negative and fractional samples, from -4 up to 65.56 at index 188, which would not
    // survive a detour through bytes.
    for (size_t i = 0; i < src.size(); ++i) src[i] = 0.37 * i - 4;
    const double fill[3] = {0, 0, 0};
    for (DWORD mode : {0u, 1u, 2u}) {
        // The stride of w * 3 is 27 samples, which is 216 bytes; passing the byte count here would
        // step far past each row.
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 3, w * 3, dst.data(), w * 3, mode, fill,
                                         PX6_TRANSFORM_DOUBLE));
        EXPECT_EQ(dst, src) << mode;
    }
}

TEST(TransformProcessExport, NearestTakesTheNextColumnForFractions) {
    ChainScope chain;
    const uint32_t w = 6, h = 1;
    std::vector<uint8_t> src = {10, 20, 30, 40, 50, 60};
    // One source x for each of the six destination columns, chosen to hit the rounding and edge
    // rules one by one.
    ColumnTable table{{2.3, 2.0, 6.0, 6.5, -0.5, 0.0000000001}};
    ASSERT_TRUE(px6_AddUserTransform(w, h, TableMap, reinterpret_cast<UINT_PTR>(&table)));
    const uint8_t fill = 99;
    std::vector<uint8_t> dst(6, 0);
    ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 1, w, dst.data(), w, 0, &fill, 0));
    // 2.3 -> column 3, 2.0 -> 2, exactly the width -> the last column,
    // beyond it or below 0 -> fill, a hair above 0 -> column 1.
    EXPECT_EQ(dst, (std::vector<uint8_t>{40, 30, 60, 99, 99, 20}));
    // Bilinear at 2.5 of row 0 blends columns 2 and 3, truncated.
    table.x = {2.5, 2.25, 0, 0, 0, 0};
    // The new table takes effect without adding the transform again, because the callback follows
    // the same pointer.
    ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 1, w, dst.data(), w, 1, &fill, 0));
    EXPECT_EQ(dst[0], 35);
    // 0.75 * 30 + 0.25 * 40 is 32.5; rounding to nearest would give 33, so 32 pins the truncation.
    EXPECT_EQ(dst[1], 32);
}

// Two different reasons for having no source pixel are kept apart: a transform that refuses the
// point, and a position outside the image. Clamping rescues only the second.
TEST(TransformProcessExport, KeepClampAndRefusedPoints) {
    ChainScope chain;
    const uint32_t w = 8, h = 5;
    const auto src = Pattern(w, h, 3);
    const uint8_t fill[3] = {200, 201, 202};
    ASSERT_TRUE(px6_AddUserTransform(w, h, RefuseAll, 0));
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        std::vector<uint8_t> dst(src.size(), 7);
        // KEEP leaves refused pixels as they were, so no fill colour is needed and null is passed.
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 3, w * 3, dst.data(), w * 3, mode | PX6_TRANSFORM_KEEP,
                                         nullptr, 0));
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 7)) << "keep, mode " << mode;
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 3, w * 3, dst.data(), w * 3,
                                         mode | PX6_TRANSFORM_CLAMP, fill, 0));
        // In mode 3 the call only has to succeed; its output is not compared with the fill.
        if (mode == 3) continue;
        // The index modulo 3 selects the channel's fill value, which works only because the rows
        // have no padding.
        for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], fill[i % 3]) << "fill, mode " << mode;
    }
    // Without this, RefuseAll would stay in the chain and the offset's positions would never be
    // tested.
    px6_ClearAllTransforms();
    // Positions beyond the right edge: fill, or the last column when clamped.
    ASSERT_TRUE(px6_AddOffsetTransform(w, h, -20, 0, 0));
    for (DWORD mode : {0u, 1u, 2u}) {
        std::vector<uint8_t> dst(src.size(), 7);
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 3, w * 3, dst.data(), w * 3, mode, fill, 0));
        // An offset of -20 makes column 0 read from column 20, beyond the width of 8, so the pixel
        // gets the fill.
        EXPECT_EQ(dst[0], 200);
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 3, w * 3, dst.data(), w * 3, mode | PX6_TRANSFORM_CLAMP,
                                         fill, 0));
        // Each row must repeat its own last pixel: for y = 1 that is source pixel 15, starting at
        // sample 45.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < 3; ++c)
                    ASSERT_EQ(dst[(y * w + x) * 3 + c], src[(y * w + w - 1) * 3 + c]) << mode;
    }
}

TEST(TransformProcessExport, ArgumentsAndCancel) {
    ChainScope chain;
    std::vector<uint8_t> src(64 * 3, 1), dst(64 * 3, 0);
    const uint8_t fill[3] = {0, 0, 0};
    // Leaves a stale error code behind, so the codes checked below must come from the calls
    // themselves.
    px6_SetLastError(7, nullptr);
    EXPECT_FALSE(px6_TransformProcess(nullptr, 8, 8, 3, 24, dst.data(), 24, 0, fill, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_TransformProcess(src.data(), 8, 8, 3, 24, nullptr, 24, 0, fill, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_TransformProcess(src.data(), 8, 8, 3, 24, dst.data(), 24, 1, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The same arguments as the refused call before it, but with a fill colour, which shows that
    // the null fill alone caused that refusal.
    EXPECT_TRUE(px6_TransformProcess(src.data(), 8, 8, 3, 24, dst.data(), 24, 1, fill, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);  // cleared first
    pxtest::ScopedProgressLog progress(2);
    // Running without worker threads makes the number and order of progress calls predictable.
    EXPECT_FALSE(px6_TransformProcess(src.data(), 8, 8, 3, 24, dst.data(), 24, 1, fill, PX6_NO_WORKER_THREADS));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    // A log constructed with 2 lets two calls pass and cancels on the third, which reports row 2
    // of 8.
    ASSERT_EQ(progress.log.calls.size(), 3u);
    EXPECT_EQ(progress.log.calls[2], std::make_pair(2u, 8u));
}

TEST(TransformChainExports, OrderAndDimensions) {
    ChainScope chain;
    Seen seen(std::this_thread::get_id());
    ASSERT_TRUE(px6_AddOffsetTransform(100, 50, 10, 0, 0));
    // Unlike the offset transform, which refuses a zero size, the user transform accepts 0 by 0.
    ASSERT_TRUE(px6_AddUserTransform(0, 0, Record, reinterpret_cast<UINT_PTR>(&seen)));
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(px6_GetTransformDimensions(100, 50, &minX, &minY, &maxX, &maxY));
    // The user transform, added second, sees the offset's output.
    ASSERT_FALSE(seen.points.empty());
    // The offset is subtracted: destination x = 0 becomes source x = -10. Added in the reverse
    // order, Record would have seen (0, 0).
    EXPECT_EQ(seen.points[0], std::make_pair(-10.0, 0.0));
    EXPECT_EQ(minX, -10);
    // The last column is 99, not 100, and 99 - 10 gives 89.
    EXPECT_EQ(maxX, 89);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 49);
    // A zero width succeeds with an inverted box: min holds the size passed in, (0, 50), and max
    // is (0, 0). Callers must not assume that min is below max.
    ASSERT_TRUE(px6_GetTransformDimensions(0, 50, &minX, &minY, &maxX, &maxY));
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, 50);
    EXPECT_EQ(maxX, 0);
    EXPECT_EQ(maxY, 0);
    EXPECT_FALSE(px6_GetTransformDimensions(10, 10, &minX, nullptr, &maxX, &maxY));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A refusing transform does not stop the box's chain.
    px6_ClearAllTransforms();
    ASSERT_TRUE(px6_AddEllipticalTransform(20, 20, 5, 5, 0, 0, 0));
    ASSERT_TRUE(px6_AddOffsetTransform(20, 20, 0, 100, 0));
    ASSERT_TRUE(px6_GetTransformDimensions(20, 20, &minX, &minY, &maxX, &maxY));
    // Row 0 less the offset of 100; the point still reaches the offset although the ellipse before
    // it has refused it.
    EXPECT_EQ(minY, -100);
}

// An offset is added first as a marker. If a refused call appended its transform anyway, the box
// checked after the loop could move.
TEST(TransformChainExports, AddRefusalsLeaveTheChain) {
    ChainScope chain;
    ASSERT_TRUE(px6_AddOffsetTransform(100, 50, 10, 0, 0));
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        BOOL (*add)();
    };
    const Case cases[] = {
        {"lens radius 0", [] { return px6_AddLensTransform(10, 10, 0, 0, 0); }},
        {"lens zero size", [] { return px6_AddLensTransform(0, 10, 3, 0, 0); }},
        {"pinch radius 0", [] { return px6_AddPinchTransform(10, 10, 0, 1, 0, 0); }},
        {"attractor zero size", [] { return px6_AddPointAttractorTransform(10, 0, 1, 0, 0, 0, 1); }},
        {"spin radius 0", [] { return px6_AddSpinTransform(10, 10, 0, 90, 0, 0); }},
        {"spin wave radius 0", [] { return px6_AddSpinWaveTransform(10, 10, 0, 90, 2, 0, 0); }},
        {"wow radius 0", [] { return px6_AddWowTransform(10, 10, 0, 1); }},
        {"ripple radius 0", [] { return px6_AddRippleTransform(10, 10, 0, 1, 1, 0, 0, 0); }},
        {"ripple zero size", [] { return px6_AddRippleTransform(0, 10, 5, 1, 1, 0, 0, 0); }},
        {"elliptical a 0", [] { return px6_AddEllipticalTransform(10, 10, 0, 3, 0, 0, 0); }},
        {"elliptical mode 3", [] { return px6_AddEllipticalTransform(10, 10, 3, 3, 0, 0, 3); }},
        {"elliptical zero size", [] { return px6_AddEllipticalTransform(10, 0, 3, 3, 0, 0, 0); }},
        {"offset zero size", [] { return px6_AddOffsetTransform(0, 0, 1, 1, 1); }},
        {"random zero size", [] { return px6_AddRandomTransform(0, 5, 2); }},
        {"user NULL", [] { return px6_AddUserTransform(5, 5, nullptr, 0); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.add()) << c.what;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.what;
    }
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(px6_GetTransformDimensions(100, 50, &minX, &minY, &maxX, &maxY));
    EXPECT_EQ(minX, -10);  // only the offset is in the chain
    EXPECT_EQ(maxX, 89);
    EXPECT_TRUE(px6_AddEllipticalTransform(10, 10, 3, 3, 0, 0, -1));  // negative modes are accepted
    EXPECT_TRUE(px6_AddRandomTransform(10, 10, 2));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

// The callback may keep state without locking, as Record does, only because the engine does not
// call it from worker threads, even when the caller has not passed PX6_NO_WORKER_THREADS.
TEST(TransformProcessExportPool, UserCallbackStaysOnTheCallingThread) {
    px6_Initialize(nullptr);
    ChainScope chain;
    const uint32_t w = 32, h = 400;
    const auto src = Pattern(w, h, 1);
    std::vector<uint8_t> dst(src.size(), 0);
    Seen seen(std::this_thread::get_id());
    ASSERT_TRUE(px6_AddUserTransform(w, h, Record, reinterpret_cast<UINT_PTR>(&seen)));
    const uint8_t fill = 0;
    ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 1, w, dst.data(), w, 1, &fill, 0));
    EXPECT_FALSE(seen.otherThread);
    // Record maps each point to itself, so bilinear sampling lands on whole pixels and must return
    // the source unchanged.
    EXPECT_EQ(dst, src);
}

// Uses built-in transforms only, since a user transform would keep the work on the calling thread
// and leave nothing to compare.
TEST(TransformProcessExportPool, BandsEqualOneThread) {
    px6_Initialize(nullptr);
    ChainScope chain;
    const uint32_t w = 120, h = 300;
    const auto src = Pattern(w, h, 4);
    ASSERT_TRUE(px6_AddLensTransform(w, h, 140, 5, -8));
    ASSERT_TRUE(px6_AddSpinTransform(w, h, 90, 60, 0, 0));
    const uint8_t fill[4] = {1, 2, 3, 4};
    for (DWORD mode : {0u, 1u, 2u}) {
        std::vector<uint8_t> pooled(src.size(), 0), single(src.size(), 0);
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 4, w * 4, pooled.data(), w * 4, mode, fill, 0));
        ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, 4, w * 4, single.data(), w * 4, mode, fill,
                                         PX6_NO_WORKER_THREADS));
        EXPECT_EQ(pooled, single) << mode;
        // Guards against a chain that does nothing, for which both runs would agree trivially.
        EXPECT_NE(pooled, src) << mode;
    }
}

TEST(TransformProcessExport, BilinearAgreesWithOpenCvRemap) {
    const std::string py = "/usr/bin/python3";
    // The probe exits with a nonzero status when Python or either module is absent, and the test
    // is then skipped rather than failed.
    if (std::system((py + " -c 'import numpy, cv2' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and cv2";
    ChainScope chain;
    const uint32_t w = 61, h = 47, ch = 3;
    // A smooth image, so that OpenCV's 1/32-pixel weights stay within 1.
    std::vector<uint8_t> src(w * h * ch);
    // Values stay between 7 and 247, so the cast to a byte never wraps and creates a sharp edge.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c)
                src[(y * w + x) * ch + c] =
                    static_cast<uint8_t>(127 + 120 * std::sin(x * 0.11 + c) * std::cos(y * 0.07 - c));
    // These three calls must match the text lines written for the script below, in values and in
    // order, since order changes the result.
    ASSERT_TRUE(px6_AddLensTransform(w, h, 30, 2, -1));
    ASSERT_TRUE(px6_AddRippleTransform(w, h, 25, 3, 2, -3.5, 2, 1));
    ASSERT_TRUE(px6_AddOffsetTransform(w, h, 6, -4, 0));
    const uint8_t fillValue = 17;
    // The script takes a single fill value, so all three channels share it.
    const uint8_t fill[3] = {fillValue, fillValue, fillValue};
    std::vector<uint8_t> dst(src.size(), 0);
    ASSERT_TRUE(px6_TransformProcess(src.data(), w, h, ch, w * ch, dst.data(), w * ch, 1, fill, 0));

    const std::string dir = pxtest::MakeTempFolder("px6transform");
    ASSERT_FALSE(dir.empty());
    const std::string list = dir + "/chain", in = dir + "/src", out = dir + "/out";
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // script opens it.
    std::ofstream(list) << "lens 61 47 30 2 -1\nripple 61 47 25 3 2 -3.5 2 1\noffset 61 47 6 -4 0\n";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size()));
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../geometry/transforms/transform_reference.py";
    ASSERT_EQ(std::system((py + " " + script + " remap " + list + " " + in + " 61 47 3 17 " + out).c_str()), 0);
    std::vector<uint8_t> ref(src.size());
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size()));
    // The mask holds one byte per pixel, not per sample, hence the division by ch when it is
    // looked up.
    std::vector<uint8_t> inside(w * h);
    std::ifstream(out + ".mask", std::ios::binary).read(reinterpret_cast<char*>(inside.data()), static_cast<std::streamsize>(inside.size()));
    size_t changed = 0, compared = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        changed += dst[i] != src[i];
        // Samples the mask marks with 0 are left out of the comparison.
        if (!inside[i / ch]) continue;
        ++compared;
        ASSERT_LE(std::abs(int(dst[i]) - int(ref[i])), 1) << "sample " << i;
    }
    // Of 8601 samples more than 2150 must differ from the source, so an engine that merely copied
    // would fail.
    EXPECT_GT(changed, ref.size() / 4);
    // Also catches an unreadable mask file: the vector would stay zero and nothing would have been
    // compared.
    EXPECT_GT(compared, ref.size() / 2);
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup cannot fail the test.
    std::filesystem::remove_all(dir, ec);
}
