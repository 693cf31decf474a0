// The PNM codec through the exports: plain and raw PBM, PGM and PPM,
// rescaling and kept values, 16-bit samples, DIBs, netpbm's errors (code 78,
// message in the error list, the process lives), the writer's files read by
// netpbm's own tools, and two threads using netpbm at once.
#include <thread>

#include "raster_test_util.h"

using namespace rastertest;

namespace {

// Both tools are looked up by absolute path and only TEST(PnmWrite, ReadByNetpbm) runs them. It
// needs the pair: if either is missing, the test checks its files by magic alone and ends as
// skipped.
constexpr const char* kPamfile = "/usr/bin/pamfile";
constexpr const char* kPnmtoplainpnm = "/usr/bin/pnmtoplainpnm";

// Stops at the first NUL, so text given here cannot hold a zero sample. Rasters that contain one
// are appended with insert instead.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

DWORD gReadError = 0;  // the code of the last ReadPnm (closing its source clears it)

// An empty result stands for "no block returned". The error goes to a plain global, so call this
// from one thread only.
Bytes ReadPnm(const Bytes& file, DWORD bits, DWORD flags = 0, DWORD* w = nullptr, DWORD* h = nullptr) {
    Source src(file);
    DWORD width = 0, height = 0;
    Bytes out = TakeBlock(px6_ReadPNM(src.io, &width, &height, bits, flags));
    gReadError = px6_GetLastError();
    if (w) *w = width;
    if (h) *h = height;
    return out;
}

// Leaves gReadError alone, so the two-thread test can call it from both threads without a race.
Bytes ReadPnmBytes(const Bytes& file) {
    Source src(file);
    DWORD w = 0, h = 0;
    return TakeBlock(px6_ReadPNM(src.io, &w, &h, 24, 0));
}

// Lays the values out in the machine's own byte order, which is how the exports take and give
// 16-bit samples. On a little-endian machine 0x1234 becomes the bytes 34 12.
Bytes U16(std::initializer_list<uint16_t> v) {
    Bytes b;
    for (uint16_t x : v) {
        b.resize(b.size() + 2);
        std::memcpy(&b[b.size() - 2], &x, 2);
    }
    return b;
}

TEST(PnmRead, FormatsAndScaling) {
    struct Case {
        const char* name;
        Bytes file;
        DWORD bits, flags;
        Bytes expect;
    };
    Bytes p6 = Text("P6\n2 1\n255\n");
    p6.insert(p6.end(), {10, 20, 30, 40, 50, 60});
    // A maximum above 255 means two bytes per sample in the file, high byte first: 0x12, 0x34 is
    // the sample 0x1234.
    Bytes p6wide = Text("P6 1 1 65535\n");
    p6wide.insert(p6wide.end(), {0x12, 0x34, 0x00, 0x01, 0xFF, 0xFE});
    // With a maximum of 15, the sample 7 becomes 7 * 255 / 15 = 119 at 8 bits and 7 * 65535 / 15 =
    // 30583 at 16 bits.
    Bytes p5 = Text("P5\n3 1\n15\n");
    p5.insert(p5.end(), {15, 7, 0});
    // Ten pixels take two bytes per row, and the low six bits of the second byte are padding.
    Bytes p4 = Text("P4\n10 2\n");
    p4.insert(p4.end(), {0xA5, 0xC0, 0x01, 0x40});
    // PBM rows are packed from the top bit, so 1 0 1 is 0xA0. PAD_ROWS fills each row with zeros
    // to a multiple of four bytes: 2 becomes 4 for the PBM, 6 becomes 8 for the PPM. In the last
    // case 0x1234 gives 4660 * 255 / 65535 = 18.1, cut to 0x12, and 0xFFFE gives 254.99, cut to
    // 0xFE.
    const Case cases[] = {
        {"P1", Text("P1\n3 2\n1 0 1\n0 1 0\n"), 1, 0, {0xA0, 0x40}},
        {"P4", p4, 1, 0, {0xA5, 0xC0, 0x01, 0x40}},
        {"P4 padded", p4, 1, PX6_PNM_PAD_ROWS, {0xA5, 0xC0, 0, 0, 0x01, 0x40, 0, 0}},
        {"P2 max 15", Text("P2\n2 1\n15\n15 7\n"), 8, 0, {255, 119}},
        {"P2 kept", Text("P2\n2 1\n15\n15 7\n"), 8, PX6_PNM_KEEP_VALUES, {15, 7}},
        {"P5 max 15", p5, 8, 0, {255, 119, 0}},
        {"P5 at 16", p5, 16, 0, U16({65535, 30583, 0})},
        {"P5 bottom-up", Text("P5 1 2 255\n\x01\x02"), 8, PX6_PNM_BOTTOM_UP, {2, 1}},
        {"P3", Text("P3\n1 2\n255\n1 2 3\n4 5 6\n"), 24, 0, {1, 2, 3, 4, 5, 6}},
        {"P3 BGR", Text("P3\n1 2\n255\n1 2 3\n4 5 6\n"), 24, PX6_PNM_BGR, {3, 2, 1, 6, 5, 4}},
        {"P6", p6, 24, 0, {10, 20, 30, 40, 50, 60}},
        {"P6 padded", p6, 24, PX6_PNM_PAD_ROWS, {10, 20, 30, 40, 50, 60, 0, 0}},
        {"P6 16-bit", p6wide, 48, 0, U16({0x1234, 0x0001, 0xFFFE})},
        {"P6 16-bit at 24", p6wide, 24, 0, {0x12, 0, 0xFE}},  // v * 255 / 65535, truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadPnm(c.file, c.bits, c.flags), c.expect);
        EXPECT_EQ(gReadError, 0u);
    }
}

TEST(PnmRead, DimsAndPosition) {
    Bytes p6 = Text("P6\n2 1\n1000\n");
    // Two pixels of three samples at two bytes each, since the maximum of 1000 does not fit in one
    // byte.
    p6.insert(p6.end(), 12, 0);
    Source src(p6);
    DWORD w = 0, h = 0, maxv = 0, format = 0;
    ASSERT_TRUE(px6_GetPNMDims(src.io, &w, &h, &maxv, &format, 0));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(maxv, 1000u);
    EXPECT_EQ(format, PX6_PNM_P6);
    // The image does not start where the query stopped; from the start it
    // reads.
    DWORD rw = 0, rh = 0;
    EXPECT_EQ(px6_ReadPNM(src.io, &rw, &rh, 48, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_PNM);
    // Callers that query first must seek back like this before they read.
    ASSERT_TRUE(px6_Seek(src.io, 0, 0));
    Bytes px = TakeBlock(px6_ReadPNM(src.io, &rw, &rh, 48, 0));
    EXPECT_EQ(px.size(), 12u);
    // A PBM header has no maximum value; the query reports 1 for it.
    const Bytes p1 = Text("P1 4 1 0 1 1 0");
    Source plain(p1);
    ASSERT_TRUE(px6_GetPNMDims(plain.io, &w, &h, &maxv, &format, 0));
    EXPECT_EQ(format, PX6_PNM_P1);
    EXPECT_EQ(maxv, 1u);
    // The null maximum pointer is reported as a bad argument, not as the PNM error that a bad
    // header gives.
    EXPECT_FALSE(px6_GetPNMDims(plain.io, &w, &h, nullptr, &format, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(PnmRead, Dibs) {
    // PBM: a set bit is black, and the DIB's palette says so.
    const Bytes p1 = Text("P1\n3 1\n1 0 0\n");
    Bytes dib = ReadPnm(p1, 24, PX6_FORMAT_DIB);
    // Header, two palette entries of four bytes, and one row whose single byte is padded to four.
    ASSERT_EQ(dib.size(), 40u + 8u + 4u);
    // Offset 14 of the header is the low byte of biBitCount.
    EXPECT_EQ(dib[14], 1);
    const uint8_t* pal = &dib[40];
    // The first pixel is the top bit of the first row. Looking its colour up through the palette
    // lets the test hold for either order of black and white.
    const uint8_t bit = dib[48] >> 7;
    EXPECT_EQ(pal[4 * bit] + pal[4 * bit + 1] + pal[4 * bit + 2], 0);  // the first pixel is black
    EXPECT_EQ(pal[4 * (1 - bit)], 255);
    // PGM at 24 bits is 28; as a DIB it is 8 bits with the gray ramp.
    const Bytes p2 = Text("P2\n1 2\n255\n7\n9\n");
    EXPECT_TRUE(ReadPnm(p2, 24).empty());
    EXPECT_EQ(gReadError, PX_ERR_BITDEPTH);
    dib = ReadPnm(p2, 24, PX6_FORMAT_DIB);
    // Header, 256 palette entries of four bytes, and two rows of one byte padded to four. The
    // pixels therefore start at 40 + 1024 = 1064.
    ASSERT_EQ(dib.size(), 40u + 1024u + 8u);
    EXPECT_EQ(dib[14], 8);
    EXPECT_EQ(Bytes(dib.begin() + 40 + 4 * 9, dib.begin() + 40 + 4 * 10), Bytes({9, 9, 9, 255}));
    EXPECT_EQ(Bytes(dib.begin() + 1064, dib.end()), Bytes({9, 0, 0, 0, 7, 0, 0, 0}));  // bottom-up
    // PPM: B, G, R, bottom-up, padded.
    dib = ReadPnm(Text("P3 1 1 255 1 2 3\n"), 8, PX6_FORMAT_DIB);
    EXPECT_EQ(gReadError, 0u);
    ASSERT_EQ(dib.size(), 44u);
    EXPECT_EQ(Bytes(dib.begin() + 40, dib.end()), Bytes({3, 2, 1, 0}));
}

TEST(PnmRead, NetpbmErrors) {
    struct Case {
        const char* name;
        Bytes file;
        DWORD bits, flags, error;
        // Whether pixels come back along with the error. A fault in the header or the arguments
        // gives none, while one met in the raster still hands over the block.
        bool block;
    };
    // Three of the six samples are there: one whole row and half of the second. The half row is
    // not delivered, so the block holds 1, 2 and then zeros.
    Bytes shortRaster = Text("P5\n2 3\n255\n");
    shortRaster.insert(shortRaster.end(), {1, 2, 3});
    // The huge file asks for 60000 * 60000 = 3.6 billion bytes, a count that still fits in 32
    // bits, and is expected to fail as out of memory.
    const Case cases[] = {
        {"bad magic", Text("Q6\n1 1\n255\n\x01\x02\x03"), 24, 0, PX_ERR_PNM, false},
        {"empty", Text("P"), 24, 0, PX_ERR_PNM, false},
        {"maximum value 0", Text("P2 1 1 0 0"), 8, 0, PX_ERR_PNM, false},
        {"value past the maximum", Text("P2 1 1 15 16"), 8, 0, PX_ERR_PNM, true},
        {"short raster", shortRaster, 8, 0, PX_ERR_PNM, true},
        {"16 bits in a DIB", Text("P2 1 1 15 1"), 16, PX6_FORMAT_DIB, PX_ERR_BADARG, false},
        {"48 bits padded", Text("P3 1 1 15 1 1 1"), 48, PX6_PNM_PAD_ROWS, PX_ERR_BADARG, false},
        {"PBM at 8", Text("P1 1 1 1"), 8, 0, PX_ERR_BITDEPTH, false},
        {"huge", Text("P5 60000 60000 255\n"), 8, 0, PX_ERR_OUTOFMEMORY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes px = ReadPnm(c.file, c.bits, c.flags);
        EXPECT_EQ(gReadError, c.error);
        EXPECT_EQ(!px.empty(), c.block);
    }
    // The rows read before the end stay in the block.
    EXPECT_EQ(ReadPnm(shortRaster, 8), Bytes({1, 2, 0, 0, 0, 0}));
    // netpbm's message is in the error list.
    const Bytes bad = Text("Q6 1 1 255 ...");
    Source src(bad);
    DWORD w, h;
    EXPECT_EQ(px6_ReadPNM(src.io, &w, &h, 24, 0), nullptr);
    HGLOBAL list = nullptr;
    DWORD listSize = 0;
    px6_GetErrorList(&list, &listSize, 0);
    ASSERT_NE(list, nullptr);
    // The string copies the text while the block is locked; the handle belongs to the caller, who
    // unlocks and frees it afterwards.
    const std::string text(static_cast<const char*>(GlobalLock(list)));
    GlobalUnlock(list);
    GlobalFree(list);
    EXPECT_NE(text.find("Error 78 in px6_ReadPNM"), std::string::npos) << text;
    // This word comes from netpbm's own message, so it shows that the library's text reached the
    // list and not just the code.
    EXPECT_NE(text.find("magic"), std::string::npos) << text;
}

// Drops white space at both ends and turns each run inside into one space: "P1\n3 2\n101\n010\n"
// becomes "P1 3 2 101 010".
std::string Collapse(const std::string& s) {
    std::string out;
    for (char ch : s) {
        // The cast matters because isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(ch))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += ch;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct WriteCase {
    const char* name;
    Bytes pixels;
    // The stride counts samples, not bytes: the 48-bit pixel has stride 3 and occupies six bytes.
    // For packed PBM rows it counts bytes.
    DWORD width, height, bits, stride, maxValue, flags;
    const char* plain;  // pnmtoplainpnm's reading of the file
};

TEST(PnmWrite, ReadByNetpbm) {
    // 0x5F is 010 followed by five set padding bits, which must not change the picture. With a
    // maximum of 300 the source samples are 16 bits wide although the depth given is 8.
    const WriteCase cases[] = {
        {"PBM", {0xA0, 0x5F}, 3, 2, 1, 1, 1, 0, "P1\n3 2\n101\n010\n"},
        {"PGM", {0, 7, 255, 1, 2, 3}, 3, 2, 8, 3, 255, 0, "P2\n3 2\n255\n0 7 255\n1 2 3\n"},
        {"PGM bottom-up", {0, 7, 255, 1, 2, 3}, 3, 2, 8, 3, 255, PX6_FORMAT_BOTTOM_UP,
         "P2\n3 2\n255\n1 2 3\n0 7 255\n"},
        {"PGM max 300", U16({300, 1, 299, 9}), 2, 2, 8, 2, 300, 0, "P2\n2 2\n300\n300 1\n299 9\n"},
        {"PPM", {1, 2, 3, 4, 5, 6}, 2, 1, 24, 6, 255, 0, "P3\n2 1\n255\n1 2 3 4 5 6\n"},
        {"PPM BGR", {1, 2, 3, 4, 5, 6}, 2, 1, 24, 6, 255, PX6_FORMAT_DIB_ROWS, "P3\n2 1\n255\n3 2 1 6 5 4\n"},
        {"PPM 48", U16({1000, 2, 65535}), 1, 1, 48, 3, 65535, 0, "P3\n1 1\n65535\n1000 2 65535\n"},
    };
    const bool tools = HaveTool(kPnmtoplainpnm) && HaveTool(kPamfile);
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dest d;
        const DWORD size = px6_WritePNM(d.io, c.pixels.data(), c.width, c.height, c.bits, c.stride, c.maxValue,
                                        c.flags);
        EXPECT_EQ(px6_GetLastError(), 0u);
        const Bytes file = d.Data();
        // The return value is the number of bytes written, which is why 0 can stand for failure.
        EXPECT_EQ(size, file.size());
        ASSERT_GE(file.size(), 2u);
        EXPECT_EQ(file[0], 'P');
        EXPECT_EQ(file[1], c.bits == 1 ? '4' : c.bits <= 16 ? '5' : '6');  // always the raw forms
        if (!tools) continue;
        const std::string path = TempPath("w.pnm");
        bmptest::WriteFileBytes(path, file);
        std::string plain;
        for (uint8_t ch : Capture(std::string(kPnmtoplainpnm) + " '" + path + "' 2>/dev/null")) plain += char(ch);
        // Whitespace runs count as one space: the tool wraps lines its own way.
        EXPECT_EQ(Collapse(plain), Collapse(c.plain));
        // pamfile must print something on its standard output; its error text is discarded and
        // cannot satisfy the check.
        EXPECT_FALSE(Capture(std::string(kPamfile) + " '" + path + "' 2>/dev/null").empty());
        std::remove(path.c_str());
    }
    // The skip comes last so that the return values and magics have been checked by then.
    if (!tools) GTEST_SKIP() << "netpbm tools missing; checked by magic only";
}

TEST(PnmWrite, Failures) {
    const Bytes px(64, 1);
    struct Case {
        const char* name;
        HPXIO dest;
        const BYTE* pixels;
        DWORD bits, maxValue, error;
    };
    Dest d;
    // A maximum of 70000 is reported as a failed write, while 0 is a bad argument.
    const Case cases[] = {
        {"no pixels", d.io, nullptr, 8, 255, PX_ERR_BADARG},
        {"no destination", nullptr, px.data(), 8, 255, PX_ERR_BADARG},
        {"4 bits", d.io, px.data(), 4, 15, PX_ERR_BADARG},
        {"maximum value 0", d.io, px.data(), 8, 0, PX_ERR_BADARG},
        {"maximum value past 16 bits", d.io, px.data(), 8, 70000, PX_ERR_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(px6_WritePNM(c.dest, c.pixels, 4, 4, c.bits, 4, c.maxValue, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), c.error);
    }
    // A full destination is a failed write, a cancel 14: each returns 0.
    uint8_t small[12];
    // Twelve bytes cannot take the 64 samples of an 8 x 8 image, so the write runs out of room.
    HPXIO m = px6_OpenMemoryDest(small, sizeof small, FALSE);
    EXPECT_EQ(px6_WritePNM(m, px.data(), 8, 8, 8, 8, 255, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(m);
    Dest c;
    // Installed only now because it answers 0 to every report until the scope ends and would
    // cancel the earlier writes too.
    pxtest::ScopedProgressLog progress(0);
    EXPECT_EQ(px6_WritePNM(c.io, px.data(), 4, 4, 8, 4, 255, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
}

// netpbm's process-wide state is used by one thread at a time: two threads
// writing and reading (with errors among them) get their own results.
TEST(PnmPool, TwoThreadsAtOnce) {
    // Counts failures through a pointer, one counter per thread, so the threads share no test
    // state.
    auto work = [](uint8_t seed, int* failures) {
        Bytes px(32 * 8 * 3);
        // The products wrap at 256. Seeds 3 and 7 give different patterns, so pixels that crossed
        // from one thread to the other would be noticed.
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * seed);
        for (int round = 0; round < 40; ++round) {
            Dest d;
            if (px6_WritePNM(d.io, px.data(), 32, 8, 24, 96, 255, 0) == 0) ++*failures;
            const Bytes file = d.Data();
            if (ReadPnmBytes(file) != px) ++*failures;
            // Provokes a netpbm error in every round, often while the other thread is working. The
            // code must then be found by the thread that caused it.
            const Bytes bad = Text("P7 broken");
            Source src(bad);
            DWORD w, h;
            if (px6_ReadPNM(src.io, &w, &h, 24, 0) != nullptr || px6_GetLastError() != PX_ERR_PNM) ++*failures;
        }
    };
    int failA = 0, failB = 0;
    std::thread a(work, uint8_t{3}, &failA), b(work, uint8_t{7}, &failB);
    // Both joins must come before the counters are read.
    a.join();
    b.join();
    EXPECT_EQ(failA, 0);
    EXPECT_EQ(failB, 0);
}

}  // namespace
