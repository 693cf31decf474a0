// EXIF exports through the public header: readers of exiftool-tagged JPEG
// files, writers whose blocks exiftool reads back, and the argument rules.
#include <px6.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the EXIF exports against exiftool as an independent second opinion: one path reads tags
// exiftool put in a JPEG, the other has exiftool report on a block the writer built, and further
// tests use memory buffers only. The tests that need the external tools share a fixture that owns
// a temporary folder and skips when a tool is absent. The library's last error is shared state, so
// it is read straight after the call it belongs to, before another export can replace it.
class TempFolder {
public:
    TempFolder() : path_(pxtest::MakeTempFolder("px6_exifapi_")) {}
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // would end the process from a destructor. With an empty path nothing is removed.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // Only joins the names and creates nothing. The results go unquoted into shell commands, so a
    // name must hold no spaces or shell characters.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

#ifdef _WIN32
// Returning false here makes the fixture skip each of its tests on Windows.
bool Have(const char*) { return false; }  // the tools are Linux programs
#else
// Checks one exact path for existence and execute permission; PATH is not searched, so callers
// pass absolute paths.
bool Have(const char* tool) { return access(tool, X_OK) == 0; }
#endif
// A non-zero status counts as failure whether the tool itself failed or the shell could not open a
// redirect target.
bool RunShell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Binary mode keeps the bytes unchanged for exact comparison. A file that can't be opened yields
// an empty string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces existing content. The stream closes on return, so a command run next sees the complete
// file.
void Spit(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// A small gray-gradient JPEG made by cjpeg.
bool MakeJpeg(const std::string& path, int w, int h) {
    // A binary PPM is a text header with width, height and largest sample value, followed directly
    // by three bytes per pixel.
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // Pixel (1,1) gets 16 + 8 = 24 in the first channel, then 64 and 104. The mask wraps sums
    // above 255, which the 32 x 24 image reaches.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) ppm.push_back(static_cast<char>((x * 16 + y * 8 + c * 40) & 0xFF));
    Spit(path + ".ppm", ppm);
    return RunShell("/usr/bin/cjpeg -quality 85 " + path + ".ppm > " + path);
}

std::string ExifString(HPXEXIFREADER r, DWORD tag, DWORD mask) {
    HGLOBAL text = nullptr;
    DWORD length = 0;
    // The marker stands for a failed lookup. Nothing else is called on this path, so the caller
    // can still read the lookup's error code.
    if (!px6_EXIFGetString(r, tag, mask, &text, &length)) return "<none>";
    std::string s(static_cast<const char*>(text), length);
    // The returned length leaves out the terminating zero, so the block must hold one byte more
    // than length.
    EXPECT_EQ(static_cast<const char*>(text)[length], '\0');
    GlobalFree(text);
    return s;
}

// Creates a reader of a file; the creation's code stays the last error.
HPXEXIFREADER ReaderOfFile(const std::string& path, DWORD flags) {
    HPXIO src = px6_OpenFileSource(path.c_str());
    if (!src) return nullptr;
    // The source is closed below while callers go on using the reader, so a reader must not depend
    // on its source staying open.
    HPXEXIFREADER r = px6_EXIFCreateReader(src, 0, flags);
    // Taken before the source is closed, because closing is a library call that may record a code
    // of its own.
    DWORD code = px6_GetLastError();
    px6_CloseSource(src);
    px6_SetLastError(code, "px6_EXIFCreateReader");
    return r;
}

// GoogleTest builds a new fixture object for each test, so each one works in its own folder and
// file names may repeat between tests.
class ExifExportsTools : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can use both tools
        // without checking again.
        if (!Have("/usr/bin/exiftool") || !Have("/usr/bin/cjpeg")) GTEST_SKIP() << "exiftool or cjpeg not installed";
    }
    TempFolder dir;
};

