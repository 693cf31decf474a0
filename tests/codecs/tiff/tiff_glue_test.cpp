// The libtiff glue: messages to the error list, the seek procedure, the
// extra tag descriptions and the source left open.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/tiff/tiff_glue.h"
#include "px6.h"
#include "support/test_support.h"
#include "tiff_test_files.h"

namespace {

// Copies the list into a string and then frees the handle, which belongs to the caller. If no list
// comes back the result is empty, and searches in it simply find nothing.
std::string ErrorListText() {
    HGLOBAL list = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&list, &size, 0);
    if (!list) return "";
    std::string text(static_cast<const char*>(GlobalLock(list)));
    GlobalFree(list);
    return text;
}

TEST(TiffGlue, WarningGoesToTheErrorListOnly) {
    pxtest::TempDir dir;
    pxtest::TiffLayout s;
    const std::string path = dir.File("w.tif");
    ASSERT_TRUE(pxtest::WriteTiff(path, s, std::vector<uint8_t>(16, 1)));
    // Renumber the last directory entry's tag to one libtiff does not know.
    std::vector<uint8_t> f = pxtest::ReadWholeFile(path);
    uint32_t ifd;
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. It is copied as it
    // stands, which relies on the file having the byte order of the machine.
    std::memcpy(&ifd, f.data() + 4, 4);
    uint16_t count;
    std::memcpy(&count, f.data() + ifd, 2);
    const uint16_t unknown = 65000;
    // A directory is a 2-byte count followed by 12-byte entries, so with 10 entries the last
    // starts 2 + 108 bytes in. Tags must ascend, and giving the last entry a high number keeps
    // them in order.
    std::memcpy(f.data() + ifd + 2 + 12 * (count - 1), &unknown, 2);
    HPXIO src = px6_OpenMemorySource(f.data(), static_cast<DWORD>(f.size()));
    DWORD w = 0, h = 0, bpp = 0;
    // Set to 0 first, so that the check after the call shows that a warning leaves the last error
    // alone.
    px6_SetLastError(0, nullptr);
    EXPECT_TRUE(px6_GetTIFFDims(src, 0, &w, &h, &bpp, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(w, 4u);
    const std::string list = ErrorListText();
    EXPECT_NE(list.find("LibTiff Warning: "), std::string::npos) << list;
    EXPECT_EQ(list.find("Error 20"), std::string::npos) << list;
    px6_CloseSource(src);
}

TEST(TiffGlue, SeekReportsFailureAsLibtiffExpects) {
    std::vector<uint8_t> bytes(100, 0);
    HPXIO src = px6_OpenMemorySource(bytes.data(), 100);
    // Any handle will do for the procedures; open a real one on a small TIFF.
    pxtest::TempDir dir;
    pxtest::TiffLayout s;
    const std::string path = dir.File("s.tif");
    ASSERT_TRUE(pxtest::WriteTiff(path, s, std::vector<uint8_t>(16, 1)));
    const std::vector<uint8_t> f = pxtest::ReadWholeFile(path);
    HPXIO tsrc = px6_OpenMemorySource(f.data(), static_cast<DWORD>(f.size()));
    TIFF* tif = OpenTiffOnSource(tsrc, "r");
    ASSERT_NE(tif, nullptr);
    // The procedure is called directly with the handle's client data, as libtiff itself does.
    TIFFSeekProc seek = TIFFGetSeekProc(tif);
    thandle_t client = TIFFClientdata(tif);
    const toff_t fail = static_cast<toff_t>(-1);
    EXPECT_EQ(seek(client, 10, SEEK_SET), 10u);
    EXPECT_EQ(seek(client, 5, SEEK_CUR), 15u);
    // From position 15 this would lead to -5. The offset type is unsigned, so the step back
    // arrives as a very large number that must be understood as negative.
    EXPECT_EQ(seek(client, static_cast<toff_t>(-20), SEEK_CUR), fail);
    EXPECT_EQ(seek(client, 0, SEEK_END), f.size());
    // Offsets past 4 GiB are not wrapped into the file.
    EXPECT_EQ(seek(client, (static_cast<toff_t>(1) << 32) + 8, SEEK_SET), fail);
    // Seeking still works after a failure, and it sets the position checked once the handle is
    // closed.
    EXPECT_EQ(seek(client, 8, SEEK_SET), 8u);
    // Closing the handle leaves the source open, where libtiff left it.
    TIFFClose(tif);
    DWORD pos = 0;
    EXPECT_TRUE(px6_GetPos(tsrc, &pos));
    EXPECT_EQ(pos, 8u);
    px6_CloseSource(tsrc);
    px6_CloseSource(src);
}

TEST(TiffGlue, ExtraTagsAreKnownToEveryHandle) {
    pxtest::TempDir dir;
    const std::string path = dir.File("geo.tif");
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    TIFF* tif = OpenTiffOnSource(dest, "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const double scale[3] = {0.5, 0.25, 0};
    // libtiff refuses to set a tag it has no description for, so success here shows that the extra
    // descriptions are in place. The two array tags take a count before the pointer; the text tag
    // takes only the string.
    EXPECT_TRUE(TIFFSetField(tif, 33550, 3, scale));
    const uint16_t keys[4] = {1, 1, 0, 0};
    EXPECT_TRUE(TIFFSetField(tif, 34735, 4, keys));
    EXPECT_TRUE(TIFFSetField(tif, 34737, "WGS 84|"));
    uint8_t pixel = 7;
    ASSERT_EQ(TIFFWriteEncodedStrip(tif, 0, &pixel, 1), 1);
    TIFFClose(tif);
    px6_CloseDest(dest);

    HPXIO src = px6_OpenFileSource(path.c_str());
    tif = OpenTiffOnSource(src, "r");
    ASSERT_NE(tif, nullptr);
    uint16_t n = 0;
    double* got = nullptr;
    // The arrays and the string returned belong to the handle, so they are checked before it is
    // closed.
    ASSERT_TRUE(TIFFGetField(tif, 33550, &n, &got));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(got[1], 0.25);
    uint16_t* k = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, 34735, &n, &k));
    EXPECT_EQ(n, 4);
    const char* text = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, 34737, &text));
    EXPECT_STREQ(text, "WGS 84|");
    // This tag was never written to the file. The lookup only asks whether the handle knows its
    // description.
    const TIFFField* exif = TIFFFieldWithTag(tif, 34665);
    ASSERT_NE(exif, nullptr);
    TIFFClose(tif);
    px6_CloseSource(src);
    // However many handles were opened, the extender went in once.
    EXPECT_EQ(px::TiffExtenderInstallCount(), 1u);
}

