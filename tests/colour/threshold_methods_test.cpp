// The fourteen threshold methods against their independent model
// (threshold_methods.py) on bimodal, flat, single-level, two-level, worked and
// random images: the same threshold byte and the same packed rows for every
// method and parameter. Loosely, the classic methods against skimage.filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colour/threshold_1bit.h"
#include "support/test_support.h"

namespace {

// An absolute path, so the module probe and the model runs use the same interpreter whatever PATH
// holds.
const char* kPython = "/usr/bin/python3";

// The script lives beside this test, so the path climbs out of the test data directory and into
// its sibling colour directory.
std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../colour/threshold_methods.py"; }

// Tries the import in a throwaway interpreter, and only once the interpreter itself is found. The
// traceback of a missing module is discarded, so the caller's skip message is what the reader
// sees.
bool HavePythonModule(const char* module) {
    return pxtest::HaveTool(kPython) &&
           pxtest::RunCommand(std::string(kPython) + " -c 'import " + module + "' 2>/dev/null");
}

// An 8-bit grey image with no row padding: pixel (x, y) is pixels[y * width + x]. The name becomes
// a file name and the start of a case id in a blank-separated list, so it must be unique and hold
// no blanks.
struct Image {
    std::string name;
    uint32_t width, height;
    std::vector<uint8_t> pixels;
};

// Clamps before rounding, so the cast gets a value that fits a byte: -3.2 becomes 0, 254.5 rounds
// away from zero to 255, and 300 becomes 255.
uint8_t ClampLevel(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The random images share one generator with a fixed seed, so their pixels depend on the order of
// the add calls. A random image inserted in the middle changes the ones after it.
std::vector<Image> TestImages() {
    std::vector<Image> images;
    // Calls level row by row from the left. The order matters to the lambdas that draw from rng or
    // read a prepared list.
    auto add = [&](const char* name, uint32_t w, uint32_t h, auto&& level) {
        Image img{name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) img.pixels[static_cast<size_t>(y) * w + x] = level(x, y);
        images.push_back(std::move(img));
    };
    std::mt19937 rng(25);
    // A new distribution for each call drops the spare value a kept normal_distribution may hold,
    // so rng is the only state carried from pixel to pixel.
    auto gauss = [&](double mean, double sd) { return std::normal_distribution<double>(mean, sd)(rng); };
    // rng() % 3 is nonzero about two times in three, so the dark peak at 70 holds about twice the
    // pixels of the bright one at 180.
    add("bimodal", 61, 47, [&](uint32_t, uint32_t) { return ClampLevel(rng() % 3 ? gauss(70, 18) : gauss(180, 25)); });
    add("bimodal_close", 40, 40, [&](uint32_t, uint32_t) { return ClampLevel(rng() % 2 ? gauss(110, 12) : gauss(140, 12)); });
    // 64 * 64 = 4096 pixels run through the 256 levels 16 times, so the histogram is exactly flat.
    add("flat", 64, 64, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>((y * 64 + x) % 256); });
    add("single_level", 13, 9, [](uint32_t, uint32_t) { return uint8_t{77}; });
    add("two_levels", 16, 16, [](uint32_t x, uint32_t) { return uint8_t(x < 8 ? 50 : 200); });
    add("two_adjacent_levels", 11, 7, [](uint32_t x, uint32_t y) { return uint8_t((x + y) % 3 ? 100 : 101); });
    add("black_white", 8, 8, [](uint32_t, uint32_t y) { return uint8_t(y < 4 ? 0 : 255); });
    add("from_40", 8, 8, [](uint32_t x, uint32_t) { return uint8_t(40 + (x % 2) * 160); });
    add("uniform_200", 16, 5, [](uint32_t, uint32_t) { return uint8_t{200}; });
    // The levels run from 0 to 60 * 4 + 7 * 2 = 254 without wrapping. Five pixels fill only part
    // of the one packed byte of each row.
    add("narrow_5", 5, 3, [](uint32_t x, uint32_t y) { return uint8_t(60 * x + 7 * y); });
    add("noise", 53, 31, [&](uint32_t, uint32_t) { return static_cast<uint8_t>(rng()); });
    add("dark_skewed", 37, 29, [&](uint32_t, uint32_t) { return ClampLevel(std::exponential_distribution<double>(0.04)(rng)); });
    // The ramp alone reaches 3 * 44 + 2 * 32 = 196, so a spot of 120 on its bright end is cut off
    // at 255.
    add("gradient_spots", 45, 33, [&](uint32_t x, uint32_t y) {
        return ClampLevel(3.0 * x + 2.0 * y + (rng() % 17 == 0 ? 120.0 : 0.0) + gauss(0, 4));
    });
    // A histogram shaped exactly as two smooth peaks (70 and 170), shuffled.
    {
        std::vector<uint8_t> levels;
        for (int v = 0; v < 256; ++v) {
            const double c = 400 * std::exp(-(v - 70) * (v - 70) / 450.0) + 250 * std::exp(-(v - 170) * (v - 170) / 800.0);
            // The extra one keeps each level occupied even far from both peaks. At v = 70 the
            // curve gives 400, so 401 entries are added.
            levels.insert(levels.end(), static_cast<size_t>(std::lround(c)) + 1, static_cast<uint8_t>(v));
        }
        // Rounds the count up to whole rows of 100, filling with level 70: 12345 entries would
        // become 12400. The height computed below then divides exactly, and the lookup stays
        // inside the list.
        levels.resize((levels.size() + 99) / 100 * 100, 70);
        // Only the positions change here; the histogram stays as built.
        std::shuffle(levels.begin(), levels.end(), rng);
        add("smooth_bimodal", 100, static_cast<uint32_t>(levels.size() / 100),
            [&](uint32_t x, uint32_t y) { return levels[y * 100 + x]; });
    }
    add("row", 200, 1, [&](uint32_t x, uint32_t) { return ClampLevel(x + gauss(0, 20)); });
    return images;
}

// The threshold is the raw parameter handed to both sides, and its range depends on the method.
struct MethodCase {
    uint32_t method, threshold;
};

// Gives 30 cases for each image, and no method and threshold pair occurs twice, which the case ids
// rely on.
std::vector<MethodCase> MethodCases() {
    std::vector<MethodCase> cases;
    // Besides the ends of the byte range, method 0 gets values far above 255 on both sides of the
    // sign bit, where signed and unsigned handling would part.
    for (uint32_t t : {0u, 127u, 254u, 255u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) cases.push_back({0, t});
    for (uint32_t m : {1u, 2u, 3u, 4u, 5u, 7u, 9u, 10u, 11u, 12u, 13u}) cases.push_back({m, 0});
    // Method 6 is tried at both ends of 0 to 10000, just inside each end and once beyond the upper
    // one.
    for (uint32_t t : {0u, 1u, 2500u, 5000u, 9999u, 10000u, 20000u}) cases.push_back({6, t});
    for (uint32_t t : {0u, 1000u, 1050u, 5000u, 10000u}) cases.push_back({8, t});
    return cases;
}

// A file that can't be opened gives an empty vector, which the caller notices by comparing the
// size.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The stream closes on return, so the file is complete before the script is started.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
}

// The first word of a line is the key and the rest, without its leading blanks, the value:
// "row_0_127 127" gives out["row_0_127"] = "127". A value must follow the key, since substr throws
// when nothing but blanks is left.
std::map<std::string, std::string> ReadLines(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream f(path);
    std::string id, rest;
    while (f >> id && std::getline(f, rest)) out[id] = rest.substr(rest.find_first_not_of(' '));
    return out;
}

// Writes the images and one case list, runs the model once over all of them, then replays each
// case through our conversion and compares with what the model left in the directory.
TEST(ThresholdMethodsModel, ThresholdsAndBitsMatchTheModel) {
    if (!HavePythonModule("numpy")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    pxtest::TempDir dir;
    auto images = TestImages();
    // The worked 1000 x 1000 half-and-half image, for Otsu's exact class
    // product and the mean (the other methods see the same histogram small).
    Image big{"big_50_200", 1000, 1000, std::vector<uint8_t>(1000 * 1000, 50)};
    // Rows 0 to 499 stay at 50 and rows 500 to 999 become 200, which makes 500000 pixels of each.
    std::fill(big.pixels.begin() + 500 * 1000, big.pixels.end(), 200);

    // Holds pointers into images and big, so neither may be resized or moved until the last loop
    // is done.
    std::vector<std::pair<const Image*, std::vector<std::pair<std::string, MethodCase>>>> all;
    {
        std::vector<std::pair<std::string, MethodCase>> ids;
        // Declared in this inner block so that the list is flushed and closed before the model
        // reads it.
        std::ofstream list(dir.File("cases.txt"));
        auto addCases = [&](const Image& img, const std::vector<MethodCase>& methods) {
            WriteBytes(dir.File(img.name + ".gray"), img.pixels);
            std::vector<std::pair<std::string, MethodCase>> mine;
            for (const MethodCase& m : methods) {
                // For example flat_6_2500. The same id is the key in the model's output, the stem
                // of its .bits file and the trace shown on a failure.
                const std::string id = img.name + "_" + std::to_string(m.method) + "_" + std::to_string(m.threshold);
                list << id << ' ' << img.name << ' ' << img.width << ' ' << img.height << ' ' << m.method << ' '
                     << m.threshold << '\n';
                mine.push_back({id, m});
            }
            all.push_back({&img, mine});
        };
        for (const Image& img : images) addCases(img, MethodCases());
        addCases(big, {{4, 0}, {2, 0}});
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.Path() + " > " +
                                   dir.File("out.txt")));
    const auto expected = ReadLines(dir.File("out.txt"));

    for (const auto& [img, cases] : all) {
        const uint32_t w = img->width, h = img->height;
        // A source stride with padding the conversion must not read, and a
        // destination stride with a byte it must not write.
        const uint32_t srcStride = w + 3, dstBytes = (w + 7) / 8, dstStride = dstBytes + 1;
        std::vector<uint8_t> src(static_cast<size_t>(srcStride) * h, 0xA5);
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(img->pixels.begin() + static_cast<ptrdiff_t>(y) * w, w, src.begin() + static_cast<ptrdiff_t>(y) * srcStride);
        for (const auto& [id, m] : cases) {
            SCOPED_TRACE(id);
            const auto line = expected.find(id);
            ASSERT_NE(line, expected.end()) << "no model result";
            // Method 8 has no threshold byte compared; its packed rows below are the whole check.
            if (m.method != 8) {
                uint8_t t = 0;
                OperationStatus st;
                // With the flag set to true and no destination, the call only reports its
                // threshold through t.
                ASSERT_TRUE(px::ThresholdGrayscaleTo1Bit(src.data(), nullptr, w, h, srcStride, 0, m.method,
                                                         m.threshold, 0, true, &t, st));
                EXPECT_EQ(std::to_string(t), line->second) << "threshold";
            }
            std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * h, 0xEE);
            OperationStatus st;
            ASSERT_TRUE(px::ThresholdGrayscaleTo1Bit(src.data(), dst.data(), w, h, srcStride, dstStride, m.method,
                                                     m.threshold, 0, false, nullptr, st));
            const auto bits = ReadBytes(dir.File(id + ".bits"));
            // A missing .bits file reads as empty and stops the test here, before the row loop
            // would run past its end.
            ASSERT_EQ(bits.size(), static_cast<size_t>(dstBytes) * h);
            for (uint32_t y = 0; y < h; ++y) {
                // Compares whole bytes, so the spare bits at the end of a row must agree with the
                // model too.
                ASSERT_TRUE(std::equal(bits.begin() + static_cast<ptrdiff_t>(y) * dstBytes,
                                       bits.begin() + static_cast<ptrdiff_t>(y + 1) * dstBytes,
                                       dst.begin() + static_cast<ptrdiff_t>(y) * dstStride))
                    << "row " << y;
                EXPECT_EQ(dst[static_cast<size_t>(y) * dstStride + dstBytes], 0xEE) << "stride padding, row " << y;
            }
        }
    }
}