TEST_F(ExifExportsTools, ReadsWhatExiftoolWrote) {
    const std::string jpg = dir.File("tagged.jpg"), thumb = dir.File("thumb.jpg");
    ASSERT_TRUE(MakeJpeg(jpg, 32, 24));
    ASSERT_TRUE(MakeJpeg(thumb, 8, 8));
    // The # after Orientation makes exiftool take 6 as the raw number instead of a description.
    // The quotes around the thumbnail argument keep the shell from treating its < as a redirect.
    ASSERT_TRUE(RunShell("/usr/bin/exiftool -q -overwrite_original -Make=Canon -Model='PowerShot X' -Orientation#=6 "
                    "-Software=px6 -DateTimeOriginal='2024:05:06 07:08:09' -ExposureTime=0.004 -FNumber=2.8 "
                    "-ISO=200 -ExposureCompensation=-0.5 -UserComment='hello there' -GPSLatitude=48.5 "
                    "-GPSLatitudeRef=N -InteropIndex=R98 '-ThumbnailImage<=" + thumb + "' " + jpg));
    HPXEXIFREADER r = ReaderOfFile(jpg, PX_EXIF_READ_THUMBNAIL | PX_EXIF_READ_USERCOMMENT);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(ExifString(r, 271, PX_EXIF_IFD0), "Canon");
    EXPECT_EQ(ExifString(r, 272, PX_EXIF_IFD0), "PowerShot X");
    EXPECT_EQ(ExifString(r, 274, PX_EXIF_IFD0), "6");
    EXPECT_EQ(ExifString(r, 36867, PX_EXIF_EXIF), "2024:05:06 07:08:09");
    // Exposure time is stored as a fraction, so 0.004 comes back as 1/250; with the decimal flag
    // the same tag prints with five decimals.
    EXPECT_EQ(ExifString(r, 33434, PX_EXIF_EXIF), "1/250");
    EXPECT_EQ(ExifString(r, 33434, PX_EXIF_EXIF | PX_EXIF_DECIMAL), "0.00400");
    EXPECT_EQ(ExifString(r, 33437, PX_EXIF_EXIF | PX_EXIF_DECIMAL), "2.80000");
    EXPECT_EQ(ExifString(r, 34855, PX_EXIF_EXIF), "200");
    EXPECT_EQ(ExifString(r, 37380, PX_EXIF_EXIF | PX_EXIF_DECIMAL), "-0.50000");
    // Tag number 1 exists in both the GPS and the interoperability directory. Only the mask tells
    // them apart: here it gives N, below it gives R98.
    EXPECT_EQ(ExifString(r, 1, PX_EXIF_GPS), "N");
    // Latitude is three fractions for degrees, minutes and seconds, so 48.5 degrees becomes 48, 30
    // and 0.
    EXPECT_EQ(ExifString(r, 2, PX_EXIF_GPS | PX_EXIF_DECIMAL), "48.00000, 30.00000, 0.00000");
    EXPECT_EQ(ExifString(r, 1, PX_EXIF_INTEROP), "R98");
    // Orientation was found in IFD0 above; asking for it in another directory must fail rather
    // than fall back to a wider search.
    EXPECT_EQ(ExifString(r, 274, PX_EXIF_EXIF), "<none>");
    EXPECT_EQ(px6_GetLastError(), PX_ERR_EXIFMISSING);

    // The thumbnail is the very file exiftool embedded; it stays the reader's.
    HGLOBAL block = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(px6_EXIFGetThumbnail(r, &block, &size));
    // The explicit size matters because JPEG data contains zero bytes. The block is not freed
    // here, unlike the comment blocks below.
    EXPECT_EQ(std::string(static_cast<const char*>(block), size), Slurp(thumb));

    // The user comment, its character-code prefix included, is the caller's
    // to free; each call hands out a block of its own.
    HGLOBAL c1 = nullptr, c2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_TRUE(px6_EXIFGetUserComment(r, &c1, &n1));
    ASSERT_TRUE(px6_EXIFGetUserComment(r, &c2, &n2));
    EXPECT_NE(c1, c2);
    // Eight bytes of character code plus the eleven letters of the text make 19.
    ASSERT_EQ(n1, 19u);
    // The length argument is needed: without it the string would end at the first zero after
    // ASCII.
    EXPECT_EQ(std::string(static_cast<const char*>(c1), n1), std::string("ASCII\0\0\0hello there", 19));
    GlobalFree(c1);
    GlobalFree(c2);

    // The tag list names the tags as exiftool's IDs do.
    HGLOBAL text = nullptr;
    DWORD length = 0;
    // The short form gives name and value per line. Without that flag a line also carries the
    // hexadecimal tag number and another column, as the raw-source test shows.
    ASSERT_TRUE(px6_EXIFGetTagList(r, &text, &length, PX_EXIF_IFD0 | PX_EXIF_LIST_SHORT));
    std::string list(static_cast<const char*>(text), length);
    GlobalFree(text);
    EXPECT_NE(list.find("Make, Canon\n"), std::string::npos) << list;
    EXPECT_NE(list.find("Orientation, 6\n"), std::string::npos) << list;
    EXPECT_TRUE(px6_EXIFDestroyReader(r));
}

