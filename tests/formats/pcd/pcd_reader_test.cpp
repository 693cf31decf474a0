// Photo CD reader: synthetic packs and overview files written by
// tests/data/pcd/make_pcd.py decode to the pixels the script works out;
// ImageMagick's pcd: coder sees the same images; plane doubling by hand;
// the DIB form with the allocation callbacks; hostile residual streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "formats/pcd/pcd_planes.h"
#include "formats/pcd/pcd_reader.h"
#include "support/test_support.h"

namespace {

using pxtest::MemorySource;
using pxtest::TakeBlock;

const char* const kPython = "/usr/bin/python3";
const char* const kConvert = "/usr/bin/convert";

std::string Script() { return std::string(PX6_TEST_DATA_DIR) + "/pcd/make_pcd.py"; }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool HaveNumpy() { return pxtest::HaveTool(kPython) && pxtest::RunCommand(std::string(kPython) + " -c 'import numpy'"); }

struct Case {
    std::string kind, file, expected;
    uint32_t arg = 0, width = 0, height = 0, error = 0;
};

std::vector<Case> Generate(const pxtest::TempDir& dir) {
    std::vector<Case> cases;
    if (!pxtest::RunCommand(std::string(kPython) + " " + Script() + " " + dir.Path())) return cases;
    std::ifstream manifest(dir.File("manifest.txt"));
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream in(line);
        Case c;
        in >> c.kind >> c.file >> c.arg >> c.expected >> c.width >> c.height >> c.error;
        cases.push_back(c);
    }
    return cases;
}

// Reads one case through the exports; the pixels and the recorded code.
std::vector<uint8_t> ReadCase(const pxtest::TempDir& dir, const Case& c, DWORD* w, DWORD* h, DWORD* error,
                              DWORD flags = 0) {
    HPXIO io = px6_OpenFileSource(dir.File(c.file).c_str());
    EXPECT_NE(io, nullptr);
    HGLOBAL block = c.kind == "pack" ? px6_ReadPCD(io, w, h, c.arg, flags) : px6_ReadPCDIndex(io, w, h, c.arg, flags);
    *error = px6_GetLastError();
    px6_CloseSource(io);
    return TakeBlock(block);
}

TEST(PcdReader, SyntheticFilesDecodeToTheWorkedOutPixels) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    pxtest::TempDir dir;
    const std::vector<Case> cases = Generate(dir);
    ASSERT_GT(cases.size(), 20u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.file + " " + std::to_string(c.arg));
        DWORD w = 7, h = 7, error = 0;
        const std::vector<uint8_t> got = ReadCase(dir, c, &w, &h, &error);
        EXPECT_EQ(error, c.error);
        if (c.error) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(w, 0u);
            continue;
        }
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        const std::vector<uint8_t> want = ReadFileBytes(dir.File(c.expected));
        ASSERT_EQ(got.size(), want.size());
        size_t firstDiff = 0;
        while (firstDiff < got.size() && got[firstDiff] == want[firstDiff]) ++firstDiff;
        EXPECT_EQ(firstDiff, got.size()) << "first differing byte (pixel " << firstDiff / 3 << ")";
    }
}

// Pearson correlation of one channel of two R, G, B images over the rows
// [y0, y1) and the columns [x0, x1).
double ChannelCorrelation(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t width, uint32_t c,
                          uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
            const double u = a[i], v = b[i];
            sa += u, sb += v, saa += u * u, sbb += v * v, sab += u * v, n += 1;
        }
    const double cov = sab / n - sa / n * sb / n;
    return cov / std::sqrt((saa / n - sa / n * sa / n) * (sbb / n - sb / n * sb / n));
}

