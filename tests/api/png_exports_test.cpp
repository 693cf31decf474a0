// The PNG exports through the public header and the shared library only:
// streams written and read back through memory, the line reader and writer
// against each other, file sources, and the text and settings exports.
#include <px6.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Reads a destination back from its start, so it has to be called before px6_CloseDest. The vector
// shrinks to the count actually read, which lets a short read show up as a size mismatch.
std::vector<uint8_t> Drain(HPXIO dest) {
    DWORD size = 0;
    px6_GetSize(dest, &size);
    std::vector<uint8_t> bytes(size);
    px6_Seek(dest, 0, PX6_SEEK_START);
    if (size) bytes.resize(px6_Read(dest, bytes.data(), size));
    return bytes;
}

// The step 13 is odd, so any 256 consecutive bytes all differ, and swapped rows or channels cannot
// compare equal by chance. Values wrap: index 20 gives 265 - 256 = 9.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + 5);
    return v;
}

// Writes an interlaced RGBA image and expects identical pixels back, then queries the header of
// the same stream.
TEST(PngExports, WholeImageRoundTripThroughMemory) {
    const DWORD w = 9, h = 6;
    const std::vector<uint8_t> rgba = Pattern(w * h * 4);
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    const DWORD size = px6_WritePNG(dest, rgba.data(), w, h, w * 4, 8, 0, nullptr, PX6_PNG_RGBA, 0.45455, nullptr,
                                    PX6_PNG_WRITE_INTERLACE);
    EXPECT_EQ(px6_GetLastError(), 0u);
    const std::vector<uint8_t> file = Drain(dest);
    EXPECT_EQ(size, file.size());
    px6_CloseDest(dest);

    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    DWORD rw = 0, rh = 0;
    HGLOBAL block = px6_ReadPNG(src, &rw, &rh, 32, nullptr, 0);
    EXPECT_EQ(px6_GetLastError(), 0u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    // At 32 bits a row is exactly 36 bytes with no padding, so the block can be compared with the
    // packed input in one go.
    EXPECT_EQ(0, std::memcmp(GlobalLock(block), rgba.data(), rgba.size()));
    GlobalUnlock(block);
    GlobalFree(block);
    // The same source read again from its start: the header query.
    px6_Seek(src, 0, PX6_SEEK_START);
    DWORD depth, colour, interlace;
    INT index, r, g, b, gray;
    ResolutionInfo res;
    EXPECT_TRUE(px6_GetPNGDims(src, &rw, &rh, &depth, &colour, &interlace, &index, &r, &g, &b, &gray, &res, 0));
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(colour, PX6_PNG_RGBA);
    // Follows from PX6_PNG_WRITE_INTERLACE in the write call.
    EXPECT_EQ(interlace, 1u);
    px6_CloseSource(src);
}

// Rows go in one at a time and come back one at a time, with the palette checked as well. The file
// has to be closed by the writer before it is opened as a source.
TEST(PngExports, LineWriterThenLineReaderThroughAFile) {
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("px6_png_api_" + std::to_string(getpid()) + ".png")).string();
    const DWORD w = 7, h = 5;
    const std::vector<uint8_t> indices = Pattern(w * h);
    std::vector<RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 255};
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    ASSERT_NE(dest, nullptr);
    HPNGWRITELINES wh = px6_InitWritePNGLines(dest, w, h, 0, 8, 256, palette.data(), PX6_PNG_PALETTE, 0, nullptr, 0);
    ASSERT_NE(wh, nullptr);
    for (DWORD y = 0; y < h; ++y) EXPECT_TRUE(px6_WriteNextPNGLine(wh, &indices[y * w]));
    // The line writer works on dest, so it is destroyed first and the destination closed
    // afterwards.
    EXPECT_TRUE(px6_DestroyWritePNGLines(wh));
    EXPECT_GT(px6_CloseDest(dest), 0u);

    HPXIO src = px6_OpenFileSource(path.c_str());
    ASSERT_NE(src, nullptr);
    // Sized for the 256 entries written above, since the whole array is compared at the end.
    RGBQUAD readPalette[256];
    DWORD rw = 0, rh = 0;
    HPNGREADLINES rhandle = px6_InitReadPNGLines(src, &rw, &rh, readPalette, 0);
    ASSERT_NE(rhandle, nullptr);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    std::vector<uint8_t> rows(w * h);
    for (DWORD y = 0; y < h; ++y) {
        DWORD n = 0;
        EXPECT_TRUE(px6_ReadNextPNGLine(rhandle, &rows[y * w], &n));
        // The count includes the row just read: 1 after the first, 5 after the last.
        EXPECT_EQ(n, y + 1);
    }
    EXPECT_TRUE(px6_DestroyReadPNGLines(rhandle));
    px6_CloseSource(src);
    EXPECT_EQ(rows, indices);
    // Reserved bytes are compared too, so the reader has to deliver 255 there, as in the palette
    // written.
    EXPECT_EQ(0, std::memcmp(readPalette, palette.data(), sizeof readPalette));
    std::remove(path.c_str());
}

// Output texts and compression options are set without a handle and kept by the library until a
// later write. The test therefore clears the texts before and after its own use.
TEST(PngExports, TextsAndSettings) {
    px6_ClearPNGOutputText();
    // The text comes first and the keyword second, the reverse of the order in which
    // px6_GetPNGInputText hands them back.
    EXPECT_TRUE(px6_AddPNGOutputText("made by px6", "Software", 0));
    px6_PNGSetCompressionOptions(9, 8, 0, 15, 0x08, PX6_PNG_OPT_LEVEL | PX6_PNG_OPT_FILTERS, 0);
    const std::vector<uint8_t> gray = Pattern(16);
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    EXPECT_GT(px6_WritePNG(dest, gray.data(), 4, 4, 4, 8, 0, nullptr, PX6_PNG_GRAY, 0, nullptr, 0), 0u);
    const std::vector<uint8_t> file = Drain(dest);
    px6_CloseDest(dest);
    px6_PNGSetCompressionOptions(0, 0, 0, 0, 0, 0, 0);
    px6_ClearPNGOutputText();

    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    EXPECT_TRUE(px6_PNGReadPNGText(src, 0));
    px6_CloseSource(src);
    // Exactly one text is expected, and the test stops here otherwise, because entry 0 is read
    // next. The source is already closed, so the texts must not depend on it.
    ASSERT_EQ(px6_GetPNGInputTextCount(), 1u);
    HGLOBAL key = nullptr, text = nullptr;
    // Starts at 7 so that the 0 expected below can only come from the call.
    DWORD compressed = 7;
    ASSERT_TRUE(px6_GetPNGInputText(0, &key, &text, &compressed));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(key)), "Software");
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "made by px6");
    EXPECT_EQ(compressed, 0u);
    // Both blocks belong to the caller, separately from the stored list, which is cleared next.
    GlobalFree(key);
    GlobalFree(text);
    EXPECT_TRUE(px6_ClearPNGInputText());
    EXPECT_EQ(px6_GetPNGInputTextCount(), 0u);
    // The five values are not compared; only the error code is checked after the call.
    DWORD i = 9, r = 9, g = 9, b = 9, gr = 9;
    px6_PNGGetLastBackground(&i, &r, &g, &b, &gr);
    EXPECT_EQ(px6_GetLastError(), 0u);
}

}  // namespace
