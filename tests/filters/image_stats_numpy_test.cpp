// Channel means and population deviations of 8-bit, 16-bit, float and double
// images against numpy (mean and std with ddof=0, tests/colour/
// gray_lut_reference.py), on random, flat and two-level images with padded
// strides: equal to within rounding (numpy sums pairwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "filters/image_stats.h"
#include "support/test_support.h"

namespace {

const char* kPython = "/usr/bin/python3";

std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../colour/gray_lut_reference.py"; }

using pxtest::TypeName;

// Each entry pairs one case's results with its id, which names both the .in file written here and
// the .out file read back later.
struct Result {
    std::string id, line;
    std::vector<double> ours;  // means, then deviations
};

// Adds 12 cases per sample type, four channel counts by three kinds of image. The code under test
// runs here at once; its results wait in the vector until the script has handled the whole list.
template <typename T>
void AddCases(const pxtest::TempDir& dir, std::ofstream& list, std::vector<Result>& results, std::mt19937& rng) {
    enum Kind { kRandom, kFlat, kTwoLevels };
    for (uint32_t channels : {1u, 3u, 4u, 5u}) {
        for (Kind kind : {kRandom, kFlat, kTwoLevels}) {
            // The stride counts samples, not bytes. With 3 channels it is 37 * 3 + 3 = 114, so
            // three samples per row must stay out of the statistics.
            const uint32_t w = 37, h = 11, stride = w * channels + 3;
            std::vector<T> img(static_cast<size_t>(stride) * h);
            for (size_t i = 0; i < img.size(); ++i) {
                if (kind == kFlat) {
                    img[i] = static_cast<T>(7);
                } else if (kind == kTwoLevels) {
                    // Runs of five 0s and five 2s. The index also counts the padding, so with
                    // stride 114 the pattern shifts by four samples from row to row.
                    img[i] = static_cast<T>((i / 5) % 2 ? 2 : 0);
                } else if constexpr (std::is_floating_point_v<T>) {
                    img[i] = static_cast<T>(std::uniform_real_distribution<double>(-50.0, 300.0)(rng));
                } else {
                    img[i] = static_cast<T>(rng());
                }
            }
            const std::string id = std::string(TypeName<T>()) + "_" + std::to_string(channels) + "_" +
                                   std::to_string(static_cast<int>(kind));
            // The script gets the rows without padding, so a padding sample that leaked into our
            // sums would show as a difference.
            std::vector<T> packed;
            for (uint32_t y = 0; y < h; ++y)
                packed.insert(packed.end(), img.begin() + y * stride, img.begin() + y * stride + w * channels);
            std::ofstream(dir.File(id + ".in"), std::ios::binary)
                .write(reinterpret_cast<const char*>(packed.data()),
                       static_cast<std::streamsize>(packed.size() * sizeof(T)));
            const std::string line = std::string("stats ") + TypeName<T>() + ' ' + std::to_string(w) + ' ' +
                                     std::to_string(h) + ' ' + std::to_string(channels);
            list << id << ' ' << line << '\n';
            // A deviation cannot be negative, so an entry left at -1 is one that was not written.
            std::vector<double> means(channels, -1), devs(channels, -1), means2(channels, -1);
            OperationStatus st;
            EXPECT_TRUE(px::ComputeChannelStdDev<T>(img.data(), w, h, channels, stride, devs.data(), means.data(), 0xFF,
                                                    st));
            EXPECT_TRUE(px::FindMean<T>(img.data(), w, h, channels, stride, means2.data(), 0xFF, st));
            // Compared without tolerance: both functions must arrive at the same double, not just
            // at close ones.
            EXPECT_EQ(means, means2) << id << ": the two mean bodies";
            std::vector<double> ours = means;
            ours.insert(ours.end(), devs.begin(), devs.end());
            results.push_back({id, line, ours});
        }
    }
}

TEST(ImageStatsNumpy, MeansAndDeviationsMatchNumpy) {
    if (!pxtest::HaveTool(kPython) || !pxtest::RunCommand(std::string(kPython) + " -c 'import numpy' 2>/dev/null"))
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    pxtest::TempDir dir;
    std::vector<Result> results;
    std::mt19937 rng(5108);
    {
        // The inner scope closes the list, which flushes it, before the script reads it.
        std::ofstream list(dir.File("cases.txt"));
        AddCases<uint8_t>(dir, list, results, rng);
        AddCases<uint16_t>(dir, list, results, rng);
        AddCases<float>(dir, list, results, rng);
        AddCases<double>(dir, list, results, rng);
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.Path()));
    for (const Result& r : results) {
        // Two values per channel. A missing or short .out file sets the stream's fail state, which
        // stops the test before stale zeros are compared.
        std::vector<double> want(r.ours.size());
        std::ifstream f(dir.File(r.id + ".out"), std::ios::binary);
        f.read(reinterpret_cast<char*>(want.data()), static_cast<std::streamsize>(want.size() * sizeof(double)));
        ASSERT_TRUE(f) << r.id;
        // The tolerance is relative above 1 and absolute below it. With 3 channels there are six
        // values, and k = 4 is the deviation of channel 1.
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(r.ours[k], want[k], 1e-12 * std::max(1.0, std::fabs(want[k])))
                << r.id << " (" << r.line << ") " << (k < want.size() / 2 ? "mean " : "deviation ")
                << k % (want.size() / 2);
    }
}

}  // namespace