TEST_F(ExifExportsTools, TagListMatchesExiftool) {
    const std::string jpg = dir.File("tagged.jpg");
    ASSERT_TRUE(MakeJpeg(jpg, 16, 16));
    ASSERT_TRUE(RunShell("/usr/bin/exiftool -q -overwrite_original -Make=X -Model=Y -Artist=Z -XResolution=300 "
                    "-ResolutionUnit=inches -DateTimeOriginal='2024:01:01 00:00:00' -FocalLength=50 " + jpg));
    const std::string ids = dir.File("ids.txt");
    // The three -s options reduce the output to bare values, and -D puts the decimal tag ID before
    // each one.
    ASSERT_TRUE(RunShell("/usr/bin/exiftool -s -s -s -D -IFD0:all -ExifIFD:all " + jpg + " > " + ids));
    // exiftool prints one decimal ID per line ahead of the value.
    std::vector<unsigned> expected;
    // std::stoul stops at the first character that is not a digit, so the value behind the ID is
    // ignored. A line that doesn't start with a number would throw and fail the test.
    std::istringstream in(Slurp(ids));
    std::string line;
    while (std::getline(in, line)) expected.push_back(static_cast<unsigned>(std::stoul(line)));
    // Without this check, two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());

    HPXEXIFREADER r = ReaderOfFile(jpg, 0);
    ASSERT_NE(r, nullptr);
    HGLOBAL records = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(px6_EXIFGetTagListData(r, &records, &count, PX_EXIF_IFD0 | PX_EXIF_EXIF));
    EXPECT_EQ(px6_GetLastError(), 0u);
    std::vector<unsigned> ours;
    const BYTE* p = static_cast<const BYTE*>(records);
    for (DWORD i = 0; i < count; ++i) {
        // Each record takes eight bytes and starts with the tag number, low byte first: bytes 0x12
        // and 0x01 give 0x0112, which is 274.
        unsigned tag = p[8 * i] | p[8 * i + 1] << 8;
        if (tag == 34665) continue;  // exiftool lists the pointer as a group, not a tag
        ours.push_back(tag);
    }
    GlobalFree(records);
    std::vector<unsigned> theirs;
    for (unsigned id : expected) {
        // The pointer tag is dropped on this side too, so the comparison holds whether or not
        // exiftool prints it.
        if (id != 34665) theirs.push_back(id);
    }
    // The two sides may list tags in different orders. Sorting removes that difference but keeps
    // duplicates, so a tag listed twice on one side still fails.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
    px6_EXIFDestroyReader(r);
}

