// The gray conversions, lookup tables, crossover matrix, histograms and 1-bit
// counts against numpy (gray_lut_reference.py) on random 8- and 16-bit images of
// 1 to 4 channels, both sample orders, padded strides and widths around the
// vector steps: every output byte equal.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "colour/grayscale.h"
#include "colour/histogram.h"
#include "colour/lut.h"
#include "support/test_support.h"

namespace {

const char* kPython = "/usr/bin/python3";

// Decides between running and skipping the whole comparison, since every expected value in this
// test comes from numpy.
bool HaveNumpy() { return pxtest::HavePythonModules("numpy"); }

std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../colour/gray_lut_reference.py"; }

using Bytes = std::vector<uint8_t>;

// Copies the samples as they lie in memory, so a 16-bit or double value keeps the machine's byte
// order and the script must read it the same way. The empty case is kept away from memcpy, because
// data() may then be null, which memcpy does not permit even for a length of 0.
template <typename T>
Bytes AsBytes(const std::vector<T>& v) {
    Bytes b(v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// The stream closes when the function returns, so the file is complete before the script is
// started.
void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A file that cannot be opened gives an empty vector, which RunCases() then reports as a size
// mismatch. The stream buffer iterator reads raw bytes; a formatted read would skip those that
// look like white space.
Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// An image of T with a padded stride (pad samples per row), and its rows
// without the padding for the reference.
template <typename T>
struct Image {
    // The stride counts samples, not bytes, and includes the padding. It must stay declared before
    // samples, because members are initialised in declaration order and the size of samples is
    // computed from it.
    uint32_t width, height, channels, stride;
    std::vector<T> samples;

    // The padding gets random values as well, so code that took it for pixels would give a
    // different result from the script, which only sees packed rows.
    Image(uint32_t w, uint32_t h, uint32_t c, uint32_t pad, std::mt19937& rng)
        : width(w), height(h), channels(c), stride(w * c + pad), samples(static_cast<size_t>(stride) * h) {
        for (T& s : samples) {
            // About one sample in nine is an extreme: r = 9 is odd and gives 0, r = 18 is even and
            // gives the largest value of T. The others use the bits from the fifth upwards, so
            // that they do not repeat the low bit that picks the extreme.
            const uint32_t r = rng();
            // Some extremes, the rest uniform over the sample range.
            s = static_cast<T>(r % 9 == 0 ? (r & 1 ? 0 : ~T{0}) : (r >> 4));
        }
    }
    std::vector<T> Packed() const { return PackedFrom(samples); }
    // Takes any buffer laid out like samples, normally a copy that has been converted in place,
    // and drops the padding. The comparison therefore covers pixels only.
    std::vector<T> PackedFrom(const std::vector<T>& from) const {
        std::vector<T> out;
        for (uint32_t y = 0; y < height; ++y)
            out.insert(out.end(), from.begin() + static_cast<ptrdiff_t>(y) * stride,
                       from.begin() + static_cast<ptrdiff_t>(y) * stride + width * channels);
        return out;
    }
};

struct Case {
    // The id is the stem of the case's file names and the first word of its line, so it must be
    // unique and free of spaces. A duplicate would overwrite another case's input.
    std::string id, line;              // the case line after the id
    Bytes input;                       // DIR/<id>.in
    std::vector<std::pair<std::string, Bytes>> files;  // extra inputs by suffix
    // Called only after the script has succeeded, when the function that built the case has
    // returned. Whatever the lambda needs must be captured by value or through a shared_ptr.
    std::function<Bytes()> ours;       // our result, laid out as the reference's
};

// Writes the list and the inputs, runs the script once over the directory, then computes and
// compares each result. One process for all cases avoids starting Python and importing numpy for
// each of them.
void RunCases(std::vector<Case>& cases) {
    pxtest::TempDir dir;
    {
        // The inner block closes the list before the command runs. Without it, lines could still
        // sit in the stream's buffer while the script reads the file.
        std::ofstream list(dir.File("cases.txt"));
        for (const Case& c : cases) {
            list << c.id << ' ' << c.line << '\n';
            WriteFile(dir.File(c.id + ".in"), c.input);
            for (const auto& [suffix, bytes] : c.files) WriteFile(dir.File(c.id + suffix), bytes);
        }
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.Path()));
    for (Case& c : cases) {
        const Bytes want = ReadFile(dir.File(c.id + ".out"));
        const Bytes got = c.ours();
        // Equal sizes must be established first, because the scan below indexes both buffers up to
        // got.size().
        ASSERT_EQ(got.size(), want.size()) << c.id << ": " << c.line;
        size_t first = 0;
        while (first < got.size() && got[first] == want[first]) ++first;
        // Reports one position per case instead of a failure per byte; first reaches the size only
        // if every byte agrees. The position counts bytes, so for 16-bit samples byte 10 belongs
        // to sample 5.
        EXPECT_EQ(first, got.size()) << c.id << ": " << c.line << ", first difference at byte " << first;
    }
}

using pxtest::TypeName;

std::string Dims(uint32_t w, uint32_t h, uint32_t c) {
    return std::to_string(w) + ' ' + std::to_string(h) + ' ' + std::to_string(c);
}

template <typename T>
void AddGrayCases(std::vector<Case>& cases, std::mt19937& rng) {
    // The second and third sets leave the sample range at both ends. On 8-bit samples the second
    // turns white into 1.5 * 255 = 382.5, and the third turns pure red into -0.4 * 255 = -102, so
    // the handling of out-of-range sums is compared too.
    const double weights[][3] = {{0.299, 0.587, 0.114}, {0.5, 0.7, 0.3} /* sum above 1 */, {-0.4, 1.2, 0.1}};
    for (uint32_t channels : {3u, 4u}) {
        for (uint32_t w : {1u, 17u, 18u, 37u}) {
            for (uint32_t bgr : {0u, 1u}) {
                // Shared, because several cases use the image after this loop has ended. The input
                // bytes are packed now, while the lambdas run later; each in-place conversion
                // therefore works on its own copy of samples, and the next case still finds the
                // image unchanged.
                auto img = std::make_shared<Image<T>>(w, 3, channels, 2, rng);
                // Every third pixel gray (equal samples), where the double
                // luma sum lands on either side of the integer.
                for (uint32_t y = 0; y < img->height; ++y)
                    for (uint32_t x = 0; x < w; x += 3) {
                        // Only the first three samples are made equal. With four channels the last
                        // one stays random, so the script also checks what happens to it.
                        T* p = &img->samples[y * img->stride + x * channels];
                        p[1] = p[2] = p[0];
                    }
                const std::string tag = std::string(TypeName<T>()) + "_" + std::to_string(channels) + "_" +
                                        std::to_string(w) + "_" + std::to_string(bgr);
                const std::string head = std::string(TypeName<T>()) + ' ' + Dims(w, 3, channels) + " bgr=" +
                                         std::to_string(bgr);
                cases.push_back({"luma_" + tag, "luma " + head, AsBytes(img->Packed()), {}, [img, bgr] {
                                     auto s = img->samples;
                                     OperationStatus st;
                                     EXPECT_TRUE(px::ImageToGrayScale<T>(s.data(), img->width, img->height,
                                                                         img->channels, img->stride, bgr, st));
                                     return AsBytes(img->PackedFrom(s));
                                 }});
                cases.push_back({"single_" + tag, "single " + head, AsBytes(img->Packed()), {}, [img, bgr] {
                                     // One sample wider than the row, and different from the
                                     // source stride, so a function that mixed up the two strides
                                     // would put its rows in the wrong place.
                                     const uint32_t dstStride = img->width + 1;
                                     std::vector<T> d(static_cast<size_t>(dstStride) * img->height);
                                     OperationStatus st;
                                     EXPECT_TRUE(px::ImageToGrayScaleSingle<T>(img->samples.data(), img->width,
                                                                               img->height, img->channels,
                                                                               img->stride, d.data(), dstStride,
                                                                               bgr | 0x100000, st));
                                     // The spare column is removed again, since the script's
                                     // result has packed rows.
                                     std::vector<T> out;
                                     for (uint32_t y = 0; y < img->height; ++y)
                                         out.insert(out.end(), d.begin() + y * dstStride,
                                                    d.begin() + y * dstStride + img->width);
                                     return AsBytes(out);
                                 }});
                for (size_t k = 0; k < std::size(weights); ++k) {
                    // Copied into an array so that the lambda holds the numbers themselves.
                    // Capturing weights[k] as a pointer would leave it dangling, because the table
                    // is local to this function.
                    const std::array<double, 3> wt = {weights[k][0], weights[k][1], weights[k][2]};
                    char params[96];
                    // Printed with 17 digits so that the script multiplies by exactly the same
                    // doubles. A weight rounded in the text could move a sum across a whole number
                    // and change an output level.
                    std::snprintf(params, sizeof params, " wr=%.17g wg=%.17g wb=%.17g", wt[0], wt[1], wt[2]);
                    const std::string wtag = tag + "_w" + std::to_string(k);
                    cases.push_back({"weighted_" + wtag, "weighted " + head + params, AsBytes(img->Packed()), {},
                                     [img, bgr, wt] {
                                         auto s = img->samples;
                                         OperationStatus st;
                                         EXPECT_TRUE(px::ImageToGrayScaleWeighted<T>(
                                             s.data(), img->width, img->height, img->channels, img->stride, wt[0],
                                             wt[1], wt[2], bgr, st));
                                         return AsBytes(img->PackedFrom(s));
                                     }});
                    cases.push_back({"singleweighted_" + wtag, "singleweighted " + head + params,
                                     AsBytes(img->Packed()), {}, [img, bgr, wt] {
                                         // Packed destination here, so the rows need no stripping;
                                         // the padded destination is covered by the unweighted
                                         // case above.
                                         std::vector<T> d(static_cast<size_t>(img->width) * img->height);
                                         OperationStatus st;
                                         EXPECT_TRUE(px::ImageToGrayScaleSingleWeighted<T>(
                                             img->samples.data(), img->width, img->height, img->channels,
                                             img->stride, d.data(), img->width, wt[0], wt[1], wt[2], bgr, st));
                                         return AsBytes(d);
                                     }});
                }
                // The luma histogram of the same image (flags 2: four samples).
                cases.push_back({"lumahist_" + tag, "lumahist " + head, AsBytes(img->Packed()), {}, [img, bgr] {
                                     // One counter for each possible sample value. They start at 7
                                     // and not 0, so the result can only match if the function
                                     // sets the counts itself instead of adding to what it finds.
                                     std::vector<uint32_t> counts(size_t{SampleMax<T>::value} + 1, 7);
                                     CPXImgHistogramT<T> h;
                                     EXPECT_TRUE(h.GetBrightnessHistogramT(img->samples.data(), img->width,
                                                                           img->height, 0, img->stride,
                                                                           bgr | (img->channels == 4 ? 2 : 0),
                                                                           counts.data()));
                                     return AsBytes(counts);
                                 }});
            }
        }
    }
}

template <typename T>
void AddLutAndHistogramCases(std::vector<Case>& cases, std::mt19937& rng) {
    const size_t size = size_t{SampleMax<T>::value} + 1;
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        for (uint32_t w : {5u, 8u, 31u}) {
            auto img = std::make_shared<Image<T>>(w, 4, channels, 3, rng);
            // One block with the table of channel c at c * size. The channel without a table still
            // has its place in the block, so the offsets do not depend on which channels are used.
            auto tables = std::make_shared<std::vector<T>>(size * channels);
            for (T& t : *tables) t = static_cast<T>(rng());
            // Every channel has a table except channel 1 of three or more.
            std::string use;
            // Gives "1", "11", "101" and "1011" for one to four channels. The same string tells
            // the script which tables to apply and tells our side where to pass a null pointer.
            for (uint32_t c = 0; c < channels; ++c) use += (channels >= 3 && c == 1) ? '0' : '1';
            const std::string tag =
                std::string(TypeName<T>()) + "_" + std::to_string(channels) + "_" + std::to_string(w);
            const std::string head = std::string(TypeName<T>()) + ' ' + Dims(w, 4, channels);
            cases.push_back({"luts_" + tag, "luts " + head + " use=" + use, AsBytes(img->Packed()),
                             {{".tables", AsBytes(*tables)}}, [img, tables, use, size] {
                                 auto s = img->samples;
                                 std::vector<T*> list;
                                 for (uint32_t c = 0; c < img->channels; ++c)
                                     list.push_back(use[c] == '1' ? tables->data() + c * size : nullptr);
                                 OperationStatus st;
                                 EXPECT_TRUE(px::ApplyChannelLuts<T>(s.data(), img->width, img->height,
                                                                     img->channels, img->stride, list.data(), st));
                                 return AsBytes(img->PackedFrom(s));
                             }});
            cases.push_back({"hist_" + tag, "hist " + head, AsBytes(img->Packed()), {}, [img, size] {
                                 // The channels' counters lie one after another in one vector, the
                                 // order of the script's output, and start at 3 to show that the
                                 // function does not rely on cleared memory.
                                 std::vector<uint32_t> counts(size * img->channels, 3);
                                 std::vector<uint32_t*> list;
                                 for (uint32_t c = 0; c < img->channels; ++c) list.push_back(&counts[c * size]);
                                 CPXImgHistogramT<T> h;
                                 EXPECT_TRUE(h.GetChannelHistograms(img->samples.data(), img->width, img->height,
                                                                    img->channels, img->stride, list.data()));
                                 return AsBytes(counts);
                             }});
        }
    }
}

// Builds the whole list first and runs it at the end. The images come from one generator with a
// fixed seed, so a failure repeats; inserting a case changes the random data of those built after
// it, but both sides still get the same input.
TEST(GrayLutReference, GrayLutsAndHistogramsMatchNumpy) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    std::mt19937 rng(6105);
    std::vector<Case> cases;
    AddGrayCases<uint8_t>(cases, rng);
    AddGrayCases<uint16_t>(cases, rng);
    AddLutAndHistogramCases<uint8_t>(cases, rng);
    AddLutAndHistogramCases<uint16_t>(cases, rng);

