// The FFT grids, transforms, frequency filters, grid images and the
// translation finder: against numpy.fft.fft2 (norm="forward"), a numpy port
// of the filter table and skimage's phase_cross_correlation
// (fft_reference.py, one run per test), and on the cases worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filters/fft/fft_grid.h"
#include "filters/fft/image_translation.h"
#include "filters/window_functions.h"
#include "core/simd.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

using px::FftCell;

// HaveTool tests this path before anything is run with it, so a machine without it skips the numpy
// tests and still runs the others.
const char* kPython = "/usr/bin/python3";

// The script is found relative to the test data directory that the build passes in as
// PX6_TEST_DATA_DIR, so moving either one breaks the tests against numpy.
std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../filters/fft/fft_reference.py"; }

// Runs a bare import and goes by the result of the command. The text is pasted after "import"
// inside single quotes for the shell, so a list such as "numpy, skimage" works, but a name with a
// single quote in it would end the string early.
bool HavePython(const char* modules) {
    return pxtest::HaveTool(kPython) &&
           pxtest::RunCommand(std::string(kPython) + " -c 'import " + modules + "' 2>/dev/null");
}

// Writes raw bytes with no header, so the reader has to learn sizes and types elsewhere; the tests
// put them in cases.txt. The stream is a temporary that closes at the end of the statement, so the
// file is complete when the function returns.
void WriteFile(const std::string& path, const void* data, size_t bytes) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

template <typename T>
std::vector<T> ReadFile(const std::string& path) {
    // Opening at the end lets tellg give the byte count. A file that is missing gives an empty
    // vector, which the size checks in the callers then report as a failed case.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<T> out(in ? static_cast<size_t>(in.tellg()) / sizeof(T) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(T)));
    return out;
}

// The directory is the script's one argument. It has to hold a closed cases.txt and an input file
// for each case before this call; the results are read back from the same directory.
bool RunReference(const pxtest::TempDir& dir) {
    return pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.Path());
}

// Fills w bytes of each row and leaves 0xEE in the rest. The stride must be at least w. A
// transform that took padding for pixels would give other cells than one fed the packed rows.
std::vector<uint8_t> RandomImage(uint32_t w, uint32_t h, uint32_t stride, std::mt19937& rng) {
    std::vector<uint8_t> img(static_cast<size_t>(stride) * h, 0xEE);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) img[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(rng());
    return img;
}

// A grid the export path hands out and frees.
struct Grid {
    // The block can be null when the size is refused, and At, Cells and Copy don't check for that,
    // so a test that may see a refusal has to look at block first.
    Grid(uint32_t w, uint32_t h) : width(w), height(h), block(px6_FFTAllocGrid(w, h)) {}
    // The library hands the block over to the caller, who releases it with GlobalFree.
    ~Grid() {
        if (block) GlobalFree(block);
    }
    // A copy would hold the same block and free it a second time.
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    FftCell* Cells() { return static_cast<FftCell*>(block); }
    FftCell& At(uint32_t x, uint32_t y) { return Cells()[static_cast<size_t>(y) * width + x]; }
    std::vector<FftCell> Copy() { return std::vector<FftCell>(Cells(), Cells() + size_t{width} * height); }
    uint32_t width, height;
    void* block;
};

// Stricter than comparing numbers: 0.0 and -0.0 differ here, and a NaN equals another NaN with the
// same bits. That suits tests which ask for identical results or for cells left untouched.
bool SameBytes(const std::vector<FftCell>& a, const std::vector<FftCell>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(FftCell)) == 0;
}

// ---- against numpy ----

