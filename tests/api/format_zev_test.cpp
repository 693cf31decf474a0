// The ZEV exports: files of all three pixel types in all six cipher modes,
// written whole and line by line, read back by the library and decoded by
// the independent Python reader; the layout's worked values; the thread's
// identifier, texts and tags (two threads at once); and refusals.
#include <px6.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "api_test_support.h"
#include "formats/own/own_format_test_util.h"

using owntest::Bytes;

namespace {

using Dest = pxtest::MemoryDest;

using Source = pxtest::MemorySource;

// Gives each channel its own ramp, so a reader that swaps two channels can't pass unnoticed: entry
// 200 holds red 200, green 55 and blue 120, since 200 * 7 = 1400 wraps to 120 in a byte. The
// caller must supply room for 256 entries.
void GrayRamp(RGBQUAD* pal) {
    for (int i = 0; i < 256; ++i) {
        pal[i].rgbRed = static_cast<BYTE>(i);
        pal[i].rgbGreen = static_cast<BYTE>(255 - i);
        pal[i].rgbBlue = static_cast<BYTE>(i * 7);
        pal[i].rgbReserved = 0;
    }
}

// The RGB rows a reader should deliver for stored rows of a pixel type.
Bytes ExpectRgb(const Bytes& stored, uint32_t width, uint32_t height, uint32_t type, const RGBQUAD* pal) {
    // Expects packed rows: pixel i starts at i times the pixel size, with no padding between rows.
    // The type number equals the bytes per pixel (1, 2 or 3), which is why the callers can pass
    // bits / 8. The palette is read for type 1 alone and may be null otherwise.
    Bytes out;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        if (type == 3) {
            // Type 3 is stored as R, G, B already, so the three bytes pass through unchanged.
            out.insert(out.end(), stored.begin() + 3 * i, stored.begin() + 3 * i + 3);
        } else if (type == 1) {
            const RGBQUAD& q = pal[stored[i]];
            out.push_back(q.rgbRed);
            out.push_back(q.rgbGreen);
            out.push_back(q.rgbBlue);
        } else {
            // The low byte comes first whatever the host's byte order. Red is taken from bits 10
            // to 14, green from 5 to 9 and blue from 0 to 4; bit 15 is ignored.
            const uint32_t v = stored[2 * i] | (stored[2 * i + 1] << 8);
            // A five-bit level v becomes v * 8 + 7, so 31 gives 255 but 0 gives 7: black in a
            // 16-bit file is expected as 7, 7, 7 and not as zeros.
            out.push_back(static_cast<uint8_t>(((v >> 10) & 31) * 8 + 7));
            out.push_back(static_cast<uint8_t>(((v >> 5) & 31) * 8 + 7));
            out.push_back(static_cast<uint8_t>((v & 31) * 8 + 7));
        }
    }
    return out;
}

// Feeds the rows top-down to the line writer and hands back all that reached the destination. The
// stored rows must be packed at w * bits / 8 bytes each. If the writer can't be opened, the
// failure is recorded with the library's last error and an empty result is returned, so the
// caller's comparison fails too.
Bytes WriteLines(const Bytes& stored, DWORD w, DWORD h, DWORD bits, const RGBQUAD* pal, const char* pw, DWORD mode,
                 DWORD flags = 0) {
    Dest d;
    HPXZEVWRITELINES wl = px6_InitWriteZEVLines(d.io, w, h, pal, bits, pw, mode, flags);
    EXPECT_NE(wl, nullptr) << px6_GetLastError();
    if (!wl) return {};
    const size_t row = static_cast<size_t>(w) * bits / 8;
    for (DWORD y = 0; y < h; ++y) EXPECT_TRUE(px6_WriteNextZEVLine(wl, stored.data() + y * row));
    // Exactly h rows have been given, so closing the writer must succeed; the bytes are collected
    // after that call, not before.
    EXPECT_TRUE(px6_DestroyWriteZEVLines(wl));
    return d.Data();
}

// Asks for 24 bits whatever the file's own depth is, which gives every pixel type one form to
// compare. A failed read returns an empty result and leaves the caller's w and h untouched, so a
// test sees the failure as a mismatch with its non-empty expected rows.
Bytes ReadRgb(const Bytes& file, const char* pw, DWORD flags = 0, DWORD* w = nullptr, DWORD* h = nullptr) {
    Source s(file);
    DWORD ww = 0, hh = 0;
    HGLOBAL block = px6_ReadZEV(s.io, &ww, &hh, 24, nullptr, pw, flags);
    if (!block) return {};
    Bytes out = pxtest::TakeBlock(block);
    if (w) *w = ww;
    if (h) *h = hh;
    return out;
}

