// 1-bit and gray morphology against OpenCV and scipy.ndimage
// (morpho_reference.py): cv2.dilate/erode and scipy's binary operations on
// unpacked 1-bit images, cv2.dilate/erode/morphologyEx for flat gray
// elements and scipy's grey_dilation/grey_erosion for additive ones. Every
// case of this file is worked out by one run of the script.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filters/morphology/morpho_utils.h"
#include "support/test_support.h"

namespace {

const char* kPython = "/usr/bin/python3";

// The probe runs once per process and its answer is kept. The import is tried only if the
// interpreter exists, so a machine without it starts no command.
bool HaveReferenceTools() {
    static const bool have =
        pxtest::HaveTool(kPython) && pxtest::RunCommand(std::string(kPython) + " -c 'import scipy, cv2' 2>/dev/null");
    return have;
}

std::string ScriptPath() { return std::string(PX6_TEST_DATA_DIR) + "/../filters/morphology/morpho_reference.py"; }

// An empty vector gives "[]", which is what cases without a miss element write to the manifest;
// {1, 0, 2} gives "[1,0,2]".
std::string JsonList(const std::vector<int32_t>& v) {
    std::ostringstream s;
    s << "[";
    for (size_t i = 0; i < v.size(); ++i) s << (i ? "," : "") << v[i];
    s << "]";
    return s.str();
}

// A case carries both sides of one comparison: the inputs, which go to the script as well, and the
// call that yields our result. The source holds packed rows for "bin" and one byte per sample for
// "gray". The miss element keeps its size of 0 x 0 unless the operation is hit-or-miss.
struct Case {
    std::string kind, op, lib;
    uint32_t width, height, stride;
    std::vector<uint8_t> src;
    std::vector<int32_t> element, miss;
    int32_t ew, eh, mw = 0, mh = 0;
    // Our result, one byte per pixel (0 or 1 for 1-bit images).
    std::function<bool(const Case&, std::vector<uint8_t>&)> run;
    // Empty until the script has run. Holds one byte per pixel without padding between rows, the
    // same layout that run must produce.
    std::vector<uint8_t> want;

    std::string Name() const {
        return kind + " " + op + " " + lib + " " + std::to_string(ew) + "x" + std::to_string(eh) + " on " +
               std::to_string(width) + "x" + std::to_string(height);
    }
};

// Each of the 8 bits is drawn on its own and is 1 for about density percent of the draws: with 40,
// the draws 0 to 39 set it. The generator is passed by reference and moves on, so the order of the
// cases decides their data.
std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng, uint32_t density) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        b = 0;
        for (int i = 0; i < 8; ++i) b = static_cast<uint8_t>(b << 1 | (rng() % 100 < density ? 1 : 0));
    }
    return v;
}

// Entries run from 0 to values - 1. A count of 1 gives only zeros but still takes one draw per
// entry; 0 is not allowed, as it is the divisor.
std::vector<int32_t> RandomElement(int32_t w, int32_t h, std::mt19937& rng, uint32_t values) {
    std::vector<int32_t> e(static_cast<size_t>(w) * h);
    for (int32_t& v : e) v = static_cast<int32_t>(rng() % values);
    return e;
}

using Morph1 = bool (CPXImgMorphoUtils::*)(const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                                           const int32_t*, int32_t, int32_t, uint32_t);
using MorphG = bool (CPXImgMorphoUtils::*)(const uint8_t*, uint32_t, uint32_t, uint32_t, const int32_t*, int32_t,
                                           uint8_t*, uint32_t, uint32_t);

// The packed result of a 1-bit operation, unpacked.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed, uint32_t stride, uint32_t w, uint32_t h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    // The highest bit of a byte is the leftmost pixel: x = 10 is read from byte 1 with a shift of
    // 7 - 2 = 5. Bits after the width and spare bytes at the end of a row are left out, so they
    // never enter the comparison.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) out[y * w + x] = (packed[y * stride + x / 8] >> (7 - x % 8)) & 1;
    return out;
}

