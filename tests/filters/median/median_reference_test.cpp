// The medians against scipy.ndimage.median_filter (edges repeated) and
// cv2.medianBlur: 1-bit (unpacked for the reference), 8-bit, 16-bit and
// double images, windows 1 to 15 and windows larger than the image. All
// cases go to one run of median_reference.py.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filters/img_filter.h"
#include "filters/median/median_double.h"
#include "support/test_support.h"

namespace {

// Each case pairs the source bytes given to the Python script with a closure that runs the
// library's own median on the same samples. The test first collects the cases, writes their
// sources and a JSON manifest to a temporary directory and starts the script. Only then does it
// call the closures and compare their bytes with the files the script left, so the script has to
// succeed before a result is read. Without the interpreter or its modules the test is skipped.
const char* kPython = "/usr/bin/python3";
// Or-ed into the channel mask passed to MedianFilterDouble, above the channel bits, to keep the
// work on the calling thread.
constexpr uint32_t kNoPool = 0x100000;

std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../filters/median/median_reference.py"; }

// The import is tried only if the interpreter exists, and its error output is dropped, so a
// missing module leads to a quiet skip.
bool HaveReferenceTools() {
    return pxtest::HaveTool(kPython) &&
           pxtest::RunCommand(std::string(kPython) + " -c 'import scipy, cv2' 2>/dev/null");
}

template <typename T>
void WriteFile(const std::string& path, const std::vector<T>& v) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

template <typename T>
std::vector<T> ReadFile(const std::string& path, size_t n) {
    std::vector<T> v(n);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(T)));
    return v;
}

// Samples with many repeats (a narrow range) or the full range, so that
// ties and far jumps of the median both occur.
template <typename T>
std::vector<T> MakeImage(size_t n, uint32_t seed, uint32_t range) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) {
        // Wide double images hold fractions from -50 to 50; with a range of 7 the samples are the
        // whole numbers 0 to 6, which repeat often.
        if (std::is_floating_point_v<T> && range > 256)
            s = static_cast<T>(std::uniform_real_distribution<double>(-50.0, 50.0)(rng));
        else
            s = static_cast<T>(rng() % range);
    }
    return v;
}

// One case: the bytes handed to the script, the bytes our body gives, and
// whether OpenCV's result is compared too.
struct Case {
    std::string what, type;
    uint32_t width, height, channels, mask, k;
    size_t sampleSize;
    std::vector<uint8_t> src;                // as the script reads it
    std::function<std::vector<uint8_t>()> run;  // ours, in the script's layout
    bool withOpenCv = false;
};

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(v.data());
    return std::vector<uint8_t>(p, p + v.size() * sizeof(T));
}

template <typename T>
void AddTypedCases(std::vector<Case>& cases, const char* type) {
    struct Shape {
        uint32_t w, h, ch, mask;
    } shapes[] = {{37, 23, 1, 0x1}, {19, 11, 3, 0x5}, {6, 4, 4, 0xF}};
    uint32_t seed = 1;
    for (const Shape& s : shapes)
        for (uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 9u, 11u, 15u}) {
            if constexpr (std::is_floating_point_v<T>)
                if (s.ch == 4 && k > 9) continue;
            // Seeds count up from 1 over ten windows per shape, so a given k gets the same kind of
            // range in each shape: k 4 draws from 7 values, and k 5, which is the same window,
            // from the wide range.
            const uint32_t range = seed % 2 ? 7 : uint32_t{SampleMax<unsigned short>::value} + 1;
            const auto src = MakeImage<T>(size_t{s.w} * s.h * s.ch, seed++, std::is_same_v<T, unsigned char> && range > 256 ? 256 : range);
            Case c;
            c.type = type;
            // An even k stands for the next odd window: the script is told 5 for k 4, while the
            // closure passes the raw 4, so the rounding up is tested too.
            c.width = s.w, c.height = s.h, c.channels = s.ch, c.mask = s.mask, c.k = k % 2 ? k : k + 1;
            c.sampleSize = sizeof(T);
            c.src = Bytes(src);
            std::ostringstream what;
            what << type << " " << s.w << "x" << s.h << "x" << s.ch << " mask " << s.mask << " k " << k;
            c.what = what.str();
            // The mask has to select every channel, as 0xF does for four; 0x5 for three does not
            // equal 7. cv2.medianBlur filters all channels and would not keep an unselected one.
            c.withOpenCv = std::is_same_v<T, unsigned char> && s.mask == (1u << s.ch) - 1;
            const Shape sh = s;
            // Captures copies because it runs after these loops have ended. The output starts as
            // the source, so unselected channels are expected to hold the source samples.
            c.run = [src, sh, k]() {
                std::vector<T> out = src;
                const uint32_t stride = sh.w * sh.ch;
                if constexpr (std::is_same_v<T, double>) {
                    OperationStatus st;
                    EXPECT_TRUE(MedianFilterDouble(src.data(), sh.w, sh.h, sh.ch, stride, out.data(), stride, k, 0, 0,
                                                   sh.mask | kNoPool, st))
                        << st.error;
                } else {
                    CPXImgFilterT<T> f;
                    // With threshold 0 the result is the plain median, so the amount of 0.5 has no
                    // effect.
                    EXPECT_TRUE(f.DustAndScratches(src.data(), sh.w, sh.h, out.data(), sh.ch, stride, stride, k, 0,
                                                   0.5, sh.mask))
                        << f.error;
                }
                return Bytes(out);
            };
            cases.push_back(std::move(c));
        }
}

