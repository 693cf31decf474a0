// px6_GuessFileType on real files made by ImageMagick, and its errors.
#include "jpeg_test_util.h"

namespace {

using namespace jpegtest;

// One 20 by 10 colour pattern is converted to each format in the table, and the guess runs on a
// newly opened file source, so what is judged is a file from a foreign encoder.
TEST(GuessFileType, RealFilesOfEveryFormatImageMagickWrites) {
    JPEGTEST_NEED_TOOL(kConvert);
    TempDir dir;
    WritePnm(dir.File("in.ppm"), Pattern(20, 10, 3));
    struct Case {
        const char* file;
        // Extra convert arguments, placed between the input and the output. For PBM and PPM,
        // "-compress none" selects the ASCII variant, so two rows with different encodings must
        // give the same type.
        const char* options;
        DWORD type;
    } cases[] = {
        {"a.bmp", "", PX6_FILETYPE_BMP},    {"a.gif", "", PX6_FILETYPE_GIF},
        {"a.jpg", "", PX6_FILETYPE_JPEG},   {"a.png", "", PX6_FILETYPE_PNG},
        {"a.pcx", "", PX6_FILETYPE_PCX},    {"a.tif", "", PX6_FILETYPE_TIFF},
        {"a.psd", "", PX6_FILETYPE_PSD},    {"a.pbm", "-compress none", PX6_FILETYPE_PBM},
        {"b.pbm", "", PX6_FILETYPE_PBM},    {"a.pgm", "", PX6_FILETYPE_PGM},
        {"a.ppm", "", PX6_FILETYPE_PPM},    {"b.ppm", "-compress none", PX6_FILETYPE_PPM},
        {"a.tga", "", PX6_FILETYPE_TGA},    {"a.ico", "", PX6_FILETYPE_ICO},
        {"a.wbmp", "", PX6_FILETYPE_WBMP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.File(c.file);
        // ImageMagick picks the output format from the extension of the target path, which is why
        // the table needs no format field.
        ASSERT_TRUE(RunShell(std::string(kConvert) + " '" + dir.File("in.ppm") + "' " + c.options + " '" + path +
                             "' 2>/dev/null"));
        HPXIO src = px6_OpenFileSource(path.c_str());
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(px6_GuessFileType(src), c.type);
        EXPECT_EQ(px6_GetLastError(), 0u);
        px6_CloseSource(src);
    }
}

// A return of 0 is ambiguous: it stands for a refused call and for an unknown type. Only the last
// error tells them apart, so the two are checked in pairs.
TEST(GuessFileType, ErrorsAreRecorded) {
    EXPECT_EQ(px6_GuessFileType(nullptr), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const Bytes unknown(1000, 0x11);
    HPXIO src = px6_OpenMemorySource(unknown.data(), static_cast<DWORD>(unknown.size()));
    EXPECT_EQ(px6_GuessFileType(src), 0u);
    EXPECT_EQ(px6_GetLastError(), 0u);  // a memory source cannot seek to the Photo CD marker
    px6_CloseSource(src);
    // src still holds the old handle value. A stale handle must give a different code from the
    // null handle above.
    EXPECT_EQ(px6_GuessFileType(src), 0u);  // closed
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);

    TempDir dir;
    WriteFile(dir.File("u.bin"), unknown);
    src = px6_OpenFileSource(dir.File("u.bin").c_str());
    EXPECT_EQ(px6_GuessFileType(src), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);  // too short for the Photo CD marker
    px6_CloseSource(src);
}

}  // namespace