void Add1BitCases(std::vector<Case>& cases) {
    std::mt19937 rng(34);
    // All sides are odd, but many shapes are not square, so swapped width and height would show.
    // 25x5 is wider than the 13-pixel image.
    struct Shape {
        int32_t w, h;
    } shapes[] = {{1, 1}, {3, 3}, {5, 3}, {1, 7}, {7, 7}, {9, 1}, {25, 5}};
    struct Op {
        const char* name;
        Morph1 fn;
    } ops[] = {{"dilate", &CPXImgMorphoUtils::Dilate1Bit},
               {"erode", &CPXImgMorphoUtils::Erode1Bit},
               {"open", &CPXImgMorphoUtils::Open1Bit},
               {"close", &CPXImgMorphoUtils::Close1Bit},
               {"boundary", &CPXImgMorphoUtils::ExtractBoundary1Bit}};
    // No width is a multiple of 8: 37, 70 and 13 leave 5, 6 and 5 pixels in the last byte, so each
    // row ends inside a byte.
    const uint32_t sizes[][2] = {{37, 23}, {70, 19}, {13, 9}};
    uint32_t n = 0;
    for (const Shape& s : shapes)
        for (const Op& op : ops)
            for (const char* lib : {"cv2", "scipy"}) {
                const uint32_t w = sizes[n % 3][0], h = sizes[n % 3][1];
                // Counted up after the size was picked and before the other uses of n. The first
                // case thus has the 37x23 image and n = 1; the all-ones elements, at n = 3, 6 and
                // so on, go with the 13x9 image.
                ++n;
                Case c;
                c.kind = "bin", c.op = op.name, c.lib = lib;
                // One byte more than the row needs: 37 pixels take 5 bytes and the stride is 6.
                // Code that computed the stride from the width would read the wrong rows.
                c.width = w, c.height = h, c.stride = (w + 7) / 8 + 1;
                c.src = RandomBytes(static_cast<size_t>(c.stride) * h, rng, 40 + n % 40);
                // Entries 0, 1 and 2 (2 counts for erosion only); every third
                // element all ones.
                c.element = RandomElement(s.w, s.h, rng, n % 3 == 0 ? 1 : 3);
                // Replaces the zeros that the line above gave for these cases. The draws were made
                // all the same, so the generator moves on by one step per entry in both branches.
                if (n % 3 == 0) std::fill(c.element.begin(), c.element.end(), 1);
                c.ew = s.w, c.eh = s.h;
                const Morph1 fn = op.fn;
                // Only the method pointer is captured. The case comes in as an argument because c
                // is moved into the vector afterwards, and a reference to it would no longer be
                // valid when the test runs.
                c.run = [fn](const Case& k, std::vector<uint8_t>& out) {
                    std::vector<uint8_t> dst(static_cast<size_t>(k.stride) * k.height, 0);
                    CPXImgMorphoUtils m;
                    if (!(m.*fn)(k.src.data(), k.width, k.height, k.stride, dst.data(), k.stride, k.element.data(),
                                 k.ew, k.eh, 0))
                        return false;
                    out = Unpack(dst, k.stride, k.width, k.height);
                    return true;
                };
                cases.push_back(std::move(c));
            }
    for (const Shape& s : {Shape{3, 3}, Shape{5, 3}, Shape{3, 5}})
        for (const char* lib : {"cv2", "scipy"}) {
            Case c;
            c.kind = "bin", c.op = "hitormiss", c.lib = lib;
            c.width = 41, c.height = 17, c.stride = 7;
            c.src = RandomBytes(static_cast<size_t>(c.stride) * c.height, rng, 50);
            // The miss element has the sides of the hit element swapped: a 5x3 hit goes with a 3x5
            // miss. The two passes then differ in reach, and mixed-up sizes would be seen.
            c.ew = s.w, c.eh = s.h, c.mw = s.h, c.mh = s.w;
            c.element = RandomElement(s.w, s.h, rng, 2);
            c.miss = RandomElement(s.h, s.w, rng, 2);
            // Keeps the hit element from being empty. With odd sides the middle entry is the
            // centre: for 5x3, index 15 / 2 = 7 is row 1, column 2.
            c.element[static_cast<size_t>(s.w * s.h / 2)] = 1;
            c.run = [](const Case& k, std::vector<uint8_t>& out) {
                std::vector<uint8_t> dst(static_cast<size_t>(k.stride) * k.height, 0);
                CPXImgMorphoUtils m;
                if (!m.HitOrMiss1Bit(k.src.data(), k.width, k.height, k.stride, dst.data(), k.stride, k.element.data(),
                                     k.ew, k.eh, k.miss.data(), k.mw, k.mh, 0))
                    return false;
                out = Unpack(dst, k.stride, k.width, k.height);
                return true;
            };
            cases.push_back(std::move(c));
        }
}