TEST(ThresholdMethodsModel, ClassicMethodsNearSkimage) {
    if (!HavePythonModule("skimage")) GTEST_SKIP() << "needs /usr/bin/python3 with skimage (python3-skimage)";
    // skimage's level l puts pixels above l in the upper class. Ours puts
    // pixels at or above t = found + 1 there, so found is compared with l;
    // Li's found is the first level of its upper class, so found - 1 is.
    pxtest::TempDir dir;
    std::vector<Image> images;
    // The vector returned by TestImages lives until the loop ends, so its elements can be moved
    // out. Five images pass: the three with bimodal in their name, dark_skewed and noise.
    for (Image& img : TestImages())
        if (img.name.find("bimodal") != std::string::npos || img.name == "dark_skewed" || img.name == "noise")
            images.push_back(std::move(img));
    {
        std::ofstream list(dir.File("cases.txt"));
        for (const Image& img : images) {
            WriteBytes(dir.File(img.name + ".gray"), img.pixels);
            // The id is just the image name here, and the two zeros fill the method and threshold
            // columns so that the list keeps its six fields.
            list << img.name << ' ' << img.name << ' ' << img.width << ' ' << img.height << " 0 0\n";
        }
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " --skimage " + dir.Path() + " > " +
                                   dir.File("sk.txt")));
    const auto levels = ReadLines(dir.File("sk.txt"));
    // (method, column of the skimage line); minimum only where the histogram
    // has two clear peaks.
    const struct {
        uint32_t method;
        // The offset is taken from our threshold before comparing: for a skimage level of 119 the
        // Otsu threshold should be near 120 and Li's near 121.
        int column, offset;
        const char* name;
    } methods[] = {{4, 0, 1, "otsu"}, {9, 1, 2, "li"}, {3, 2, 1, "isodata"}, {2, 3, 1, "mean"}, {1, 4, 1, "minimum"}};
    for (const Image& img : images) {
        const auto line = levels.find(img.name);
        ASSERT_NE(line, levels.end()) << img.name;
        std::istringstream in(line->second);
        double sk[5];
        for (double& v : sk) in >> v;
        for (const auto& m : methods) {
            if (m.method == 1 && img.name != "smooth_bimodal") continue;
            if (std::isnan(sk[m.column])) continue;
            uint8_t t = 0;
            OperationStatus st;
            ASSERT_TRUE(px::ThresholdGrayscaleTo1Bit(img.pixels.data(), nullptr, img.width, img.height, img.width, 0,
                                                     m.method, 0, 0, true, &t, st));
            // The subtraction is done in int, so a threshold of 0 gives -1 and does not wrap. One
            // level of slack is allowed.
            EXPECT_NEAR(t - m.offset, sk[m.column], 1.0) << img.name << ' ' << m.name;
        }
    }
}

}  // namespace