    // The mean-brightness table and the crossover matrix, on 8-bit pixels.
    for (uint32_t channels : {3u, 4u}) {
        auto img = std::make_shared<Image<uint8_t>>(23, 5, channels, 1, rng);
        auto table = std::make_shared<Bytes>(256);
        for (auto& t : *table) t = static_cast<uint8_t>(rng());
        cases.push_back({"meanbright_" + std::to_string(channels), "meanbright u8 " + Dims(23, 5, channels),
                         AsBytes(img->Packed()), {{".tables", *table}}, [img, table] {
                             auto s = img->samples;
                             OperationStatus st;
                             EXPECT_TRUE(px::ApplyMeanBrightnessLut(s.data(), img->width, img->height,
                                                                    img->channels, img->stride, table->data(), st));
                             return AsBytes(img->PackedFrom(s));
                         }});
    }
    // Three rows of four, the last number of each being an offset. White under the sepia rows
    // gives 1.351 * 255 = 344.5 in the first channel; black under the third matrix gives -20. The
    // offset 255.5 leaves a half in every result of its row, and 0.7 a fraction on gray pixels, so
    // the conversion to whole levels is compared as well.
    const std::vector<std::vector<double>> matrices = {
        {0.393, 0.769, 0.189, 0, 0.349, 0.686, 0.168, 0, 0.272, 0.534, 0.131, 0},  // sepia, clips above
        {-1, 0, 0, 255, 0, -1, 0, 255, 0, 0, -1, 255.5},                           // negative with an offset
        {0.3333, 0.3333, 0.3334, -20, 1.5, -0.25, -0.25, 0.7, 0, 0, 1, 0},
    };
    for (size_t k = 0; k < matrices.size(); ++k) {
        for (bool withTables : {false, true}) {
            auto img = std::make_shared<Image<uint8_t>>(19, 4, 3, 2, rng);
            // Three tables of 256 bytes. They are written for the script even when unused, and
            // tables=0 in the case line tells it to leave them out, as the null pointer does on
            // our side.
            auto tables = std::make_shared<Bytes>(768);
            for (auto& t : *tables) t = static_cast<uint8_t>(rng());
            auto m = std::make_shared<std::vector<double>>(matrices[k]);
            cases.push_back({"crossover_" + std::to_string(k) + "_" + std::to_string(withTables),
                             "crossover u8 " + Dims(19, 4, 3) + " tables=" + (withTables ? "1" : "0"),
                             AsBytes(img->Packed()),
                             {{".tables", *tables}, {".matrix", AsBytes(*m)}}, [img, tables, m, withTables] {
                                 auto s = img->samples;
                                 OperationStatus st;
                                 EXPECT_TRUE(px::ApplyLutAndCrossoverMatrix(s.data(), img->width, img->height,
                                                                            img->stride,
                                                                            withTables ? tables->data() : nullptr,
                                                                            m->data(), st));
                                 return AsBytes(img->PackedFrom(s));
                             }});
        }
    }