void AddGrayCases(std::vector<Case>& cases) {
    std::mt19937 rng(122);
    struct Op {
        const char* name;
        MorphG fn;
        uint32_t extra;
    } ops[] = {{"dilate", &CPXImgMorphoUtils::DilateGray, 0},
               {"erode", &CPXImgMorphoUtils::ErodeGray, 0},
               {"open", &CPXImgMorphoUtils::OpenGray, 0},
               {"close", &CPXImgMorphoUtils::CloseGray, 0},
               {"gradient", &CPXImgMorphoUtils::GradientGray, 0},
               {"tophat", &CPXImgMorphoUtils::TopHatGray, 0},
               {"blackhat", &CPXImgMorphoUtils::TopHatGray, px::kMorphoTopHatClosing}};
    // Flat: squares, random masks, and an element wider than the image;
    // additive: random values that cross both ends of the sample range.
    struct Element {
        int32_t size;
        bool flat, random;
    } elements[] = {{1, true, false},  {3, true, false}, {7, true, false}, {15, true, false}, {5, true, true},
                    {31, true, false}, {3, false, true}, {5, false, true}, {9, false, true}};
    uint32_t n = 0;
    for (const Element& el : elements)
        for (const Op& op : ops) {
            ++n;
            Case c;
            // The library follows from the element: flat ones are compared with OpenCV, additive
            // ones with scipy.
            c.kind = "gray", c.op = op.name, c.lib = el.flat ? "cv2" : "scipy";
            // Widths run from 20 to 28 and heights from 17 to 21, so the element of size 31 is
            // larger than each of these images in both directions.
            c.width = 20 + n % 9, c.height = 17 + n % 5, c.stride = c.width;
            c.src.resize(static_cast<size_t>(c.width) * c.height);
            for (uint8_t& v : c.src) v = static_cast<uint8_t>(rng());
            c.ew = c.eh = el.size;
            c.element.resize(static_cast<size_t>(el.size) * el.size);
            for (int32_t& v : c.element)
                v = el.flat ? (el.random ? static_cast<int32_t>(rng() % 2) : 1)
                            : static_cast<int32_t>(rng() % 121) - 60;
            // A random mask could come out empty; setting the centre gives it at least one member.
            // For the full squares this changes nothing.
            if (el.flat) c.element[c.element.size() / 2] = 1;
            // The extra bit turns the same method from the white top-hat into the black one, which
            // is why two entries of ops share a pointer.
            const uint32_t flags = (el.flat ? px::kMorphoGrayFlat : 0) | op.extra;
            const MorphG fn = op.fn;
            c.run = [fn, flags](const Case& k, std::vector<uint8_t>& out) {
                // The destination has a stride of its own.
                const uint32_t dstStride = k.width + 3;
                std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * k.height, 0);
                CPXImgMorphoUtils m;
                if (!(m.*fn)(k.src.data(), k.width, k.height, k.stride, k.element.data(), k.ew, dst.data(), dstStride,
                             flags))
                    return false;
                out.resize(static_cast<size_t>(k.width) * k.height);
                // Drops the 3 padding bytes of each row, so that out has the packed layout of the
                // reference result.
                for (uint32_t y = 0; y < k.height; ++y)
                    std::copy_n(dst.data() + static_cast<size_t>(dstStride) * y, k.width, out.data() + k.width * y);
                return true;
            };
            cases.push_back(std::move(c));
        }
}