// The line-by-line counterpart of ReadRgb: the rows go one after another into a buffer of 3 * w *
// h bytes, whose size is known only once the reader has been opened.
Bytes ReadLinesRgb(const Bytes& file, const char* pw) {
    Source s(file);
    DWORD w = 0, h = 0;
    HPXZEVREADLINES r = px6_InitReadZEVLines(s.io, &w, &h, 24, nullptr, pw);
    if (!r) return {};
    Bytes out(3 * static_cast<size_t>(w) * h);
    for (DWORD y = 0; y < h; ++y) EXPECT_TRUE(px6_ReadNextZEVLine(r, out.data() + 3 * y * w, 0));
    // One row more than the height must be refused. It gets a buffer of its own, as row h of the
    // main buffer would lie past its end. The refusal must not spoil the reader, which still has
    // to close successfully.
    Bytes extra(3 * w);
    EXPECT_FALSE(px6_ReadNextZEVLine(r, extra.data(), 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px6_DestroyReadZEVLines(r));
    return out;
}

// Passes the file to the reference through a temporary folder and returns its JSON text, with the
// decoded rows in *rgb. A null password is handed over as "-". The password is put in single
// quotes so that "pass word" stays one argument, so it must not contain a single quote itself. The
// output is read before the function returns, while the folder still exists.
std::string PythonDecode(const Bytes& file, const char* pw, Bytes* rgb) {
    owntest::TempFolder dir;
    const std::string in = dir.File("in.zev"), out = dir.File("out.rgb");
    EXPECT_TRUE(owntest::WriteFileBytes(in, file));
    const std::string json = owntest::Reference("zev " + in + " '" + (pw ? pw : "-") + "' " + out);
    *rgb = owntest::ReadFileBytes(out);
    return json;
}

// Every pixel type in every cipher mode: the library's whole and line
// readers and the Python reader all give the expected RGB rows.
TEST(ZevFormat, AllPixelTypesAndModesRoundTripAndDecodeIndependently) {
    // The Python check is optional here: without the reference, the library's two readers are
    // still compared with the expected rows.
    const bool python = owntest::HaveReference();
    RGBQUAD pal[256];
    GrayRamp(pal);
    // A width of 37 gives rows of 37, 74 and 111 bytes for the three depths. None is a multiple of
    // 4, so a row padded by mistake would shift the rows after it.
    const DWORD w = 37, h = 9;
    for (DWORD bits : {8u, 16u, 24u}) {
        const Bytes stored = owntest::Pattern(w, h, bits / 8, bits);
        const Bytes want = ExpectRgb(stored, w, h, bits / 8, pal);
        for (DWORD mode = 1; mode <= 6; ++mode) {
            SCOPED_TRACE("bits " + std::to_string(bits) + " mode " + std::to_string(mode));
            const Bytes file = WriteLines(stored, w, h, bits, pal, "pass word", mode);
            EXPECT_EQ(ReadRgb(file, "pass word"), want);
            EXPECT_EQ(ReadLinesRgb(file, "pass word"), want);
            if (python) {
                Bytes rgb;
                const std::string json = PythonDecode(file, "pass word", &rgb);
                EXPECT_EQ(rgb, want) << json;
                // The mode and end that the Python reader reports must match the mode asked for
                // and the length of the file. Matching pixels alone would not show that the
                // requested mode had been used.
                EXPECT_NE(json.find("\"mode\": " + std::to_string(mode)), std::string::npos) << json;
                EXPECT_NE(json.find("\"end\": " + std::to_string(file.size())), std::string::npos) << json;
            }
        }
    }
}

// Five pixels take 15 bytes of each 20-byte row, so the writer has to step by the stride and leave
// the last 5 bytes out of the picture.
TEST(ZevFormat, WholeWriterFlagsAndDimensions) {
    const DWORD w = 5, h = 4, stride = 20;
    Bytes rgb(stride * h);
    // Multiplying by an odd number modulo 256 gives all 80 bytes different values, so a byte taken
    // from the wrong place shows up.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 11);
    Dest d;
    const DWORD size = px6_WriteZEV(d.io, rgb.data(), w, h, stride, nullptr, 2, 24, nullptr,
                                    PX6_FORMAT_BOTTOM_UP | PX6_FORMAT_DIB_ROWS);
    const Bytes file = d.Data();
    // On success the return value is the number of bytes written, not just a nonzero flag.
    EXPECT_EQ(size, file.size());
    // Rows bottom-up, each B, G, R: read back top-down as R, G, B.
    Bytes want;
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x) {
            // Row y of the picture lies in source row h - 1 - y: the top row starts at byte 3 * 20
            // = 60. The bytes are then taken in reverse to turn B, G, R into R, G, B.
            const uint8_t* p = &rgb[(h - 1 - y) * stride + 3 * x];
            want.insert(want.end(), {p[2], p[1], p[0]});
        }
    EXPECT_EQ(ReadRgb(file, nullptr), want);

    Source s(file);
    DWORD ww = 0, hh = 0, bits = 0;
    EXPECT_TRUE(px6_GetZEVDims(s.io, &ww, &hh, &bits, nullptr, 0));
    EXPECT_EQ(ww, w);
    EXPECT_EQ(hh, h);
    EXPECT_EQ(bits, 24u);

    // Flag 8 on reading: B, G, R rows padded to 4 bytes.
    DWORD rw = 0, rh = 0;
    const Bytes padded = ReadRgb(file, nullptr, PX6_FORMAT_DIB_ROWS, &rw, &rh);
    // The 15 bytes of a row are rounded up to 16, giving 64 in all; the writer's stride of 20
    // plays no part. This has to stop the test on failure because the next lines index into the
    // result.
    ASSERT_EQ(padded.size(), 16u * h);
    // Without the bottom-up flag the rows stay top-down, so the first byte is the blue of the top
    // left pixel, which is the third byte of the R, G, B rows.
    EXPECT_EQ(padded[0], want[2]);
    EXPECT_EQ(padded[15], 0);
}