TEST(TiffGlue, ExifDirectoryOffsetIsReadable) {
    if (!pxtest::HaveTool("/usr/bin/exiftool")) GTEST_SKIP() << "needs /usr/bin/exiftool";
    pxtest::TempDir dir;
    pxtest::TiffLayout s;
    const std::string path = dir.File("exif.tif");
    ASSERT_TRUE(pxtest::WriteTiff(path, s, std::vector<uint8_t>(16, 1)));
    ASSERT_TRUE(pxtest::Shell("/usr/bin/exiftool -overwrite_original -ExposureTime=1/100 " + path));
    HPXIO src = px6_OpenFileSource(path.c_str());
    TIFF* tif = OpenTiffOnSource(src, "r");
    ASSERT_NE(tif, nullptr);
    // The installed libtiff holds the offset in 64 bits.
    uint64_t offset = 0;
    ASSERT_TRUE(TIFFGetField(tif, 34665, &offset));
    const std::vector<uint8_t> f = pxtest::ReadWholeFile(path);
    // Makes sure the two bytes of the entry count lie inside the file before they are copied.
    ASSERT_LT(offset + 2, f.size());
    uint16_t entries = 0;
    std::memcpy(&entries, f.data() + offset, 2);
    // The directory begins with its number of entries, so at least the exposure time written above
    // must be counted.
    EXPECT_GE(entries, 1);
    ASSERT_TRUE(TIFFReadEXIFDirectory(tif, offset));
    TIFFClose(tif);
    px6_CloseSource(src);
}

}  // namespace