TEST(FftNumpy, ForwardTransformMatchesFft2WithForwardNorm) {
    if (!HavePython("numpy")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const uint32_t sizes[][2] = {{4, 4}, {8, 4}, {4, 16}, {32, 32}, {64, 8}, {256, 16}, {16, 512}};
    pxtest::TempDir dir;
    std::ofstream list(dir.File("cases.txt"));
    // A fixed seed gives the same images on each run, so a failing case can be repeated.
    std::mt19937 rng(35125);
    std::vector<std::vector<FftCell>> ours;
    for (const auto& s : sizes) {
        // Three bytes of padding make the stride differ from the width, so mixing up the two shows
        // in the result.
        const uint32_t w = s[0], h = s[1], stride = w + 3;
        const auto img = RandomImage(w, h, stride, rng);
        std::vector<uint8_t> packed;
        for (uint32_t y = 0; y < h; ++y) packed.insert(packed.end(), &img[y * stride], &img[y * stride] + w);
        // The number in the file name is the index the case will have in ours, which is how the
        // second loop pairs results with expectations. It holds because each pass of this loop
        // appends exactly one grid.
        const std::string id = "f" + std::to_string(ours.size());
        WriteFile(dir.File(id + ".in"), packed.data(), packed.size());
        list << id << " fft2 " << w << ' ' << h << '\n';
        Grid grid(w, h);
        ASSERT_NE(grid.block, nullptr);
        ASSERT_TRUE(px6_FFTTransform(img.data(), w, h, stride, grid.block, 0));
        // The double source gives the same cells.
        std::vector<double> real(packed.begin(), packed.end());
        Grid fromDoubles(w, h);
        // The stride is w here although a sample takes eight bytes: it counts samples, not bytes.
        ASSERT_TRUE(px6_FFTTransform(real.data(), w, h, w, fromDoubles.block, PX6_FILTER_SAMPLE_DOUBLE));
        EXPECT_TRUE(SameBytes(grid.Copy(), fromDoubles.Copy())) << w << "x" << h;
        ours.push_back(grid.Copy());
    }
    // Closing flushes the list. Without it the script could read a file that lacks its last cases.
    list.close();
    ASSERT_TRUE(RunReference(dir));
    for (size_t c = 0; c < ours.size(); ++c) {
        const auto expected = ReadFile<FftCell>(dir.File("f" + std::to_string(c) + ".out"));
        ASSERT_EQ(expected.size(), ours[c].size()) << "case " << c;
        // The forward norm divides by w * h, so no cell of an 8-bit image is larger than 255 in
        // magnitude. That is why one absolute bound fits all the sizes.
        double worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::fmax(worst, std::fmax(std::fabs(expected[i].re - ours[c][i].re),
                                               std::fabs(expected[i].im - ours[c][i].im)));
        EXPECT_LT(worst, 1e-10) << sizes[c][0] << "x" << sizes[c][1];
    }
}

// All four parameters go both to the library and to the script, so places a kind doesn't use are
// filled with 0.
struct FilterCase {
    uint32_t kind;
    double p[4];
};

TEST(FftNumpy, FilterTableMatchesNumpyPort) {
    if (!HavePython("numpy")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    // Whole radii put cells exactly on the edge: with radius 3, cell (3, 0) lies at distance 3,
    // and with the band 2 to 5, cells (2, 0) and (3, 4) lie on its two limits. Radius 2.5 has no
    // such cell, since 6.25 is not a sum of two squares of whole numbers. Together they pin down
    // how the limits are compared.
    const FilterCase cases[] = {
        {PX6_FFT_FILTER_NONE, {3, 0, 0, 0}},
        {PX6_FFT_FILTER_IDEAL_LOW_PASS, {3, 0, 0, 0}},
        {PX6_FFT_FILTER_IDEAL_LOW_PASS, {2.5, 0, 0, 0}},
        {PX6_FFT_FILTER_IDEAL_HIGH_PASS, {3, 0, 0, 0}},
        {PX6_FFT_FILTER_IDEAL_BAND_PASS, {2, 5, 0, 0}},
        {PX6_FFT_FILTER_INVERSE_POWER, {0.75, 0, 0, 0}},
        {PX6_FFT_FILTER_BUTTERWORTH_LOW, {4, 2, 0, 0}},
        {PX6_FFT_FILTER_BUTTERWORTH_HIGH, {4, 1.5, 0, 0}},
        {PX6_FFT_FILTER_GAUSSIAN_LOW, {3, 0, 0, 0}},
        {PX6_FFT_FILTER_GAUSSIAN_HIGH, {3, 0, 0, 0}},
        {PX6_FFT_FILTER_BUTTERWORTH_EMPHASIS, {4, 0.5, 1.5, 0}},  // p1 is the offset and the order
        {PX6_FFT_FILTER_GAUSSIAN_EMPHASIS, {3, 0.5, 2, 0}},
        {PX6_FFT_FILTER_HOMOMORPHIC, {5, 0.25, 1.75, 0.5}},
    };
    const uint32_t w = 16, h = 8;
    pxtest::TempDir dir;
    std::ofstream list(dir.File("cases.txt"));
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> value(-10, 10);
    std::vector<std::vector<FftCell>> ours;
    for (const auto& c : cases) {
        std::vector<FftCell> grid(w * h);
        for (auto& cell : grid) cell = {value(rng), value(rng)};
        const std::string id = "k" + std::to_string(ours.size());
        // The filter works in place, so the input has to be saved before px6_FFTFilter overwrites
        // it.
        WriteFile(dir.File(id + ".in"), grid.data(), grid.size() * sizeof(FftCell));
        list << id << " filter " << w << ' ' << h << ' ' << c.kind;
        // The stream prints six significant digits. Values such as 0.75 or 2.5 survive that
        // unchanged; a parameter with more digits would reach the script rounded and the two sides
        // would filter differently.
        for (double p : c.p) list << ' ' << p;
        list << '\n';
        ASSERT_TRUE(px6_FFTFilter(grid.data(), w, h, c.kind, c.p)) << c.kind;
        ours.push_back(grid);
    }
    list.close();
    ASSERT_TRUE(RunReference(dir));
    for (size_t c = 0; c < ours.size(); ++c) {
        const auto expected = ReadFile<FftCell>(dir.File("k" + std::to_string(c) + ".out"));
        ASSERT_EQ(expected.size(), ours[c].size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // The bound is absolute near zero and relative for large values: an expected 10 allows
            // 1.1e-11, an expected 0 allows 1e-12.
            EXPECT_NEAR(ours[c][i].re, expected[i].re, 1e-12 * (1 + std::fabs(expected[i].re)))
                << "kind " << cases[c].kind << " cell " << i;
            EXPECT_NEAR(ours[c][i].im, expected[i].im, 1e-12 * (1 + std::fabs(expected[i].im)))
                << "kind " << cases[c].kind << " cell " << i;
        }
    }
}

// A smooth texture with enough detail for a sharp correlation peak.
std::vector<uint8_t> Texture(uint32_t w, uint32_t h, uint32_t seed) {
    // Samples run from 20 to 219 and are drawn independently, so a copy lines up with its source
    // at one shift only. None is 0, which keeps them apart from the zero fill that other tests use
    // for uncovered pixels.
    std::mt19937 rng(seed);
    std::vector<uint8_t> img(size_t{w} * h);
    for (auto& v : img) v = static_cast<uint8_t>(rng() % 200 + 20);
    return img;
}

// image(x, y) = source(x - dx, y - dy), wrapping around.
std::vector<uint8_t> Rolled(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, int dx, int dy) {
    std::vector<uint8_t> out(src.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // With w = 64, dx = -5 and x = 0 the inner sum is 59 and 64 - 59 = 5, the source
            // column. With dx = 3 it is 67, and 64 - 67 wraps to 2^32 - 3, whose remainder by 64
            // is 61, again the right column. The second case works because 64 divides 2^32, so w
            // and h must be powers of two.
            const uint32_t sx = (x + w - static_cast<uint32_t>((dx % static_cast<int>(w) + static_cast<int>(w)))) % w;
            const uint32_t sy = (y + h - static_cast<uint32_t>((dy % static_cast<int>(h) + static_cast<int>(h)))) % h;
            out[size_t{y} * w + x] = src[size_t{sy} * w + sx];
        }
    return out;
}

TEST(FftNumpy, TranslationAgreesWithPhaseCrossCorrelation) {
    if (!HavePython("numpy, skimage")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy and skimage";
    struct Case {
        uint32_t w, h;
        int dx, dy;
    };
    // Shifts stay within half the size, because a wrapped shift is only known modulo the size. The
    // last case sits on the limit: 8 and -8 give the same image at size 16, and the positive one
    // is expected.
    const Case cases[] = {{64, 64, 3, 2}, {64, 64, -5, 7}, {128, 32, 17, -9}, {32, 64, -15, 31}, {16, 16, 8, 8}};
    pxtest::TempDir dir;
    std::ofstream list(dir.File("cases.txt"));
    std::vector<std::pair<int, int>> ours;
    for (const auto& c : cases) {
        const auto base = Texture(c.w, c.h, c.w * 7 + c.h);
        const auto moved = Rolled(base, c.w, c.h, c.dx, c.dy);
        // The moved copy goes first, in the same order as the arguments of
        // px6_DetermineImageTranslation below. Exchanging the two in one place only would flip the
        // sign on that side.
        std::vector<uint8_t> both(moved);
        both.insert(both.end(), base.begin(), base.end());
        const std::string id = "t" + std::to_string(ours.size());
        WriteFile(dir.File(id + ".in"), both.data(), both.size());
        list << id << " shift " << c.w << ' ' << c.h << '\n';
        // 99 is not a shift of any case, so a call that succeeds without writing its outputs is
        // caught.
        INT dx = 99, dy = 99;
        ASSERT_TRUE(px6_DetermineImageTranslation(moved.data(), c.w, c.h, c.w, base.data(), c.w, c.h, c.w, &dx, &dy, 0));
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        ours.emplace_back(dx, dy);
    }
    list.close();
    ASSERT_TRUE(RunReference(dir));
    for (size_t c = 0; c < ours.size(); ++c) {
        const auto shift = ReadFile<double>(dir.File("t" + std::to_string(c) + ".out"));
        ASSERT_EQ(shift.size(), 2u);
        // skimage gives (row, column) of the shift that registers its second
        // image onto its first; with the moved copy first that is the
        // shift itself, the same sign as ours.
        EXPECT_EQ(ours[c].first, static_cast<int>(shift[1])) << "case " << c;
        EXPECT_EQ(ours[c].second, static_cast<int>(shift[0])) << "case " << c;
    }
}

// ---- transform ----

TEST(FftTransform, LanesGiveTheBytesOfOneLineAtATime) {
    const uint32_t sizes[][2] = {{4, 4}, {8, 4}, {4, 8}, {16, 32}, {64, 8}, {256, 128}};
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> value(-100, 100);
    for (const auto& s : sizes) {
        const uint32_t w = s[0], h = s[1];
        for (bool inverse : {false, true}) {
            std::vector<FftCell> grid(w * h);
            for (auto& c : grid) c = {value(rng), value(rng)};
            // The reference is built one line at a time with Fft1D, rows first and then columns on
            // the row results. The order matters because the comparison is on bytes, and adding in
            // another order can round differently.
            std::vector<FftCell> expected = grid;
            // mw and mh receive the exponents that Fft1D takes in place of a length: 64 x 8 gives
            // 6 and 3. p receives the power itself and isn't needed here.
            uint32_t mw = 0, mh = 0, p = 0;
            ASSERT_TRUE(px::IsPowerOfTwo(w, &mw, &p));
            ASSERT_TRUE(px::IsPowerOfTwo(h, &mh, &p));
            // Sized for the longer side, because the rows and the columns share the two buffers.
            std::vector<double> re(std::max(w, h)), im(std::max(w, h));
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) re[x] = expected[y * w + x].re, im[x] = expected[y * w + x].im;
                px::Fft1D(inverse, mw, re.data(), im.data());
                for (uint32_t x = 0; x < w; ++x) expected[y * w + x] = {re[x], im[x]};
            }
            for (uint32_t x = 0; x < w; ++x) {
                for (uint32_t y = 0; y < h; ++y) re[y] = expected[y * w + x].re, im[y] = expected[y * w + x].im;
                px::Fft1D(inverse, mh, re.data(), im.data());
                for (uint32_t y = 0; y < h; ++y) expected[y * w + x] = {re[y], im[y]};
            }
            // The AVX2 build of the passes (where the processor has it) and
            // the baseline one both give the one-line bytes.
            for (bool avx2 : {true, false}) {
                // Each round starts from the untouched grid, since the transform overwrites its
                // input.
                std::vector<FftCell> cells = grid;
                {
                    // The inner braces end the life of this object right after the transform, so
                    // the feature is held off for that one call and not for the next round.
                    std::unique_ptr<px::ScopedCpuFeaturesOff> off;
                    if (!avx2) off = std::make_unique<px::ScopedCpuFeaturesOff>(kCpuAvx2);
                    EXPECT_EQ(pxtest::ErrorOf(px::TransformFft2D, cells.data(), w, h, inverse), 0u);
                }
                EXPECT_TRUE(SameBytes(cells, expected))
                    << w << "x" << h << (inverse ? " inverse" : " forward") << (avx2 ? "" : ", baseline");
            }
        }
    }
}

TEST(FftTransform, ConstantImageAndRoundTrip) {
    const uint32_t w = 32, h = 8;
    std::vector<uint8_t> flat(w * h, 77);
    Grid grid(w, h);
    ASSERT_TRUE(px6_FFTTransform(flat.data(), w, h, w, grid.block, 0));
    // All the energy of a flat image lands in the zero frequency cell. The forward transform has
    // already divided by w * h, so that cell holds the pixel value 77 and not 77 * 256.
    EXPECT_NEAR(grid.At(0, 0).re, 77.0, 1e-12);
    EXPECT_NEAR(grid.At(0, 0).im, 0.0, 1e-12);
    double rest = 0;
    // Starts at 1 to leave out the zero frequency cell.
    for (uint32_t i = 1; i < w * h; ++i) rest = std::fmax(rest, std::hypot(grid.Cells()[i].re, grid.Cells()[i].im));
    EXPECT_LT(rest, 1e-12);

    std::mt19937 rng(2);
    const auto img = RandomImage(w, h, w, rng);
    ASSERT_TRUE(px6_FFTTransform(img.data(), w, h, w, grid.block, 0));
    // The forward transform has done the whole scaling, so the inverse brings back the pixels with
    // no further division.
    ASSERT_TRUE(px6_FFTTransformInverse(w, h, grid.block));
    for (uint32_t i = 0; i < w * h; ++i) {
        EXPECT_NEAR(grid.Cells()[i].re, img[i], 1e-9);
        EXPECT_NEAR(grid.Cells()[i].im, 0.0, 1e-9);
    }
    std::vector<double> back(w * h);
    ASSERT_TRUE(px6_FFTToGrayscale(back.data(), grid.block, w, h, w, 1, 0, PX6_FILTER_SAMPLE_DOUBLE));
    for (uint32_t i = 0; i < w * h; ++i) EXPECT_NEAR(back[i], img[i], 1e-9);
}

// Either size refused leaves every cell as it was (the height used to be
// tested only after the rows were transformed).
TEST(FftTransform, RefusedSizesChangeNothing) {
    // Each pair has at least one bad side, and the good side 16 comes first in some and second in
    // others. Size 2 is a power of two but below the smallest accepted size, 4.
    const uint32_t sizes[][2] = {{16, 6}, {16, 2}, {16, 0}, {6, 16}, {2, 16}, {0, 16}, {3, 3}};
    std::mt19937 rng(3);
    for (const auto& s : sizes) {
        // 256 cells cover the largest of these sizes, so a transform that wrongly went ahead would
        // show up as changed cells.
        std::vector<FftCell> grid(16 * 16);
        for (auto& c : grid) c = {static_cast<double>(rng() % 100), 1.0};
        const auto before = grid;
        EXPECT_EQ(pxtest::ErrorOf(px::TransformFft2D, grid.data(), s[0], s[1], false), PX_ERR_BADARG);
        EXPECT_FALSE(px6_FFTTransformInverse(s[0], s[1], grid.data()));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        std::vector<uint8_t> img(16 * 16, 9);
        EXPECT_FALSE(px6_FFTTransform(img.data(), s[0], s[1], 16, grid.data(), 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_TRUE(SameBytes(grid, before)) << s[0] << "x" << s[1];
    }
    std::vector<uint8_t> img(16, 1);
    // The 16-byte image is passed as the grid, where a 4 x 4 grid would take 256 bytes, so the
    // null source has to be refused before anything is written.
    EXPECT_FALSE(px6_FFTTransform(nullptr, 4, 4, 4, img.data(), 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_FFTTransform(img.data(), 4, 4, 4, nullptr, 0));
    EXPECT_FALSE(px6_FFTTransformInverse(4, 4, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// ---- sizes and grid blocks ----

struct ErrorNames {
    std::vector<std::string> names;
};

// The user value carries the address of an ErrorNames, which therefore has to outlive the
// registration. A null name is stored as an empty string so that it still counts as a call.
void PX6_CALL NoteErrorName(DWORD, const char* name, UINT_PTR user) {
    reinterpret_cast<ErrorNames*>(user)->names.push_back(name ? name : "");
}

TEST(FftGrid, AllocationSizes) {
    struct Case {
        uint32_t w, h;
        uint32_t error;
    };
    // A cell takes 16 bytes. 65536 x 65536 is 2^32 cells, a count that would be 0 in 32 bits, and
    // 8192 x 16384 is 2^27 cells or 2^31 bytes. Both are valid powers of two, so it is the block
    // size that refuses them.
    const Case cases[] = {
        {4, 4, 0},
        {4, 1024, 0},
        {2, 4, PX_ERR_BADARG},
        {4, 6, PX_ERR_BADARG},
        {0, 4, PX_ERR_BADARG},
        {4, 0, PX_ERR_BADARG},
        {0x80000000u, 4, PX_ERR_BADARG},
        {0xFFFFFFFFu, 4, PX_ERR_BADARG},
        {65536, 65536, PX_ERR_BADARG},  // 64 GB: past the block limit, not allocated short
        {8192, 16384, PX_ERR_BADARG},   // 2 GB
    };
    for (const auto& c : cases) {
        ErrorNames noted;
        px6_SetErrorCallback(NoteErrorName, reinterpret_cast<UINT_PTR>(&noted));
        void* block = px6_FFTAllocGrid(c.w, c.h);
        // Unregistered before noted goes out of scope, or a later error would write through a
        // dangling pointer. The error code is read after this call, so the test also relies on the
        // call leaving it alone.
        px6_SetErrorCallback(nullptr, 0);
        EXPECT_EQ(px6_GetLastError(), c.error) << c.w << "x" << c.h;
        EXPECT_EQ(block != nullptr, c.error == 0);
        if (c.error) {
            // A refusal is reported exactly once, and under the name px6_FFTTransform although
            // px6_FFTAllocGrid was called.
            ASSERT_EQ(noted.names.size(), 1u);
            EXPECT_EQ(noted.names[0], "px6_FFTTransform");
        }
        if (block) {
            // The block is exactly as large as the cells need: 4 x 4 gives 256 bytes.
            EXPECT_EQ(GlobalSize(block), size_t{c.w} * c.h * 16);
            const auto* bytes = static_cast<const uint8_t*>(block);
            bool zero = true;
            for (size_t i = 0; i < GlobalSize(block); ++i) zero = zero && bytes[i] == 0;
            EXPECT_TRUE(zero);
            GlobalFree(block);
        }
    }
}

TEST(FftGrid, PowersOfTwo) {
    // The result is strictly greater than the input, so 4 gives 8, and it is at least 4. From
    // 0x80000000 on the next power is 2^32, which doesn't fit, and the answer is 0.
    const uint32_t next[][2] = {{0, 4},           {1, 4},           {3, 4},          {4, 8},          {5, 8},
                                {16, 32},         {1000, 1024},     {0x40000000u, 0x80000000u},
                                {0x7FFFFFFFu, 0x80000000u},         {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : next) EXPECT_EQ(px6_NextPowerOfTwo(c[0]), c[1]) << c[0];
    // Unlike px6_NextPowerOfTwo, a power of two stays as it is: 4 gives 4. The exception is
    // 0x80000000, which gives 0 here as well.
    const uint32_t ceil[][2] = {{0, 4}, {3, 4}, {4, 4}, {5, 8}, {100, 128}, {0x80000000u, 0}};
    for (const auto& c : ceil) EXPECT_EQ(px::CeilPowerOfTwo(c[0]), c[1]) << c[0];
    uint32_t w = 1, h = 1;
    EXPECT_TRUE(px::CeilPowersOfTwo(100, 60, &w, &h));
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    EXPECT_TRUE(px::CeilPowersOfTwo(120, 50, &w, &h));
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    // One size without a power fails the pair, and w is cleared although 8 alone would have been
    // fine.
    EXPECT_FALSE(px::CeilPowersOfTwo(8, 0x90000000u, &w, &h));
    EXPECT_EQ(w, 0u);
    // The second column is the exponent expected in m; p returns the input itself.
    const uint32_t powers[][2] = {{4, 2}, {8, 3}, {1024, 10}, {0x80000000u, 31}};
    for (const auto& c : powers) {
        uint32_t m = 0, p = 0;
        EXPECT_TRUE(px::IsPowerOfTwo(c[0], &m, &p));
        EXPECT_EQ(m, c[1]);
        EXPECT_EQ(p, c[0]);
    }
    // 1 and 2 are refused along with the true non-powers, in keeping with the smallest size of 4.
    for (uint32_t n : {0u, 1u, 2u, 3u, 6u, 12u, 0xFFFFFFFFu}) {
        uint32_t m = 0, p = 0;
        EXPECT_FALSE(px::IsPowerOfTwo(n, &m, &p)) << n;
    }
}

// ---- frequency filters ----

TEST(FftFilter, UnknownKindsAndNullArgumentsChangeNothing) {
    std::vector<FftCell> grid(8 * 8, FftCell{3.0, -2.0});
    const auto before = grid;
    const double p[4] = {2, 1, 1, 1};
    for (uint32_t kind : {11u, 12u, 13u, 14u, 16u, 100u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(px6_FFTFilter(grid.data(), 8, 8, kind, p)) << kind;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    EXPECT_FALSE(px6_FFTFilter(grid.data(), 8, 8, 1, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_FFTFilter(nullptr, 8, 8, 1, p));
    EXPECT_TRUE(SameBytes(grid, before));
    // An empty grid is a success, not an error, and it clears the code left behind by the failed
    // calls above.
    EXPECT_TRUE(px6_FFTFilter(grid.data(), 0, 0, 7, p));  // an empty grid
    EXPECT_EQ(px6_GetLastError(), 0u);
}

// Zero frequency kept or cleared; an inverse after the filter gives the mean.
TEST(FftFilter, ZeroFrequencyRules) {
    const uint32_t w = 16, h = 16;
    std::mt19937 rng(4);
    const auto img = RandomImage(w, h, w, rng);
    // With the forward norm the zero frequency cell is the mean of the image, so its value after a
    // filter is the mean times the gain there.
    double mean = 0;
    for (uint8_t v : img) mean += v;
    mean /= w * h;
    struct Case {
        uint32_t kind;
        double p[4];
        double zeroGain;  // H at the zero frequency
    };
    // The ideal low-pass with radius 0 shows that a distance equal to the radius passes. The
    // Butterworth and Gaussian high-pass kinds keep the mean, while the ideal high-pass clears it.
    // Butterworth emphasis gives 1 and not its offset 2; the homomorphic kind gives p[1], here
    // 0.3.
    const Case cases[] = {
        {PX6_FFT_FILTER_IDEAL_LOW_PASS, {0, 0, 0, 0}, 1.0}, {PX6_FFT_FILTER_IDEAL_HIGH_PASS, {1, 0, 0, 0}, 0.0},
        {PX6_FFT_FILTER_INVERSE_POWER, {1, 0, 0, 0}, 1.0},  {PX6_FFT_FILTER_BUTTERWORTH_HIGH, {3, 2, 0, 0}, 1.0},
        {PX6_FFT_FILTER_GAUSSIAN_HIGH, {3, 0, 0, 0}, 1.0},  {PX6_FFT_FILTER_BUTTERWORTH_EMPHASIS, {3, 2, 5, 0}, 1.0},
        {PX6_FFT_FILTER_HOMOMORPHIC, {4, 0.3, 2, 1}, 0.3},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh transform, because the filter before it changed its grid in
        // place.
        Grid grid(w, h);
        ASSERT_TRUE(px6_FFTTransform(img.data(), w, h, w, grid.block, 0));
        ASSERT_TRUE(px6_FFTFilter(grid.block, w, h, c.kind, c.p));
        EXPECT_NEAR(grid.At(0, 0).re, mean * c.zeroGain, 1e-9) << "kind " << c.kind;
    }
    // Ideal low-pass of radius 0 keeps the mean alone.
    Grid grid(w, h);
    const double p[4] = {0, 0, 0, 0};
    ASSERT_TRUE(px6_FFTTransform(img.data(), w, h, w, grid.block, 0));
    ASSERT_TRUE(px6_FFTFilter(grid.block, w, h, PX6_FFT_FILTER_IDEAL_LOW_PASS, p));
    ASSERT_TRUE(px6_FFTTransformInverse(w, h, grid.block));
    for (uint32_t i = 0; i < w * h; ++i) EXPECT_NEAR(grid.Cells()[i].re, mean, 1e-9);
}

// Kind 9 reads p1 as both the offset and the order; frequencies above half
// a size count from the far end.
TEST(FftFilter, ButterworthEmphasisUsesP1Twice) {
    const uint32_t w = 8, h = 4;
    // With every cell at 1 + 1i, both parts of a filtered cell equal the gain and can be compared
    // with it directly.
    std::vector<FftCell> grid(w * h, FftCell{1.0, 1.0});
    const double p[4] = {2.0, 0.5, 3.0, 0.0};
    ASSERT_TRUE(px6_FFTFilter(grid.data(), w, h, PX6_FFT_FILTER_BUTTERWORTH_EMPHASIS, p));
    // Cell (7, 3): dx = 1, dy = 1, r = sqrt 2.
    const double expected = 0.5 + 3.0 / (1.0 + std::pow(2.0 / std::sqrt(2.0), 2 * 0.5));
    EXPECT_DOUBLE_EQ(grid[3 * w + 7].re, expected);
    EXPECT_DOUBLE_EQ(grid[3 * w + 7].im, expected);
    // Cell (1, 3) is also one step away on both axes, since row 3 of 4 counts as 1, so it gets the
    // same gain.
    EXPECT_DOUBLE_EQ(grid[3 * w + 1].re, expected);
    EXPECT_DOUBLE_EQ(grid[0].re, 1.0);
}

// ---- grid to image ----

TEST(FftGridImage, ModesClampAndSwap) {
    const uint32_t w = 4, h = 4;
    std::vector<FftCell> grid(w * h, FftCell{0, 0});
    const FftCell values[] = {{256.7, 0}, {-1.2, 0}, {254.9, 3}, {std::numeric_limits<double>::quiet_NaN(), 0},
                              {3, 4},     {0.7, -9}, {1e300, 0}, {-1e300, 0}};
    // The eight values fill the first two rows; the other two stay zero.
    for (size_t i = 0; i < 8; ++i) grid[i] = values[i];
    // Real parts, clamped after truncation toward zero (they used to keep
    // the low 8 bits: 256.7 gave 0 and -1.2 gave 255).
    std::vector<uint8_t> out(w * h + 8, 0xAA);
    const uint32_t stride = 6;
    ASSERT_TRUE(px6_FFTToGrayscale(out.data(), grid.data(), w, h, stride, 1, 0, 0));
    // 254.9 truncates to 254, a NaN becomes 0, and the huge values end at 255 and 0. In the second
    // row 0.7 truncates to 0.
    const uint8_t realRow[] = {255, 0, 254, 0}, realRow1[] = {3, 0, 255, 0};
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(out[x], realRow[x]) << x;
        EXPECT_EQ(out[stride + x], realRow1[x]) << x;
    }
    EXPECT_EQ(out[4], 0xAA);  // the stride's padding is left alone
    // Mode 2 takes the imaginary parts: the 3 of the third cell comes through, and the -9 in the
    // second row clamps to 0.
    ASSERT_TRUE(px6_FFTToGrayscale(out.data(), grid.data(), w, h, stride, 2, 0, 0));
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[stride + 1], 0);
    ASSERT_TRUE(px6_FFTToGrayscale(out.data(), grid.data(), w, h, stride, 0, 0, 0));
    EXPECT_EQ(out[stride + 0], 5);  // |3 + 4i|

    // Swap exactly 1 exchanges the quadrants; 2 does not.
    std::vector<FftCell> ramp(w * h);
    for (uint32_t i = 0; i < w * h; ++i) ramp[i] = {static_cast<double>(i), 0};
    std::vector<double> swapped(w * h), plain(w * h);
    ASSERT_TRUE(px6_FFTToGrayscale(swapped.data(), ramp.data(), w, h, w, 1, 1, PX6_FILTER_SAMPLE_DOUBLE));
    ASSERT_TRUE(px6_FFTToGrayscale(plain.data(), ramp.data(), w, h, w, 1, 2, PX6_FILTER_SAMPLE_DOUBLE));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The quadrants move by half of each size. At (0, 0) the source is cell (2, 2), index
            // 2 * 4 + 2 = 10.
            const uint32_t from = ((y + 2) % 4) * w + (x + 2) % 4;
            EXPECT_EQ(swapped[y * w + x], from) << x << "," << y;
            EXPECT_EQ(plain[y * w + x], y * w + x);
        }
    EXPECT_FALSE(px6_FFTToGrayscale(nullptr, ramp.data(), w, h, w, 1, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_FFTToGrayscale(out.data(), nullptr, w, h, w, 1, 1, 0));
    // A size below 2 has nothing to swap.
    std::vector<double> column(4);
    // The width of 1 turns the swap off for the height too: exchanging the rows would have put 2
    // in the first place. A grid of 1 x 4 is accepted here although the transform refuses such a
    // size.
    EXPECT_TRUE(px6_FFTToGrayscale(column.data(), ramp.data(), 1, 4, 1, 1, 1, PX6_FILTER_SAMPLE_DOUBLE));
    EXPECT_EQ(column[0], 0.0);
}

// ---- translation ----

TEST(FftTranslation, ShiftsSignsAndPadding) {
    const uint32_t w = 48, h = 40;
    const auto base = Texture(w, h, 11);
    // The copy moved 3 right and 2 down, zero fill.
    std::vector<uint8_t> moved(w * h, 0);
    // Starting at row 2 and column 3 keeps the unsigned y - 2 and x - 3 from going below zero, and
    // leaves the uncovered border at 0.
    for (uint32_t y = 2; y < h; ++y)
        for (uint32_t x = 3; x < w; ++x) moved[y * w + x] = base[(y - 2) * w + x - 3];
    INT dx = 7, dy = 7;
    ASSERT_TRUE(px6_DetermineImageTranslation(base.data(), w, h, w, base.data(), w, h, w, &dx, &dy, 0));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    for (uint32_t flags : {0u, 1u}) {
        ASSERT_TRUE(px6_DetermineImageTranslation(moved.data(), w, h, w, base.data(), w, h, w, &dx, &dy, flags));
        EXPECT_EQ(dx, 3) << flags;
        EXPECT_EQ(dy, 2) << flags;
        // Exchanging the images flips both signs: the result is how far the first image is moved
        // against the second.
        ASSERT_TRUE(px6_DetermineImageTranslation(base.data(), w, h, w, moved.data(), w, h, w, &dx, &dy, flags));
        EXPECT_EQ(dx, -3) << flags;
        EXPECT_EQ(dy, -2) << flags;
    }
    // 100 x 60 and 120 x 50 are both padded to 128 x 64; a shift of half
    // the padded size is +W/2, +H/2.
    const auto big = Texture(128, 64, 5);
    // Under wrapping a shift of 64 in 128 columns equals one of -64, so this fixes which sign is
    // reported.
    const auto half = Rolled(big, 128, 64, 64, 32);
    ASSERT_TRUE(px6_DetermineImageTranslation(half.data(), 128, 64, 128, big.data(), 128, 64, 128, &dx, &dy, 0));
    EXPECT_EQ(dx, 64);
    EXPECT_EQ(dy, 32);
    // Both crops start at the same corner of big, so the expected shift is 0 although their sizes
    // differ.
    std::vector<uint8_t> a(100 * 60), b(120 * 50);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 100; ++x) a[y * 100 + x] = big[y * 128 + x];
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 120; ++x) b[y * 120 + x] = big[y * 128 + x];
    double peakX = -1, peakY = -1, peak = -1;
    int32_t sx = 9, sy = 9;
    OperationStatus st;
    ASSERT_TRUE(px::FindImageTranslation(px::MakeConstView<unsigned char>(a.data(), 100, 60, 1, 100),
                                         px::MakeConstView<unsigned char>(b.data(), 120, 50, 1, 120), &peakX, &peakY,
                                         &peak, &sx, &sy, 0, st));
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    EXPECT_GT(peak, 0.0);
}

TEST(FftTranslation, FailuresAndOneSampleWindows) {
    const auto img = Texture(16, 16, 3);
    // Values other than 0 show that a call refused for a null image still clears both outputs.
    INT dx = 5, dy = 5;
    EXPECT_FALSE(px6_DetermineImageTranslation(nullptr, 16, 16, 16, img.data(), 16, 16, 16, &dx, &dy, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    dx = dy = 5;
    EXPECT_FALSE(px6_DetermineImageTranslation(img.data(), 16, 16, 16, nullptr, 16, 16, 16, &dx, &dy, 0));
    EXPECT_EQ(dx, 0);
    EXPECT_FALSE(px6_DetermineImageTranslation(img.data(), 16, 16, 16, img.data(), 16, 16, 16, nullptr, &dy, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DetermineImageTranslation(img.data(), 16, 16, 16, img.data(), 16, 16, 16, &dx, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Sizes without a grid are refused, not allocated short.
    EXPECT_FALSE(px6_DetermineImageTranslation(img.data(), 0x80000000u, 1, 16, img.data(), 4, 4, 4, &dx, &dy, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DetermineImageTranslation(img.data(), 65536, 65536, 16, img.data(), 4, 4, 4, &dx, &dy, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A one-pixel-wide column and a one-row image, windowed: the window is 1
    // along the axis of one sample (its angle used to divide by zero).
    std::vector<uint8_t> column(16), moved(16, 0);
    for (uint32_t y = 0; y < 16; ++y) column[y] = static_cast<uint8_t>(img[y] | 1);
    for (uint32_t y = 3; y < 16; ++y) moved[y] = column[y - 3];
    ASSERT_TRUE(px6_DetermineImageTranslation(moved.data(), 1, 16, 1, column.data(), 1, 16, 1, &dx, &dy, 1));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 3);
    // The same 16 samples are now read as one row, so the shift of 3 moves from dy to dx.
    ASSERT_TRUE(px6_DetermineImageTranslation(moved.data(), 16, 1, 16, column.data(), 16, 1, 16, &dx, &dy, 1));
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 0);
}

TEST(WindowFunctions, EndsCentresAndOneSampleAxes) {
    struct Case {
        int kind;
        double end, centre;
    };
    // At the ends all cosines are 1 and the terms alternate in sign, a0 - a1 + a2 - a3; at the
    // centre the odd cosines are -1 and the terms add up. For Nuttall that is 0.5 - 0.5 = 0 and
    // 0.5 + 0.5 = 1.
    const Case cases[] = {{px::kWindowHamming, 0.08, 1.0},
                          {px::kWindowHann, 0.0, 1.0},
                          {px::kWindowExactBlackman, 0.4265907136715391 - 0.4965606190885641 + 0.07684866723989682,
                           0.4265907136715391 + 0.4965606190885641 + 0.07684866723989682},
                          {px::kWindowNuttall, 0.355768 - 0.487396 + 0.144232 - 0.012604, 1.0},
                          {px::kWindowBlackmanNuttall, 0.3635819 - 0.4891775 + 0.1365995 - 0.0106411, 1.0},
                          {px::kWindowBlackmanHarris, 0.35875 - 0.48829 + 0.14128 - 0.01168, 1.0}};
    for (const auto& c : cases) {
        // Nine samples put the ends at 0 and 8 and the centre exactly at 4; an even count would
        // have no sample at the centre.
        EXPECT_NEAR(px::WindowValue(c.kind, 0, 9), c.end, 1e-12) << c.kind;
        EXPECT_NEAR(px::WindowValue(c.kind, 8, 9), c.end, 1e-12) << c.kind;
        EXPECT_NEAR(px::WindowValue(c.kind, 4, 9), c.centre, 1e-12) << c.kind;
        EXPECT_EQ(px::WindowValue(c.kind, 0, 1), 1.0) << c.kind;
        EXPECT_EQ(px::WindowValue(c.kind, 0, 0), 1.0) << c.kind;
    }
    // Kinds past the table fall back to the four-term default.
    EXPECT_EQ(px::WindowValue(9, 3, 10), px::WindowValue(px::kWindowNuttall, 3, 10));
}

}  // namespace