TEST(ZevFormat, SixteenBitFilesReportSixteenBitsAndReadAs24) {
    // The pairs are low byte first: 0x7FFF, 0x0000 and 0x001F.
    const Bytes stored = {0xFF, 0x7F, 0x00, 0x00, 0x1F, 0x00};  // white, black, blue
    const Bytes file = WriteLines(stored, 3, 1, 16, nullptr, "x", 3);
    Source s(file);
    DWORD w = 0, h = 0, bits = 0;
    // The dimensions call reports the depth stored in the file, while the reader below delivers 24
    // bits from the same file.
    EXPECT_TRUE(px6_GetZEVDims(s.io, &w, &h, &bits, "x", 0));
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(ReadLinesRgb(file, "x"), Bytes({255, 255, 255, 7, 7, 7, 7, 7, 255}));
}

// Worked values of the layout, checked by the independent reader.
TEST(ZevFormat, LayoutWorkedValues) {
    OWNTEST_NEED_REFERENCE();
    // Output tags stay set on the thread from one write to the next. Any left over would enlarge
    // the header block and upset the exact sizes below.
    px6_ClearZEVOutputTags();
    const Bytes rgb = owntest::Pattern(4, 2, 3);
    Dest d;
    ASSERT_GT(px6_WriteZEV(d.io, rgb.data(), 4, 2, 12, "k", 1, 24, nullptr, 0), 0u);
    Bytes out;
    std::string json = PythonDecode(d.Data(), "k", &out);
    // The comma is part of the search text, so a longer number that merely starts with 80 doesn't
    // match.
    EXPECT_NE(json.find("\"blockSize\": 80,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"firstRow\": [211]"), std::string::npos) << json;
    // This relies on no text 1 having been set on this thread; the test that sets texts does so on
    // threads of its own.
    EXPECT_NE(json.find("\"text1\": \"PX 6.0.1.10\""), std::string::npos) << json;
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    // The date is compared in local time as day, month, year. tm_mon counts from 0 and tm_year
    // from 1900, so December's 11 has to become 12.
    const std::string date = "\"date\": [" + std::to_string(t->tm_mday) + ", " + std::to_string(t->tm_mon + 1) +
                             ", " + std::to_string(t->tm_year + 1900) + "]";
    EXPECT_NE(json.find(date), std::string::npos) << json;

    // 256 colours: 1024 palette bytes; a 5-byte tag is an 8-byte block.
    ASSERT_TRUE(px6_AddZEVOutputTag("note", reinterpret_cast<const BYTE*>("hello"), 5));
    RGBQUAD pal[256];
    GrayRamp(pal);
    const Bytes idx = owntest::Pattern(4, 2, 1);
    Dest d2;
    ASSERT_GT(px6_WriteZEV(d2.io, idx.data(), 4, 2, 4, "k", 5, 8, pal, 0), 0u);
    px6_ClearZEVOutputTags();
    json = PythonDecode(d2.Data(), "k", &out);
    // The block grows from 80 to 1120: 1024 bytes of palette and 16 for the tag, of which 8 are
    // its padded data.
    EXPECT_NE(json.find("\"blockSize\": 1120,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"paletteCount\": 256"), std::string::npos) << json;
    // The five letters of "hello" are 68 65 6c 6c 6f; three zero bytes fill them up to 8.
    EXPECT_NE(json.find("{\"id\": \"note\", \"data\": \"68656c6c6f000000\"}"), std::string::npos) << json;
    EXPECT_EQ(out, ExpectRgb(idx, 4, 2, 1, pal));
}