// ImageMagick converts PhotoYCC with a colour transform of its own, so the
// comparison is on sizes, the turn and the correlation of each channel;
// rows 1 and 3 carry residuals at resolution 4 and must agree there too.
TEST(PcdReader, ImageMagickSeesTheSameImages) {
    if (!HaveNumpy() || !pxtest::HaveTool(kConvert)) GTEST_SKIP() << "needs python3 with numpy and /usr/bin/convert";
    pxtest::TempDir dir;
    const std::vector<Case> cases = Generate(dir);
    ASSERT_FALSE(cases.empty());
    int compared = 0;
    for (const Case& c : cases) {
        // ImageMagick places the 16Base data of these synthetic packs
        // differently, shows an overview as a contact sheet and does not
        // read a pack that ends after its Base image.
        if (c.kind != "pack" || c.error || c.arg < 1 || c.arg > 4 || c.file == "plain.pcd") continue;
        SCOPED_TRACE(c.file + " " + std::to_string(c.arg));
        const std::string out = dir.File("im.rgb");
        ASSERT_TRUE(pxtest::RunCommand(std::string(kConvert) + " 'pcd:" + dir.File(c.file) + "[" +
                                       std::to_string(c.arg) + "]' -colorspace sRGB -depth 8 rgb:" + out +
                                       " 2>/dev/null"));
        const std::vector<uint8_t> theirs = ReadFileBytes(out);
        DWORD w = 0, h = 0, error = 0;
        std::vector<uint8_t> ours = ReadCase(dir, c, &w, &h, &error);
        ASSERT_EQ(error, 0u);
        if (c.file == "rot2.pcd") {
            // ImageMagick leaves the half turn of attribute 2 out: turn ours back.
            for (size_t a = 0, b = ours.size() - 3; a < b; a += 3, b -= 3)
                for (int k = 0; k < 3; ++k) std::swap(ours[a + k], ours[b + k]);
        }
        ASSERT_EQ(theirs.size(), ours.size());
        for (uint32_t ch = 0; ch < 3; ++ch) EXPECT_GT(ChannelCorrelation(ours, theirs, w, ch, 0, w, 0, h), 0.9);
        if (c.arg == 4 && c.file == "rot0.pcd") {
            for (uint32_t row : {1u, 3u})
                EXPECT_GT(ChannelCorrelation(ours, theirs, w, 1, 0, 10, row, row + 1), 0.9) << "row " << row;
        }
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

TEST(PcdReader, Upsample2xRoundsAsWorkedByHand) {
    // A 2 x 2 image at the top left of a 4 x 4 plane (stride 4).
    uint8_t plane[16] = {0, 10, 0, 0, 20, 40};
    plane[4] = 20;
    plane[5] = 40;
    px::Upsample2x(2, 2, 4, plane);
    const uint8_t want[16] = {0, 5, 10, 10, 10, 18, 25, 25, 20, 30, 40, 40, 20, 30, 40, 40};
    EXPECT_EQ(std::memcmp(plane, want, 16), 0);
    // One row: the odd row is the copy of the last even row.
    uint8_t single[8] = {7, 9};
    px::Upsample2x(2, 1, 4, single);  // rows 0 and 1 of a 4-byte stride
    const uint8_t wantSingle[8] = {7, 8, 9, 9, 7, 8, 9, 9};
    EXPECT_EQ(std::memcmp(single, wantSingle, 8), 0);
}

TEST(PcdReader, ToneCurveRisesToWhite) {
    EXPECT_EQ(px::kPcdToneCurve[0], 0);
    EXPECT_EQ(px::kPcdToneCurve[343], 254);
    EXPECT_EQ(px::kPcdToneCurve[344], 255);
    EXPECT_EQ(px::kPcdToneCurve[350], 255);
    for (uint32_t i = 1; i < px::kPcdToneCurveSize; ++i) EXPECT_LE(px::kPcdToneCurve[i - 1], px::kPcdToneCurve[i]);
}

// An overview file of `count` thumbnails, each with its own constant planes.
std::vector<uint8_t> MakeOverview(uint32_t count, const std::vector<uint8_t>& rotations) {
    std::vector<uint8_t> file(10240 + count * 36864, 0);
    std::memcpy(file.data(), "PCD_OPA", 7);
    file[10] = static_cast<uint8_t>(count >> 8);
    file[11] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < rotations.size(); ++i) file[12 + i] = rotations[i];
    for (uint32_t t = 0; t < count; ++t) {
        uint8_t* p = file.data() + 10240 + t * 36864;
        for (uint32_t g = 0; g < 64; ++g, p += 576) {
            for (uint32_t x = 0; x < 384; ++x) p[x] = static_cast<uint8_t>(x / 2 + 20 * t);  // luma ramp
            std::memset(p + 384, 100 + t, 96);
            std::memset(p + 480, 160, 96);
        }
    }
    return file;
}

TEST(PcdReader, IndexImageCountAndItsErrors) {
    const std::vector<uint8_t> overview = MakeOverview(3, {});
    std::vector<uint8_t> pack(8192, 0);
    std::memcpy(pack.data() + 2048, "PCD_IPI", 7);
    const struct {
        std::vector<uint8_t> bytes;
        DWORD count, error;
    } rows[] = {
        {overview, 3, 0},
        {pack, 0, PX_ERR_NOTPCDOVERVIEW},
        {std::vector<uint8_t>(overview.begin(), overview.begin() + 11), 0, PX_ERR_NOTPCD},
    };
    for (const auto& r : rows) {
        MemorySource src(r.bytes);
        EXPECT_EQ(px6_GetPCDIndexImageCount(src.io, 0), r.count);
        EXPECT_EQ(px6_GetLastError(), r.error);
    }
    EXPECT_EQ(px6_GetPCDIndexImageCount(nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(PcdReader, ImagePackHeaderErrors) {
    std::vector<uint8_t> notPcd(200000, 0);
    std::vector<uint8_t> shortPack(6000, 0);
    std::memcpy(shortPack.data() + 2048, "PCD", 3);
    std::vector<uint8_t> cutPlain(6144 + 3000, 0);
    std::memcpy(cutPlain.data() + 2048, "PCD", 3);
    const struct {
        const std::vector<uint8_t>* bytes;
        DWORD error;
    } rows[] = {{&notPcd, PX_ERR_NOTPCD}, {&shortPack, PX_ERR_NOTPCD}, {&cutPlain, PX_ERR_READ}};
    for (const auto& r : rows) {
        MemorySource src(*r.bytes);
        DWORD w = 1, h = 1;
        EXPECT_EQ(px6_ReadPCD(src.io, &w, &h, 1, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), r.error);
        EXPECT_EQ(w, 0u);
    }
}

// The caller's allocation callbacks of the DIB test: a counting allocator.
int gCallbackAllocs = 0;
void* PX6_CALL CountingAlloc(DWORD size, UINT_PTR) {
    ++gCallbackAllocs;
    return std::calloc(1, size ? size : 1);
}
void* PX6_CALL CountingRealloc(void* p, DWORD size, UINT_PTR) { return std::realloc(p, size); }
BOOL PX6_CALL CountingFree(void* p, UINT_PTR) {
    std::free(p);
    return TRUE;
}

TEST(PcdReader, DibFormSetsTheCallbacksAsideAndRestoresThem) {
    const std::vector<uint8_t> file = MakeOverview(2, {0, 1});
    DWORD w = 0, h = 0;
    std::vector<uint8_t> rgb;
    {
        MemorySource src(file);
        rgb = TakeBlock(px6_ReadPCDIndex(src.io, &w, &h, 1, 0));
    }
    ASSERT_EQ(w, 128u);
    ASSERT_EQ(h, 192u);
    ASSERT_EQ(rgb.size(), 128u * 192 * 3);

    FileReadAllocCallbacks& cb = GetThreadState()->allocCallbacks;
    const FileReadAllocCallbacks before = cb;
    cb.alloc = CountingAlloc;
    cb.realloc = CountingRealloc;
    cb.free = CountingFree;
    cb.user = 77;
    gCallbackAllocs = 0;
    MemorySource src(file);
    HGLOBAL dib = px6_ReadPCDIndex(src.io, &w, &h, 1, PX6_FORMAT_DIB);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(cb.alloc, CountingAlloc);
    EXPECT_EQ(cb.free, CountingFree);
    EXPECT_EQ(cb.user, 77u);
    EXPECT_EQ(gCallbackAllocs, 1) << "only the DIB comes from the callbacks";
    cb = before;
    ASSERT_NE(dib, nullptr);
    const uint8_t* d = static_cast<const uint8_t*>(static_cast<void*>(dib));
    const BITMAPINFOHEADER* bih = reinterpret_cast<const BITMAPINFOHEADER*>(d);
    EXPECT_EQ(bih->biSize, 40u);
    EXPECT_EQ(bih->biWidth, 128);
    EXPECT_EQ(bih->biHeight, 192);
    EXPECT_EQ(bih->biBitCount, 24);
    const uint8_t* rows = d + 40;
    bool same = true;
    for (uint32_t y = 0; y < 192 && same; ++y)
        for (uint32_t x = 0; x < 128 && same; ++x) {
            const uint8_t* q = rows + (191 - y) * 384 + 3 * x;
            const uint8_t* p = rgb.data() + (y * 128 + x) * 3;
            same = q[0] == p[2] && q[1] == p[1] && q[2] == p[0];
        }
    EXPECT_TRUE(same) << "the DIB holds the same pixels, bottom-up, B, G, R";
    CountingFree(dib, 0);
}

TEST(PcdReader, ThumbnailIndexErrors) {
    std::vector<uint8_t> many = MakeOverview(2, {});
    many[10] = many[11] = 0xFF;  // 65535 thumbnails claimed, two present
    std::vector<uint8_t> cut = MakeOverview(1, {});
    cut.resize(8000);  // ends inside the rotation bytes
    const struct {
        std::vector<uint8_t> file;
        DWORD index, error;
    } rows[] = {
        {MakeOverview(2, {}), 2, PX_ERR_BADARG},
        {many, 2, PX_ERR_READ},
        {many, 65000, PX_ERR_READ},  // an offset past 2 GB, never a seek elsewhere
        {cut, 0, PX_ERR_READ},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        MemorySource src(r.file);
        DWORD w = 0, h = 0;
        EXPECT_EQ(px6_ReadPCDIndex(src.io, &w, &h, r.index, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), r.error);
    }
}

TEST(PcdReader, CancelledConversionGivesNothing) {
    const std::vector<uint8_t> file = MakeOverview(1, {});
    MemorySource src(file);
    pxtest::ScopedProgressLog progress(3);
    DWORD w = 0, h = 0;
    EXPECT_EQ(px6_ReadPCDIndex(src.io, &w, &h, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    ASSERT_EQ(progress.log.calls.size(), 4u);
    EXPECT_EQ(progress.log.calls[0], std::make_pair(0u, 128u));
}

// A pack with a flat Base image and `residuals` as its 4Base section
// (4Base at sector 388), the rest of the file after it.
std::vector<uint8_t> PackWithResiduals(const std::vector<uint8_t>& residuals) {
    const size_t at = 388 * 2048;
    std::vector<uint8_t> file(at + residuals.size(), 128);
    std::memset(file.data(), 0, 6144);
    std::memcpy(file.data() + 2048, "PCD_IPI", 7);
    if (!residuals.empty()) std::memcpy(file.data() + at, residuals.data(), residuals.size());
    return file;
}

// Bits written most significant first.
struct BitSink {
    std::vector<uint8_t> bytes;
    uint32_t used = 0;
    void Put(uint32_t v, uint32_t n) {
        for (uint32_t i = n; i-- > 0;) {
            if (used % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
            ++used;
        }
    }
};

// Streams that try to write outside the planes: huge row numbers, rows far
// longer than the plane, chroma planes without a table, random bytes. Each
// read fails with 63 or succeeds; ASan checks every access.
TEST(PcdReader, HostileResidualStreamsStayInBounds) {
    std::vector<std::vector<uint8_t>> streams;
    auto withTable = [](BitSink& s) {
        s.Put(1, 8);  // two entries: "0" adds +100, "10" adds -100
        s.Put(0, 8), s.Put(0x0000, 16), s.Put(100, 8);
        s.Put(1, 8), s.Put(0x8000, 16), s.Put(0x9C, 8);
        s.Put(0, 32);
    };
    auto sync = [](BitSink& s, uint32_t row) {
        s.Put(0x7FFFFF, 23), s.Put(0, 1), s.Put((row & 0x1FFF) << 1, 16);
    };
    for (uint32_t row : {1023u, 1025u, 8191u, 2047u}) {
        BitSink s;
        withTable(s);
        sync(s, row);
        for (int i = 0; i < 20000; ++i) s.Put(0, 1);  // a row of 20000 codes "0"
        sync(s, 1024);
        s.Put(0, 32);
        streams.push_back(s.bytes);
    }
    {
        BitSink s;  // chroma rows in the luma-only section
        withTable(s);
        sync(s, 10);
        s.Put(2, 2), s.Put(0, 30);
        sync(s, 1024);
        streams.push_back(s.bytes);
    }
    std::mt19937 rng(5);
    for (int k = 0; k < 12; ++k) {
        BitSink s;
        withTable(s);
        std::vector<uint8_t> tail(3000);
        for (auto& b : tail) b = static_cast<uint8_t>(rng());
        for (size_t i = 0; i < tail.size(); i += 97) tail[i] = tail[i + 1] = tail[i + 2] = 0xFF;  // many syncs
        s.bytes.insert(s.bytes.end(), tail.begin(), tail.end());
        streams.push_back(s.bytes);
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        for (DWORD res : {4u, 5u}) {
            const std::vector<uint8_t> file = PackWithResiduals(streams[i]);
            MemorySource src(file);
            DWORD w = 0, h = 0;
            const std::vector<uint8_t> got = TakeBlock(px6_ReadPCD(src.io, &w, &h, res, 0));
            const DWORD error = px6_GetLastError();
            EXPECT_TRUE(error == 0 || error == PX_ERR_NOTPCD) << error;
            EXPECT_EQ(got.empty(), error != 0);
            if (i >= 1 && i <= 4) {
                EXPECT_EQ(error, PX_ERR_NOTPCD) << "a row past the plane, or chroma without a table";
            }
            if (i == 0 && res == 4) {
                ASSERT_FALSE(got.empty());
                // Row 1023 got +100 on its 1536 samples only: row 1022 is untouched.
                EXPECT_NE(std::memcmp(&got[(1023u * w) * 3], &got[(1022u * w) * 3], 3), 0);
            }
        }
    }
}

}  // namespace