    // Double histograms: scanned range, clamped and skipped given ranges,
    // NaN samples, a zero range, one bin.
    struct DoubleCase {
        // Modes 1 and 3 come with the range -5 to 50, narrower than the samples' -20 to 80, so
        // there are samples to clamp or skip on both sides. Modes 0 and 2 have no range to give
        // and pass zeros.
        uint32_t bins, mode;
        double lo, hi;
        bool flat;
    } const doubleCases[] = {{256, 0, 0, 0, false}, {10, 2, 0, 0, false}, {7, 1, -5, 50, false},
                             {7, 3, -5, 50, false}, {1, 0, 0, 0, false},  {16, 0, 0, 0, true}};
    for (size_t k = 0; k < std::size(doubleCases); ++k) {
        const DoubleCase dc = doubleCases[k];
        const uint32_t w = 29, h = 3, ch = 2, stride = w * ch + 1;
        auto pix = std::make_shared<std::vector<double>>(static_cast<size_t>(stride) * h);
        std::uniform_real_distribution<double> dist(-20.0, 80.0);
        // Roughly one sample in 13 is a NaN. The flat case holds 3.25 throughout, so its scanned
        // minimum and maximum are equal and the bin width would be 0.
        for (double& v : *pix) v = dc.flat ? 3.25 : (rng() % 13 == 0 ? std::nan("") : dist(rng));
        // Index 5 is channel 1 of the third pixel. The distribution stays below 80, so this is the
        // maximum of that channel; scaling it over the range gives a bin index equal to bins, one
        // past the last, which needs its own handling.
        if (!dc.flat) (*pix)[5] = 80.0;  // a sample at the top of its channel's range is likely; make one sure
        std::vector<double> packed;
        for (uint32_t y = 0; y < h; ++y)
            packed.insert(packed.end(), pix->begin() + y * stride, pix->begin() + y * stride + w * ch);
        char params[96];
        std::snprintf(params, sizeof params, " bins=%u mode=%u lo=%.17g hi=%.17g", dc.bins, dc.mode, dc.lo, dc.hi);
        cases.push_back({"histdouble_" + std::to_string(k), "histdouble f64 " + Dims(w, h, ch) + params,
                         AsBytes(packed), {}, [pix, dc, w, h, ch, stride] {
                             std::vector<uint32_t> counts(size_t{dc.bins} * ch, 9);
                             uint32_t* list[2] = {counts.data(), counts.data() + dc.bins};
                             // Passed in with the given range and read back afterwards. The
                             // compared output is the counts, then both minima, then both maxima,
                             // so the range the function reports must also agree with the script's
                             // to the last bit.
                             double mins[2] = {dc.lo, dc.lo}, maxs[2] = {dc.hi, dc.hi};
                             OperationStatus st;
                             EXPECT_TRUE(px::GetChannelHistogramsDouble(st, pix->data(), w, h, ch, stride, list,
                                                                        mins, maxs, dc.bins, dc.mode));
                             Bytes out = AsBytes(counts);
                             const std::vector<double> range = {mins[0], mins[1], maxs[0], maxs[1]};
                             const Bytes tail = AsBytes(range);
                             out.insert(out.end(), tail.begin(), tail.end());
                             return out;
                         }});
    }