// Each read opens its own source over the same bytes, so no call starts from where an earlier one
// stopped.
TEST(ZevFormat, PaletteReadsAndDib) {
    RGBQUAD pal[256];
    GrayRamp(pal);
    const Bytes idx = owntest::Pattern(6, 3, 1);
    Dest d;
    ASSERT_GT(px6_WriteZEV(d.io, idx.data(), 6, 3, 6, "p", 4, 8, pal, 0), 0u);
    const Bytes file = d.Data();
    {
        Source s(file);
        RGBQUAD got[256] = {};
        // The count starts at a wrong value to prove that the call sets it; further down, 9 must
        // likewise become 0 when the call is refused.
        DWORD count = 7;
        EXPECT_TRUE(px6_GetZEVPalette(s.io, "p", &count, got, 0));
        EXPECT_EQ(count, 256u);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(got[i].rgbRed, pal[i].rgbRed);
            EXPECT_EQ(got[i].rgbBlue, pal[i].rgbBlue);
        }
    }
    {
        // 8 bits with flag 2: header, 1024 palette bytes and rows of 8 bytes, bottom-up.
        Source s(file);
        RGBQUAD got[256] = {};
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadZEV(s.io, &w, &h, 8, got, "p", PX6_FORMAT_DIB);
        ASSERT_NE(block, nullptr);
        // The 1064 bytes are the 40-byte header and the palette. Each row of 6 pixels is padded to
        // 8 bytes, so the whole block is 1064 + 24 = 1088 bytes.
        EXPECT_EQ(GlobalSize(block), 1064u + 8 * 3);
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
        BITMAPINFOHEADER bih;
        // Copying the header into a local avoids reading a struct through a byte pointer.
        std::memcpy(&bih, p, sizeof bih);
        EXPECT_EQ(bih.biBitCount, 8);
        EXPECT_EQ(bih.biClrUsed, 256u);
        // In a DIB a positive height means that the rows run bottom-up.
        EXPECT_EQ(bih.biHeight, 3);
        // The palette inside the block and the one returned through the argument must agree byte
        // for byte.
        EXPECT_EQ(0, std::memcmp(p + 40, got, 1024));
        EXPECT_EQ(got[200].rgbGreen, pal[200].rgbGreen);
        // The picture's first row starts at 1064 + 16 = 1080. Only its 6 pixels are compared, not
        // the 2 padding bytes.
        EXPECT_EQ(0, std::memcmp(p + 1064 + 2 * 8, idx.data(), 6));  // first row last
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // A 24-bit file has no palette.
    const Bytes rgb = owntest::Pattern(2, 2, 3);
    Dest d2;
    ASSERT_GT(px6_WriteZEV(d2.io, rgb.data(), 2, 2, 6, "p", 1, 24, nullptr, 0), 0u);
    const Bytes f2 = d2.Data();
    Source s2(f2);
    RGBQUAD got[256];
    DWORD count = 9;
    EXPECT_FALSE(px6_GetZEVPalette(s2.io, "p", &count, got, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
    EXPECT_EQ(count, 0u);
}

// Texts, identifier and tags travel per thread: two threads write and read
// at the same time with their own settings.
TEST(ZevFormat, ThreadSettingsTravelPerThread) {
    // The name serves as text 1, password, tag id, tag data and input to the identifier, so a
    // setting that leaked from the other thread would give a mismatch. It must have four
    // characters, as the tag id does. Each thread reports through its own flag, and once a check
    // has failed the && chain skips the remaining library calls.
    auto work = [](const char* name, bool* ok) {
        BYTE id[128];
        *ok = px6_MakeZEVID(name, "b", id) != FALSE;
        *ok = *ok && px6_SetZEVOutputInfo(name, "second text", id);
        px6_ClearZEVOutputTags();
        *ok = *ok && px6_AddZEVOutputTag(name, reinterpret_cast<const BYTE*>(name), 4);
        const Bytes rgb = owntest::Pattern(3, 3, 3);
        Bytes file;
        for (int round = 0; round < 5 && *ok; ++round) {
            Dest d;
            *ok = px6_WriteZEV(d.io, rgb.data(), 3, 3, 9, name, 6, 24, nullptr, 0) != 0;
            file = d.Data();
            Source s(file);
            // The calls for texts and tags below take no source: they report what this thread last
            // read, so the dimensions call has to come first.
            DWORD w, h, bits;
            *ok = *ok && px6_GetZEVDims(s.io, &w, &h, &bits, name, 0);
            // Each buffer has one zeroed byte beyond 32 characters, so even a text of full length
            // ends in a zero.
            char t1[33] = {}, t2[33] = {};
            BYTE info[128];
            *ok = *ok && px6_GetZEVInputInfo(t1, t2, info);
            *ok = *ok && std::string(t1) == name && std::string(t2) == "second text" &&
                  std::memcmp(info, id, 128) == 0;
            *ok = *ok && px6_GetZEVInputTagCount() == 1;
            char tagId[5];
            HGLOBAL data = nullptr;
            // Four data bytes were added but 8 come back, as the data is padded; the comparison
            // covers the first four.
            DWORD size = 0;
            *ok = *ok && px6_GetZEVInputTag(0, tagId, &data, &size);
            *ok = *ok && std::string(tagId) == name && size == 8 &&
                  std::memcmp(GlobalLock(data), name, 4) == 0;
            // The caller frees the tag's block. It is still null if an earlier check failed and
            // the query was skipped.
            if (data) GlobalFree(data);
            BYTE fileId[128];
            // The identifier is read from a fresh source and without a password.
            Source s2(file);
            *ok = *ok && px6_GetZEVID(s2.io, fileId) && std::memcmp(fileId, id, 128) == 0;
        }
        px6_ClearZEVOutputTags();
        // This has to run on the worker thread itself, after its last other library call.
        px6_ThreadExit();
    };
    bool ok1 = false, ok2 = false;
    std::thread a(work, "abcd", &ok1), b(work, "wxyz", &ok2);
    // Both flags are read only after the joins, when the threads have finished writing them.
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(ZevFormat, DefaultTextAndTagQueries) {
    px6_ClearZEVOutputTags();
    // A fresh thread writes the version text as text 1.
    Bytes file;
    // The thread is joined in the same statement, so the file is complete before it is read and
    // the references captured by the lambda stay valid.
    std::thread([&] {
        const Bytes rgb = owntest::Pattern(2, 1, 3);
        Dest d;
        px6_WriteZEV(d.io, rgb.data(), 2, 1, 6, "", 1, 24, nullptr, 0);
        file = d.Data();
        px6_ThreadExit();
    }).join();
    Source s(file);
    DWORD w, h, bits;
    // Reading the dimensions here gives this thread the file's texts and tags; the thread that
    // wrote the file is gone.
    ASSERT_TRUE(px6_GetZEVDims(s.io, &w, &h, &bits, "", 0));
    char t1[32], t2[32];
    BYTE info[128];
    ASSERT_TRUE(px6_GetZEVInputInfo(t1, t2, info));
    // A text may fill all 32 bytes without a closing zero, so its length is bounded by strnlen.
    EXPECT_EQ(std::string(t1, strnlen(t1, 32)), "PX 6.0.1.10");
    EXPECT_EQ(px6_GetZEVInputTagCount(), 0u);
    char id[5];
    HGLOBAL data;
    DWORD size;
    // With no tags, index 0 already equals the count and is out of range. The next call passes a
    // null id, and the calls after that try an empty tag and a missing second text.
    EXPECT_FALSE(px6_GetZEVInputTag(0, id, &data, &size));
    EXPECT_FALSE(px6_GetZEVInputTag(0, nullptr, &data, &size));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddZEVOutputTag("abcd", reinterpret_cast<const BYTE*>("x"), 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_SetZEVOutputInfo("a", nullptr, info));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(ZevFormat, Refusals) {
    const Bytes rgb = owntest::Pattern(4, 4, 3);
    {
        Dest d;
        // Modes run from 1 to 6, so 7 is the first one past the end. The refusal has to come
        // before any output, which the empty destination confirms.
        EXPECT_EQ(px6_WriteZEV(d.io, rgb.data(), 4, 4, 12, "k", 7, 24, nullptr, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_TRUE(d.Data().empty());
        // The whole writer refuses 16 bits, although the line writer accepts them. A stride of 12
        // would be enough for the 8 bytes of such a row, so the depth is what is refused.
        EXPECT_EQ(px6_WriteZEV(d.io, rgb.data(), 4, 4, 12, "k", 1, 16, nullptr, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_EQ(px6_WriteZEV(d.io, rgb.data(), 4, 4, 4, "k", 1, 8, nullptr, 0), 0u);  // no palette
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        // A null handle is a bad argument, whereas a closed one, tested at the end, gives the code
        // for an invalid handle.
        EXPECT_EQ(px6_WriteZEV(nullptr, rgb.data(), 4, 4, 12, "k", 1, 24, nullptr, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    Dest d;
    ASSERT_GT(px6_WriteZEV(d.io, rgb.data(), 4, 4, 12, "right", 1, 24, nullptr, 0), 0u);
    const Bytes file = d.Data();
    DWORD w, h;
    {
        Source s(file);
        // The two DIB flags ask for different results, a full DIB or bare rows, and can't be
        // combined.
        EXPECT_EQ(px6_ReadZEV(s.io, &w, &h, 24, nullptr, "right", PX6_FORMAT_DIB | PX6_FORMAT_DIB_ROWS), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    {
        Source s(file);
        EXPECT_EQ(px6_ReadZEV(s.io, &w, &h, 24, nullptr, "wrong", 0), nullptr);
        const DWORD e = px6_GetLastError();
        // With the wrong key the header decrypts to noise, so which check stops the read depends
        // on the data; each of the three codes is a proper refusal.
        EXPECT_TRUE(e == PX_ERR_ZEVHEADER || e == PX_ERR_INFLATE || e == PX_ERR_READ) << e;
    }
    {
        Bytes bad = file;
        bad[0] = 'Q';
        Source s(bad);
        EXPECT_EQ(px6_ReadZEV(s.io, &w, &h, 24, nullptr, "right", 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_NOTZEV);
    }
    {
        // A truncated file: the block comes back with the rows read so far.
        Bytes cut(file.begin(), file.end() - 5);
        Source s(cut);
        HGLOBAL block = px6_ReadZEV(s.io, &w, &h, 24, nullptr, "right", 0);
        EXPECT_NE(block, nullptr);
        // A non-null block doesn't mean a complete picture here: the last error has to be checked
        // as well, and the block must still be freed.
        EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);
        if (block) GlobalFree(block);
    }
    {
        Source s(file);
        RGBQUAD pal[256];
        // A palette buffer is supplied, so the refusal comes from asking for 8 bits of a 24-bit
        // file and not from a missing argument.
        EXPECT_EQ(px6_ReadZEV(s.io, &w, &h, 8, pal, "right", 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
    }
    HPXIO closed = px6_OpenDynamicMemoryDest(FALSE);
    px6_CloseDest(closed);
    // The identifier pointer is null as well, yet the code must be the one for the handle, so the
    // handle is checked first.
    EXPECT_FALSE(px6_GetZEVID(closed, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
}

TEST(ZevFormat, LineWriterCountsAndCancel) {
    const Bytes rgb = owntest::Pattern(4, 3, 3);
    {
        // Fewer rows than the height: Destroy reports 24.
        Dest d;
        HPXZEVWRITELINES wl = px6_InitWriteZEVLines(d.io, 4, 3, nullptr, 24, "k", 1, 0);
        ASSERT_NE(wl, nullptr);
        EXPECT_TRUE(px6_WriteNextZEVLine(wl, rgb.data()));
        EXPECT_FALSE(px6_DestroyWriteZEVLines(wl));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    }
    {
        // A row after the height is 5.
        Dest d;
        HPXZEVWRITELINES wl = px6_InitWriteZEVLines(d.io, 4, 1, nullptr, 24, "k", 1, 0);
        ASSERT_NE(wl, nullptr);
        EXPECT_TRUE(px6_WriteNextZEVLine(wl, rgb.data()));
        // The refused row leaves the writer usable: its one row is complete, so the close below
        // succeeds. A second close with the same handle must then be refused.
        EXPECT_FALSE(px6_WriteNextZEVLine(wl, rgb.data()));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_TRUE(px6_DestroyWriteZEVLines(wl));
        EXPECT_FALSE(px6_DestroyWriteZEVLines(wl));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    {
        // Cancel after the first row: 0 with 14, the file holds one row.
        Dest d;
        {
            // The inner braces end the progress log before the file is read back, so it covers the
            // write alone. Its single entry shows 0 as the position and 3 as the total.
            pxtest::ScopedProgressLog progress(0);
            EXPECT_EQ(px6_WriteZEV(d.io, rgb.data(), 4, 3, 12, "k", 1, 24, nullptr, 0), 0u);
            EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
            ASSERT_EQ(progress.log.calls.size(), 1u);
            EXPECT_EQ(progress.log.calls[0].first, 0u);
            EXPECT_EQ(progress.log.calls[0].second, 3u);
        }
        const Bytes file = d.Data();
        Source s(file);
        DWORD w, h;
        HPXZEVREADLINES r = px6_InitReadZEVLines(s.io, &w, &h, 24, nullptr, "k");
        ASSERT_NE(r, nullptr);
        Bytes row(12);
        EXPECT_TRUE(px6_ReadNextZEVLine(r, row.data(), 0));
        EXPECT_EQ(row, Bytes(rgb.begin(), rgb.begin() + 12));
        // The second row fails as a read error and not as a line count error: the reader still
        // expects more rows, but the data has ended.
        EXPECT_FALSE(px6_ReadNextZEVLine(r, row.data(), 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);
        EXPECT_TRUE(px6_DestroyReadZEVLines(r));
    }
}

// A tag set whose header block would pass the 16-bit size is refused before
// anything is written.
TEST(ZevFormat, OversizedTagSetIsRefused) {
    px6_ClearZEVOutputTags();
    const Bytes big(40000, 0x42);
    // Each tag is accepted when it is added; the total is checked when writing. Two tags of 40000
    // bytes make 80000, above the 65535 that 16 bits can hold, while one of them fits, as the
    // second half shows.
    ASSERT_TRUE(px6_AddZEVOutputTag("big1", big.data(), static_cast<DWORD>(big.size())));
    ASSERT_TRUE(px6_AddZEVOutputTag("big2", big.data(), static_cast<DWORD>(big.size())));
    const Bytes rgb = owntest::Pattern(2, 2, 3);
    Dest d;
    EXPECT_EQ(px6_WriteZEV(d.io, rgb.data(), 2, 2, 6, "k", 1, 24, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_ClearZEVOutputTags();
    ASSERT_TRUE(px6_AddZEVOutputTag("big1", big.data(), static_cast<DWORD>(big.size())));
    Dest d2;
    EXPECT_GT(px6_WriteZEV(d2.io, rgb.data(), 2, 2, 6, "k", 1, 24, nullptr, 0), 0u);
    const Bytes file = d2.Data();
    Source s(file);
    DWORD w, h, bits;
    EXPECT_TRUE(px6_GetZEVDims(s.io, &w, &h, &bits, "k", 0));
    EXPECT_EQ(px6_GetZEVInputTagCount(), 1u);
    // The tag would otherwise go into whatever this thread writes next.
    px6_ClearZEVOutputTags();
}

// Files made by the independent Python writer (no password) read as it
// decodes them.
TEST(ZevFormat, ReadsFilesOfTheIndependentWriter) {
    OWNTEST_NEED_REFERENCE();
    for (const char* name : {"rgb_ecb.zev", "index_cbc_tags.zev", "rgb555_sapphire.zev", "rgb_mixed.zev"}) {
        const Bytes file = owntest::ReadFileBytes(owntest::CorpusFile("zev", name));
        // An empty file must stop the test here: a failed read also gives an empty result, and two
        // empty results would compare as equal.
        ASSERT_FALSE(file.empty()) << name;
        Bytes want;
        PythonDecode(file, nullptr, &want);
        EXPECT_EQ(ReadRgb(file, nullptr), want) << name;
    }
}

}  // namespace