// Builds every case and runs the script once. NULL when the tools are
// missing.
const std::vector<Case>* ReferenceCases() {
    static std::unique_ptr<std::vector<Case>> cases;
    static bool tried = false;
    if (tried) return cases.get();
    // Set before the work starts, so a missing tool or a failed script is not tried again by the
    // next test. Later calls then get a null pointer at once.
    tried = true;
    if (!HaveReferenceTools()) return nullptr;
    auto all = std::make_unique<std::vector<Case>>();
    Add1BitCases(*all);
    AddGrayCases(*all);
    // The directory has to last until the reference files have been read, so it lives to the end
    // of the function, not just to the end of the script run.
    pxtest::TempDir dir;
    std::ostringstream manifest;
    manifest << "[";
    for (size_t i = 0; i < all->size(); ++i) {
        const Case& c = (*all)[i];
        const std::string src = dir.File("src" + std::to_string(i)), ref = dir.File("ref" + std::to_string(i));
        // The stream is a temporary and is closed at the end of the statement. That puts the bytes
        // on disk before the script starts; a named stream would need closing first.
        std::ofstream(src, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.src.data()), static_cast<std::streamsize>(c.src.size()));
        // The strings are written without escaping, so operation names and paths must not hold
        // quotes or backslashes. The index in the file names ties each reference file to its case.
        manifest << (i ? "," : "") << "{\"kind\":\"" << c.kind << "\",\"op\":\"" << c.op << "\",\"lib\":\"" << c.lib
                 << "\",\"width\":" << c.width << ",\"height\":" << c.height << ",\"stride\":" << c.stride
                 << ",\"element\":" << JsonList(c.element) << ",\"ew\":" << c.ew << ",\"eh\":" << c.eh
                 << ",\"miss\":" << JsonList(c.miss) << ",\"mw\":" << c.mw << ",\"mh\":" << c.mh << ",\"src\":\"" << src
                 << "\",\"ref\":\"" << ref << "\"}";
    }
    manifest << "]";
    std::ofstream(dir.File("cases.json")) << manifest.str();
    if (!pxtest::RunCommand(std::string(kPython) + " " + ScriptPath() + " " + dir.File("cases.json"))) {
        ADD_FAILURE() << "the reference script failed";
        return nullptr;
    }
    for (size_t i = 0; i < all->size(); ++i) {
        Case& c = (*all)[i];
        c.want.resize(static_cast<size_t>(c.width) * c.height);
        std::ifstream(dir.File("ref" + std::to_string(i)), std::ios::binary)
            .read(reinterpret_cast<char*>(c.want.data()), static_cast<std::streamsize>(c.want.size()));
    }
    // Handed over only when each case has been through the read step; the early returns above free
    // the list and leave the static pointer null.
    cases = std::move(all);
    return cases.get();
}

// The first test to get here builds the cases of both kinds, and the second reuses them. The skip
// leaves only this function, which is enough because the test bodies do nothing after the call.
void CheckKind(const std::string& kind) {
    const std::vector<Case>* cases = ReferenceCases();
    if (!cases) GTEST_SKIP() << "needs /usr/bin/python3 with scipy and cv2";
    size_t checked = 0;
    for (const Case& c : *cases) {
        if (c.kind != kind) continue;
        ++checked;
        std::vector<uint8_t> got;
        ASSERT_TRUE(c.run(c, got)) << c.Name();
        size_t bad = 0;
        // At most 5 differing pixels are reported per case, then the next case is checked. A call
        // that fails ends the whole kind instead.
        for (size_t j = 0; j < got.size() && bad < 5; ++j)
            if (got[j] != c.want[j]) {
                ++bad;
                // The position in the packed result is turned back into column and row. The unary
                // plus makes the bytes print as numbers instead of characters.
                ADD_FAILURE() << c.Name() << " at (" << j % c.width << ", " << j / c.width << "): got " << +got[j]
                              << ", want " << +c.want[j];
            }
    }
    // Without this, a kind string that matches no case would pass without comparing anything.
    EXPECT_GT(checked, 0u);
}

TEST(MorphoReference, OneBitAgainstOpenCVAndScipy) { CheckKind("bin"); }
TEST(MorphoReference, GrayAgainstOpenCVAndScipy) { CheckKind("gray"); }

}  // namespace
