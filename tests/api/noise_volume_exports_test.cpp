// The noise-volume and value-noise exports through the public header: the
// life of a handle, the slices' rows, sample types, progress and the names
// errors are recorded under, and the value noise under the tick-count hook.
#include <px6.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api_test_support.h"
#include "support/test_platform.h"

namespace {

// The name is copied into a string, so it does not depend on how long the callback's pointer stays
// valid.
struct Recorded {
    DWORD code;
    std::string name;
};

// Calls with code 0 are ignored, which is why an empty log means that no error was reported. The
// user value carries the address of the vector to append to.
void PX6_CALL RecordErrors(DWORD code, const char* name, UINT_PTR user) {
    if (code) reinterpret_cast<std::vector<Recorded>*>(user)->push_back({code, name});
}

// Registers the address of its own member, so the object must stay where it was made. The
// destructor body removes the callback before the vector is destroyed.
class ScopedErrorLog {
public:
    ScopedErrorLog() { px6_SetErrorCallback(RecordErrors, reinterpret_cast<UINT_PTR>(&errors)); }
    ~ScopedErrorLog() { px6_SetErrorCallback(nullptr, 0); }
    std::vector<Recorded> errors;
};

// Holds the tick count for one scope. The destructor clears the override instead of restoring an
// earlier one, so these objects must not be nested.
class ScopedTick {
public:
    explicit ScopedTick(DWORD tick) { Win32CompatSetTickCountOverride(&tick); }
    ~ScopedTick() { Win32CompatSetTickCountOverride(nullptr); }
};

// Everything but the size, scale and z is fixed, so for equal arguments two results can differ
// only through the volume.
std::vector<uint8_t> Slice8(HPXNOISEVOLUME volume, DWORD width, DWORD height, double scale, double z) {
    std::vector<uint8_t> image(width * height);
    EXPECT_TRUE(px6_GetPerlinNoiseSlice(volume, image.data(), width, height, width, scale, z, 0.5, -1.25, 0.3, 2.0,
                                        3.0, 0));
    return image;
}

TEST(NoiseVolumeExports, HandlesLiveFromInitialiseToDestroy) {
    ScopedErrorLog log;
    HPXNOISEVOLUME improved = px6_InitializePerlinNoiseVolume(PX6_NOISE_VOLUME_IMPROVED);
    HPXNOISEVOLUME reference = px6_InitializePerlinNoiseVolume(0);
    ASSERT_NE(improved, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    // Room for exactly 4 x 4 one-byte samples.
    uint8_t image[16];
    EXPECT_TRUE(px6_GetPerlinNoiseSlice(improved, image, 4, 4, 4, 0.3, 0.5, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(px6_DestroyPerlinNoiseVolume(improved));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_TRUE(log.errors.empty());

    PXTEST_NEEDS_STANDIN("debug-output capture");
    struct Case {
        HPXNOISEVOLUME handle;
        DWORD code;
    } cases[] = {
        {nullptr, PX_ERR_BADARG},
        {improved, PX_ERR_UNSUPPORTED},  // destroyed
        {reinterpret_cast<HPXNOISEVOLUME>(image), PX_ERR_UNSUPPORTED},  // never a volume
    };
    // Both calls must give the same code for the same bad handle. The logs are cleared for each
    // case so that the counts below belong to it alone.
    for (const Case& c : cases) {
        Win32CompatClearDebugOutput();
        log.errors.clear();
        EXPECT_FALSE(px6_GetPerlinNoiseSlice(c.handle, image, 4, 4, 4, 0.3, 0.5, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(px6_GetLastError(), c.code);
        EXPECT_FALSE(px6_DestroyPerlinNoiseVolume(c.handle));
        EXPECT_EQ(px6_GetLastError(), c.code);
        // One report per failing call. The slice is recorded under a name ending in 8Bit, not
        // under the name of the function that was called.
        ASSERT_EQ(log.errors.size(), 2u);
        EXPECT_EQ(log.errors[0].name, "px6_GetPerlinNoiseSlice8Bit");
        EXPECT_EQ(log.errors[1].name, "px6_DestroyPerlinNoiseVolume");
        const bool badLine = std::string(Win32CompatGetDebugOutput()).find("Possible bad Perlin object") !=
                             std::string::npos;
        // The debug line is expected for handles that are not null but not live volumes; a null
        // handle is refused without it.
        EXPECT_EQ(badLine, c.code == PX_ERR_UNSUPPORTED);
    }
    // The other volume is untouched by all that.
    EXPECT_TRUE(px6_GetPerlinNoiseSlice(reference, image, 4, 4, 4, 0.3, 0.5, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(px6_DestroyPerlinNoiseVolume(reference));
}

TEST(NoiseVolumeExports, SlicesArePackedInBothSampleTypes) {
    HPXNOISEVOLUME volume = px6_InitializePerlinNoiseVolume(PX6_NOISE_VOLUME_IMPROVED);
    ASSERT_NE(volume, nullptr);
    const DWORD width = 13, height = 5;
    // reserved larger than the width: the rows stay packed, nothing after
    // the last one is written.
    std::vector<uint8_t> bytes(width * height + 8, 0xAB);
    // The image needs 13 * 5 = 65 bytes, followed by eight guard bytes of 0xAB. Were the 64 used
    // as a stride, the second row would already start at offset 64 and run over the guards.
    ASSERT_TRUE(px6_GetPerlinNoiseSlice(volume, bytes.data(), width, height, 64, 0.21, 0.4, 1, 2, 0.5, 3, 4, 0));
    for (size_t i = width * height; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xAB);
    std::vector<double> doubles(width * height + 1, -7.0);
    // Any sample type but double gives bytes; 0x400 doubles.
    ASSERT_TRUE(px6_GetPerlinNoiseSlice(volume, doubles.data(), width, height, 64, 0.21, 0.4, 1, 2, 0.5, 3, 4,
                                        0x400 | 0x3));
    EXPECT_EQ(doubles.back(), -7.0);
    bool varied = false;
    for (size_t i = 0; i < width * height; ++i) {
        // Bytes are the doubles scaled, cut to a whole number and clamped: 0 gives 127, 0.5 gives
        // 191, 1 gives 255, and -1 gives -1, which becomes 0.
        const int expected = std::max(0, std::min(255, static_cast<int>(doubles[i] * 128.0 + 127.0)));
        ASSERT_EQ(bytes[i], expected) << i;
        varied |= bytes[i] != bytes[0];
    }
    // Without this, a slice of one constant value would pass the comparison above.
    EXPECT_TRUE(varied);
    // 0x600 contains the 0x400 bit yet must still give bytes, so the sample type has to be
    // compared as a whole field and not tested as a single bit.
    for (DWORD flags : {0x200u, 0x600u}) {
        std::vector<uint8_t> again(width * height);
        ASSERT_TRUE(px6_GetPerlinNoiseSlice(volume, again.data(), width, height, width, 0.21, 0.4, 1, 2, 0.5, 3, 4,
                                            flags));
        EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
    }

    // Two improved volumes are one noise.
    HPXNOISEVOLUME other = px6_InitializePerlinNoiseVolume(PX6_NOISE_VOLUME_IMPROVED);
    EXPECT_EQ(Slice8(volume, 9, 9, 0.17, 0.3), Slice8(other, 9, 9, 0.17, 0.3));
    // Two reference volumes in a row draw different tables.
    HPXNOISEVOLUME first = px6_InitializePerlinNoiseVolume(0);
    HPXNOISEVOLUME second = px6_InitializePerlinNoiseVolume(0);
    EXPECT_NE(Slice8(first, 9, 9, 0.17, 0.3), Slice8(second, 9, 9, 0.17, 0.3));
    // Whole-numbered lattice points are 0, so mid-grey, for both noises.
    for (HPXNOISEVOLUME v : {volume, first}) {
        std::vector<uint8_t> flat(6 * 4, 0);
        // Scale 1 with zero offsets puts the samples on whole coordinates. The buffer starts at 0,
        // so a 127 also shows that the sample was written.
        ASSERT_TRUE(px6_GetPerlinNoiseSlice(v, flat.data(), 6, 4, 6, 1.0, 0.0, 0, 0, 0, 0, 0, 0));
        for (uint8_t b : flat) EXPECT_EQ(b, 127);
    }

    uint8_t one = 0;
    EXPECT_FALSE(px6_GetPerlinNoiseSlice(volume, nullptr, 4, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetPerlinNoiseSlice(volume, &one, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0x400));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    for (HPXNOISEVOLUME v : {volume, other, first, second}) EXPECT_TRUE(px6_DestroyPerlinNoiseVolume(v));
}

TEST(NoiseVolumeExports, SliceAndValueNoiseReportEachRowAndStopWhenCancelled) {
    HPXNOISEVOLUME volume = px6_InitializePerlinNoiseVolume(PX6_NOISE_VOLUME_IMPROVED);
    std::vector<uint8_t> image(8 * 6, 0);
    // The expected progress calls as pairs of row and total, for an image six rows high.
    const std::vector<std::pair<uint32_t, uint32_t>> rows = {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}};
    {
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_GetPerlinNoiseSlice(volume, image.data(), 8, 6, 8, 0.3, 0.2, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(progress.log.calls, rows);
    }
    {
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_GenerateHugoNoise(image.data(), 8, 6, 8, 4, 0.5, 0.3));
        EXPECT_EQ(progress.log.calls, rows);
    }
    for (int kind = 0; kind < 2; ++kind) {
        // The runs before this left noise in the image; zeros are needed to see which rows a
        // cancelled call did not reach.
        std::fill(image.begin(), image.end(), 0);
        // Cancels at row 2, so calls for rows 0, 1 and 2 are logged and no more. Whether row 2
        // itself gets written is left open; the check starts at byte 24, the beginning of row 3.
        pxtest::ScopedProgressLog progress(2);
        const BOOL ok = kind == 0 ? px6_GetPerlinNoiseSlice(volume, image.data(), 8, 6, 8, 0.3, 0.2, 0, 0, 0, 0, 0, 0)
                                  : px6_GenerateHugoNoise(image.data(), 8, 6, 8, 4, 0.5, 0.3);
        EXPECT_FALSE(ok);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(progress.log.calls.size(), 3u);
        // Rows 3 to 5 were never written.
        for (size_t i = 3 * 8; i < image.size(); ++i) EXPECT_EQ(image[i], 0) << kind;
    }
    px6_DestroyPerlinNoiseVolume(volume);
}

TEST(NoiseVolumeExports, ValueNoiseIsFixedByTheTickCount) {
    PXTEST_NEEDS_STANDIN("the tick-count hook");
    const DWORD width = 40, height = 12;
    // Sets the tick anew for each image and clears it on return, so results depend on the
    // arguments and not on the order of the calls.
    auto hugo = [&](DWORD tick, INT octaves, double persistence, double scale) {
        ScopedTick fixed(tick);
        std::vector<uint8_t> image(width * height);
        EXPECT_TRUE(px6_GenerateHugoNoise(image.data(), width, height, width, octaves, persistence, scale));
        return image;
    };
    const std::vector<uint8_t> a = hugo(1000, 5, 0.6, 0.21);
    EXPECT_EQ(hugo(1000, 5, 0.6, 0.21), a);
    EXPECT_NE(hugo(1001, 5, 0.6, 0.21), a);
    // A ninth octave changes nothing: the count is limited to 8.
    EXPECT_EQ(hugo(3, 9, 0.5, 0.3), hugo(3, 8, 0.5, 0.3));
    // With one octave or fewer the image is flat mid-grey, so noise first appears at two octaves.
    for (INT octaves : {1, 0, -2}) {
        const std::vector<uint8_t> flat = hugo(3, octaves, 0.5, 0.3);
        for (uint8_t v : flat) ASSERT_EQ(v, 127) << octaves;
    }
    // Rows stride bytes apart; the bytes between them are left alone.
    ScopedTick fixed(1000);
    // Rows are 80 bytes apart with 40 used, and the buffer also includes the gap after the last
    // row. The tick and the noise parameters are those of image a, so the used halves can be
    // compared with it.
    std::vector<uint8_t> wide(2 * width * height, 0x5A);
    ASSERT_TRUE(px6_GenerateHugoNoise(wide.data(), width, height, 2 * width, 5, 0.6, 0.21));
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x) {
            ASSERT_EQ(wide[2 * width * y + x], a[width * y + x]);
            ASSERT_EQ(wide[2 * width * y + width + x], 0x5A);
        }

    // Created after the successful calls; the two failures below, a null image and a zero width,
    // must be reported once each.
    ScopedErrorLog log;
    EXPECT_FALSE(px6_GenerateHugoNoise(nullptr, width, height, width, 4, 0.5, 1));
    EXPECT_FALSE(px6_GenerateHugoNoise(wide.data(), 0, height, width, 4, 0.5, 1));
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0].code, PX_ERR_BADARG);
    EXPECT_EQ(log.errors[0].name, "px6_GenerateHugoNoise");
}

}  // namespace