    // 1-bit counts: widths around the byte and 32-pixel steps, garbage in
    // the bits past the width and in the stride padding.
    for (uint32_t w : {1u, 7u, 8u, 31u, 32u, 33u, 70u}) {
        // For a width of 33 a row takes (33 + 7) / 8 = 5 bytes and the stride is 7. The pixel
        // count is not a multiple of 8 there, so 7 bits of the fifth byte belong to no pixel.
        const uint32_t h = 3, rowBytes = (w + 7) / 8, stride = rowBytes + 2;
        auto bits = std::make_shared<Bytes>(static_cast<size_t>(stride) * h);
        for (auto& b : *bits) b = static_cast<uint8_t>(rng());
        // Drops the stride padding but keeps the random bits past the width in each row's last
        // byte, so the script has to ignore them by itself just as the library does.
        Bytes packed;
        for (uint32_t y = 0; y < h; ++y)
            packed.insert(packed.end(), bits->begin() + y * stride, bits->begin() + y * stride + rowBytes);
        cases.push_back({"onebit_" + std::to_string(w), "onebit u8 " + Dims(w, h, 1), packed, {}, [bits, w, h, stride] {
                             // Two counters, one for each bit value, started at 5 so that stale
                             // contents would show up in the result.
                             std::vector<uint32_t> counts(2, 5);
                             OperationStatus st;
                             EXPECT_TRUE(px::CountOneBitPixels(st, bits->data(), w, h, stride, counts.data()));
                             return AsBytes(counts);
                         }});
    }
    // Must come last: only cases already in the list reach the script.
    RunCases(cases);
}

}  // namespace