// A block of ours placed in a JPEG's APP1 segment reads back in exiftool.
TEST_F(ExifExportsTools, ExiftoolReadsOurBlocks) {
    const std::string thumb = dir.File("thumb.jpg"), out = dir.File("ours.jpg");
    ASSERT_TRUE(MakeJpeg(thumb, 8, 8));
    const std::string thumbBytes = Slurp(thumb);

    HPXEXIFWRITER w = px6_EXIFCreateWriter(0);
    ASSERT_NE(w, nullptr);
    const WORD orientation = 8;
    // Fractions are passed as pairs of numerator and denominator; the signed pair {-2, 3} is read
    // back as -0.6666666667.
    const DWORD xres[] = {300, 1};
    const DWORD exposure[] = {1, 125};
    const LONG bias[] = {-2, 3};
    const WORD iso = 800;
    const BYTE gpsVersion[] = {2, 2, 0, 0};
    const DWORD lat[] = {52, 1, 30, 1, 0, 1};
    // The arguments run tag, type, count, data, directory. Text is passed with count 1 and still
    // comes back whole, so for type 2 the count is not a byte length.
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 271, 2, 1, "PxCam", PX_EXIF_DIR_IFD0, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 274, 3, 1, &orientation, PX_EXIF_DIR_IFD0, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 282, 5, 1, xres, PX_EXIF_DIR_IFD0, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 305, 2, 1, "px6 writer test", PX_EXIF_DIR_IFD0, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 33434, 5, 1, exposure, PX_EXIF_DIR_EXIF, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 37380, 10, 1, bias, PX_EXIF_DIR_EXIF, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 34855, 3, 1, &iso, PX_EXIF_DIR_EXIF, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 36864, 7, 4, "0232", PX_EXIF_DIR_EXIF, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 36867, 2, 1, "2025:02:03 04:05:06", PX_EXIF_DIR_EXIF, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 1, 2, 1, "R98", PX_EXIF_DIR_INTEROP, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 0, 1, 4, gpsVersion, PX_EXIF_DIR_GPS, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 1, 2, 1, "N", PX_EXIF_DIR_GPS, 0));
    // Count 3 means three fractions, so six DWORDs are read. 52/1, 30/1 and 0/1 are what exiftool
    // reports as 52.5 degrees.
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 2, 5, 3, lat, PX_EXIF_DIR_GPS, 0));
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 259, 3, 1, "\x06\x00", PX_EXIF_DIR_IFD1, 0));
    ASSERT_TRUE(px6_EXIFSetThumbnailInWriter(w, reinterpret_cast<const BYTE*>(thumbBytes.data()),
                                             static_cast<DWORD>(thumbBytes.size()), 0));
    HGLOBAL block = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(px6_EXIFWriteTags(w, &block, &size, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    // The block is still used after the writer is gone, so it belongs to the caller.
    EXPECT_TRUE(px6_EXIFDestroyWriter(w, 0));

    // The APP1 payload starts at block offset 4; it goes into a JPEG written
    // by px6 as an output marker.
    std::string payload(static_cast<const char*>(block) + 4, size - 4);
    // The payload string holds its own copy by now, so the block can go before the marker is
    // added.
    GlobalFree(block);
    // The block's first four bytes, marker and length, were cut off because the marker code is
    // passed separately here.
    ASSERT_TRUE(px6_AddJPGOutputMarker(reinterpret_cast<const BYTE*>(payload.data()),
                                       static_cast<DWORD>(payload.size()), 0xE1));
    std::vector<BYTE> pixels(16 * 16 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 5);
    HPXIO dest = px6_OpenFileDest(out.c_str(), FALSE);
    ASSERT_NE(dest, nullptr);
    EXPECT_NE(px6_WriteJPG(dest, pixels.data(), 16, 16, 24, 48, 85, nullptr, 0), 0u);
    px6_CloseDest(dest);
    // Output markers stay registered beyond one write; left in place, they could end up in a JPEG
    // written by a later test.
    px6_ClearJPGOutputMarkers();

    const std::string report = dir.File("report.txt");
    // -n prints raw numbers, -a keeps duplicate tags and -G1 adds the directory name, so a tag
    // written to the wrong directory fails the match.
    ASSERT_TRUE(RunShell("/usr/bin/exiftool -a -n -s -G1 -IFD0:all -ExifIFD:all -GPS:all -InteropIFD:all "
                    "-IFD1:ThumbnailLength -Warning " + out + " > " + report));
    const std::string text = Slurp(report);
    // These strings include exiftool's column padding, so the spaces are part of the match.
    for (const char* want : {"[IFD0]          Make                            : PxCam",
                             "[IFD0]          Orientation                     : 8",
                             "[IFD0]          XResolution                     : 300",
                             "[IFD0]          Software                        : px6 writer test",
                             "[ExifIFD]       ExposureTime                    : 0.008",
                             "[ExifIFD]       ExposureCompensation            : -0.6666666667",
                             "[ExifIFD]       ISO                             : 800",
                             "[ExifIFD]       ExifVersion                     : 0232",
                             "[ExifIFD]       DateTimeOriginal                : 2025:02:03 04:05:06",
                             "[InteropIFD]    InteropIndex                    : R98",
                             "[GPS]           GPSVersionID                    : 2 2 0 0",
                             "[GPS]           GPSLatitudeRef                  : N",
                             "[GPS]           GPSLatitude                     : 52.5"}) {
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    }
    EXPECT_NE(text.find("ThumbnailLength                 : " + std::to_string(thumbBytes.size())), std::string::npos)
        << text;
    // Values can read correctly from a block whose structure exiftool still complains about, so
    // the report must also hold no warning.
    EXPECT_EQ(text.find("Warning"), std::string::npos) << text;

    const std::string extracted = dir.File("extracted.jpg");
    ASSERT_TRUE(RunShell("/usr/bin/exiftool -b -ThumbnailImage " + out + " > " + extracted));
    EXPECT_EQ(Slurp(extracted), thumbBytes);

    // Our reader agrees, and a writer filled from it builds an equal block.
    HPXEXIFREADER r = ReaderOfFile(out, PX_EXIF_READ_THUMBNAIL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ExifString(r, 2, PX_EXIF_GPS), "52/1, 30/1, 0/1");
    HPXEXIFWRITER copy = px6_EXIFCreateWriter(0);
    ASSERT_TRUE(px6_EXIFCopyTagsToWriter(copy, r, 0));
    HGLOBAL again = nullptr;
    DWORD againSize = 0;
    ASSERT_TRUE(px6_EXIFWriteTags(copy, &again, &againSize, 0));
    // Equal payloads mean that reading, copying and writing lost no tag or thumbnail byte and that
    // the layout is repeatable. Both sides leave out the four leading bytes.
    EXPECT_EQ(std::string(static_cast<const char*>(again) + 4, againSize - 4), payload);
    GlobalFree(again);
    px6_EXIFDestroyWriter(copy, 0);
    px6_EXIFDestroyReader(r);
}

TEST_F(ExifExportsTools, JpegSegmentsAndThumbnailCodes) {
    const std::string plain = dir.File("plain.jpg");
    ASSERT_TRUE(MakeJpeg(plain, 8, 8));
    // No APP1 at all: no reader, error 0.
    EXPECT_EQ(ReaderOfFile(plain, 0), nullptr);
    // Code 0 is how a caller tells a file without EXIF from one whose EXIF is damaged; both give a
    // null reader.
    EXPECT_EQ(px6_GetLastError(), 0u);

    // An XMP packet ahead of the EXIF segment: the EXIF one is read.
    const std::string both = dir.File("both.jpg");
    Spit(both, Slurp(plain));
    ASSERT_TRUE(RunShell("/usr/bin/exiftool -q -overwrite_original -XMP-dc:Title=t -Orientation#=1 " + both));
    std::string data = Slurp(both);
    size_t xmp = data.find("http://ns.adobe.com/xap/1.0/");
    // The search text contains zeros, so its length of 6 must be given; otherwise only the four
    // letters would be matched.
    size_t exif = data.find("Exif\0\0", 0, 6);
    ASSERT_NE(xmp, std::string::npos);
    ASSERT_NE(exif, std::string::npos);
    if (exif < xmp) {
        // Put the XMP segment first.
        size_t xs = xmp - 4, es = exif - 4;
        // The length field counts itself but not the two marker bytes before it, hence the 2.
        // Bytes 0x01 0x20 give 288, so the whole segment is 290 bytes.
        size_t xl = 2 + ((static_cast<unsigned char>(data[xs + 2]) << 8) | static_cast<unsigned char>(data[xs + 3]));
        size_t el = 2 + ((static_cast<unsigned char>(data[es + 2]) << 8) | static_cast<unsigned char>(data[es + 3]));
        std::string xseg = data.substr(xs, xl), eseg = data.substr(es, el);
        // The XMP segment lies later in the data, so erasing it first leaves the EXIF offset es
        // valid for the next erase.
        data.erase(xs, xl);
        data.erase(es, el);
        // Offset 2 is just behind the start-of-image marker, where both segments go back in with
        // XMP leading.
        data.insert(2, xseg + eseg);
        Spit(both, data);
    }
    HPXIO plainSource = px6_OpenFileSource(plain.c_str());
    ASSERT_TRUE(px6_ReadJPGMarkers(plainSource, 0));
    px6_CloseSource(plainSource);
    // Loading another file's markers first gives a known count, so a reader that touched the list
    // would show up as a change below.
    const DWORD markersBefore = px6_GetJPGInputMarkerCount();
    HPXEXIFREADER r = ReaderOfFile(both, PX_EXIF_READ_THUMBNAIL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_EXIFTHUMBNAIL);  // no thumbnail in the file
    EXPECT_EQ(px6_GetJPGInputMarkerCount(), markersBefore);  // the thread's lists are not used
    EXPECT_EQ(ExifString(r, 274, PX_EXIF_IFD0), "1");
    // Starting from values that are neither null nor zero proves that the failed call resets both
    // outputs.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1);
    DWORD size = 5;
    EXPECT_FALSE(px6_EXIFGetThumbnail(r, &block, &size));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    // Asking for a missing thumbnail is not an error at this point, although creating the reader
    // did record one.
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_EXIFDestroyReader(r);

    // A damaged EXIF segment after the XMP one: no reader, and its code.
    size_t at = data.find("Exif\0\0", 0, 6);
    ASSERT_NE(at, std::string::npos);
    data[at + 6] = 'X';  // byte order
    const std::string damaged = dir.File("damaged.jpg");
    Spit(damaged, data);
    EXPECT_EQ(ReaderOfFile(damaged, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADEXIF);
}

// The callback has no return path to the test, so it leaves the name and code of the reported
// error in these globals.
std::string g_lastName;
DWORD g_lastCode = 0;
void PX6_CALL RecordName(DWORD code, const char* name, UINT_PTR) {
    g_lastCode = code;
    // A std::string can't be built from a null pointer, so a missing name is stored as empty.
    g_lastName = name ? name : "";
}

TEST(ExifExports, ArgumentRules) {
    // Destroying a null reader counts as success, while destroying a null writer is refused.
    EXPECT_TRUE(px6_EXIFDestroyReader(nullptr));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_FALSE(px6_EXIFDestroyWriter(nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HGLOBAL block = nullptr;
    DWORD size = 0;
    EXPECT_FALSE(px6_EXIFWriteTags(nullptr, &block, &size, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    px6_SetErrorCallback(RecordName, 0);
    DWORD count = 7;
    EXPECT_FALSE(px6_EXIFGetTagListData(nullptr, &block, &count, 0x3F));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(g_lastName, "px6_EXIFGetTagListData");
    EXPECT_EQ(g_lastCode, PX_ERR_BADARG);
    // Removed so that the failures provoked further down no longer reach the callback.
    px6_SetErrorCallback(nullptr, 0);

    // A pointer that is no reader is refused before any output is touched.
    int notAReader = 0;
    HPXEXIFREADER bogus = reinterpret_cast<HPXEXIFREADER>(&notAReader);
    EXPECT_FALSE(px6_EXIFGetString(bogus, 274, 1, nullptr, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_EXIFDestroyReader(bogus));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    EXPECT_EQ(px6_EXIFCreateReader(nullptr, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HPXIO src = px6_OpenMemorySource("abcd", 4);
    px6_CloseSource(src);
    EXPECT_EQ(px6_EXIFCreateReader(src, 0, 0), nullptr);  // closed
    // A closed source has its own code, distinct from the bad-argument code for a null one.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_EQ(px6_EXIFCreateReaderFromByteArray(nullptr, 10, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The length 10 covers itself, the six identifier bytes and the two X bytes, so it fits the
    // array. What follows the identifier is no TIFF header.
    const BYTE junk[12] = {0xFF, 0xE1, 0, 10, 'E', 'x', 'i', 'f', 0, 0, 'X', 'X'};
    EXPECT_EQ(px6_EXIFCreateReaderFromByteArray(junk, sizeof junk, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADEXIF);

    // A PNG source is a known type without EXIF support here.
    const BYTE png[16] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    src = px6_OpenMemorySource(png, sizeof png);
    EXPECT_EQ(px6_EXIFCreateReader(src, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseSource(src);
    const std::vector<BYTE> unknown(4096, 1);  // long enough for every signature the guesser reads
    src = px6_OpenMemorySource(unknown.data(), static_cast<DWORD>(unknown.size()));
    EXPECT_EQ(px6_EXIFCreateReader(src, 0, 0), nullptr);
    // Unlike the recognised PNG, data of no known type gives a null reader with code 0.
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_CloseSource(src);
}

// Builds a block with the writer and reads it back from a raw source and a
// byte array.
TEST(ExifExports, WriterBlockReadsBackFromRawSources) {
    HPXEXIFWRITER w = px6_EXIFCreateWriter(0);
    ASSERT_NE(w, nullptr);
    const WORD one = 1;
    EXPECT_FALSE(px6_EXIFWriteTags(w, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 274, 3, 1, &one, PX_EXIF_DIR_IFD0, 0));
    HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1);
    DWORD size = 0;
    // The writer holds only an IFD0 tag here and the write fails. The same writer succeeds below
    // once an EXIF tag is added, so a failed write doesn't spoil it.
    EXPECT_FALSE(px6_EXIFWriteTags(w, &block, &size, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_EXIFWRITE);
    EXPECT_EQ(block, reinterpret_cast<HGLOBAL>(0x1));  // nothing handed out
    EXPECT_FALSE(px6_EXIFWriterAddTag(w, 274, 13, 1, &one, PX_EXIF_DIR_IFD0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_EXIFSetThumbnailInWriter(w, nullptr, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    ASSERT_TRUE(px6_EXIFWriterAddTag(w, 37510, 7, 12, "ASCII\0\0\0note", PX_EXIF_DIR_EXIF, 0));
    ASSERT_TRUE(px6_EXIFWriteTags(w, &block, &size, 0));
    px6_EXIFDestroyWriter(w, 0);

    HPXIO src = px6_OpenMemorySource(block, size);
    // The raw flag is needed because the source starts with the EXIF block itself, not with a JPEG
    // around it.
    HPXEXIFREADER r = px6_EXIFCreateReader(src, 0, PX_EXIF_READ_RAWBLOCK | PX_EXIF_READ_USERCOMMENT);
    px6_CloseSource(src);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(ExifString(r, 274, 1), "1");
    HGLOBAL comment = nullptr;
    DWORD n = 0;
    ASSERT_TRUE(px6_EXIFGetUserComment(r, &comment, &n));
    EXPECT_EQ(std::string(static_cast<const char*>(comment), n), std::string("ASCII\0\0\0note", 12));
    GlobalFree(comment);

    DWORD type = 0;
    HGLOBAL values = nullptr;
    ASSERT_TRUE(px6_EXIFGetTagData(r, 274, 1, &type, &values, &n));
    EXPECT_EQ(type, 3u);
    // The size is in bytes, not values: one 16-bit value gives 2.
    EXPECT_EQ(n, 2u);
    GlobalFree(values);
    EXPECT_FALSE(px6_EXIFGetTagData(r, 275, 1, &type, &values, &n));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_EXIFMISSING);

    LONG entry = 0, offsetBase = 0;
    DWORD flags = 7;
    EXPECT_TRUE(px6_EXIFGetTagPos(r, 274, 1, &entry, &offsetBase, &flags));
    // Ten bytes lead up to the TIFF header (marker, length and the Exif identifier), then come its
    // 8 bytes and the 2-byte entry count, so the first entry is at 20.
    EXPECT_EQ(entry, 10 + 8 + 2);
    EXPECT_EQ(offsetBase, 10);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_TRUE(px6_EXIFDestroyReader(r));

    r = px6_EXIFCreateReaderFromByteArray(static_cast<const BYTE*>(block), size, 0);
    ASSERT_NE(r, nullptr);
    HGLOBAL text = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(px6_EXIFGetTagList(r, &text, &length, PX_EXIF_IFD0));
    // The offset 38 is counted from the TIFF header: 8 header bytes, 2 for the count, two entries
    // of 12 and 4 for the next-directory link.
    EXPECT_EQ(std::string(static_cast<const char*>(text), length),
              "0x0112, 1, Orientation, 1\n0x8769, 1, EXIFOffset, 38\n");
    GlobalFree(text);
    px6_EXIFDestroyReader(r);
    GlobalFree(block);
}

}  // namespace