void AddBitCases(std::vector<Case>& cases) {
    uint32_t seed = 100;
    for (uint32_t w : {1u, 8u, 13u, 40u})
        for (uint32_t k : {0u, 1u, 3u, 4u, 5u, 9u, 15u}) {
            // The spare byte gives every row bits past its last pixel: width 13 needs 2 bytes and
            // gets 3.
            const uint32_t h = 9 + w % 5, stride = (w + 7) / 8 + 1;
            std::mt19937 rng(seed++);
            std::vector<uint8_t> bits(size_t{w} * h), packed(size_t{stride} * h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    // The chance of a set bit goes from 2/7 to 5/7 over four rows, so rows lie on
                    // both sides of one half.
                    bits[size_t{y} * w + x] = (rng() % 7) < static_cast<uint32_t>(2 + y % 4) ? 1 : 0;
                    // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1.
                    if (bits[size_t{y} * w + x]) packed[size_t{y} * stride + x / 8] |= 0x80 >> (x % 8);
                }
            Case c;
            c.type = "bit";
            c.width = w, c.height = h, c.channels = 1, c.mask = 1, c.k = k % 2 ? k : k + 1;
            c.sampleSize = 1;
            c.src = bits;
            c.what = "bit " + std::to_string(w) + "x" + std::to_string(h) + " k " + std::to_string(k);
            c.run = [packed, w, h, stride, k]() {
                // 0xA5 has both set and clear bits, so a stray write of either value past a row's
                // end can show.
                std::vector<uint8_t> out(packed.size(), 0xA5), unpacked(size_t{w} * h);
                CPXImgFilterT<unsigned char> f;
                EXPECT_TRUE(f.MedianFilter1Bit(packed.data(), w, h, stride, out.data(), stride, k, 0)) << f.error;
                for (uint32_t y = 0; y < h; ++y) {
                    for (uint32_t x = 0; x < w; ++x)
                        unpacked[size_t{y} * w + x] = (out[size_t{y} * stride + x / 8] >> (7 - x % 8)) & 1;
                    // The bits after the row's last pixel keep their value.
                    for (uint32_t x = w; x < stride * 8; ++x)
                        EXPECT_EQ((out[size_t{y} * stride + x / 8] >> (7 - x % 8)) & 1, (0xA5 >> (7 - x % 8)) & 1);
                }
                return unpacked;
            };
            cases.push_back(std::move(c));
        }
}

TEST(MedianReference, AgainstScipyAndOpenCv) {
    if (!HaveReferenceTools()) GTEST_SKIP() << "needs /usr/bin/python3 with scipy and cv2";
    std::vector<Case> cases;
    AddTypedCases<unsigned char>(cases, "u8");
    AddTypedCases<unsigned short>(cases, "u16");
    AddTypedCases<double>(cases, "f64");
    AddBitCases(cases);

    pxtest::TempDir dir;
    std::ostringstream manifest;
    manifest << "[";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string n = std::to_string(i);
        WriteFile(dir.File("src" + n), c.src);
        manifest << (i ? "," : "") << "{\"type\":\"" << c.type << "\",\"width\":" << c.width
                 << ",\"height\":" << c.height << ",\"channels\":" << c.channels << ",\"mask\":" << c.mask
                 << ",\"k\":" << c.k << ",\"src\":\"" << dir.File("src" + n) << "\",\"ref\":\""
                 << dir.File("ref" + n) << "\"";
        if (c.withOpenCv) manifest << ",\"cv\":\"" << dir.File("cv" + n) << "\"";
        manifest << "}";
    }
    manifest << "]";
    std::ofstream(dir.File("cases.json")) << manifest.str();
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.File("cases.json")));

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> got = c.run();
        // Compared as bytes, so doubles have to match bit for bit, with no tolerance.
        EXPECT_EQ(got, ReadFile<uint8_t>(dir.File("ref" + std::to_string(i)), c.src.size()));
        if (c.withOpenCv) {
            EXPECT_EQ(got, ReadFile<uint8_t>(dir.File("cv" + std::to_string(i)), c.src.size())) << "OpenCV";
        }
    }
}

}  // namespace
