// EXIF of TIFF files: the directory walker over a libtiff handle.
#include "codecs/metadata/exif_tiff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/metadata/exif_reader.h"
#include "codecs/metadata/exif_test_blocks.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

using namespace exiftest;
using CPXEXIFData::CEXIFTagBase;

namespace {

std::string Text(const EXIFTagList& l, uint16_t tag) {
    std::string s;
    return GetTagValueText(l, tag, s, 0) ? s : "<none>";
}

// Messages pile up in the thread's list across calls, so a test that counts them has to clear the
// list before the walk it measures.
std::string ErrorListText() {
    std::string all;
    ThreadState* ts = GetThreadState();
    for (const ErrorMessage& m : ts->errorList) all += m.text + "\n";
    return all;
}

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A one-pixel gray TIFF; IFD0 with `width` as SHORT or LONG and, when
// `exif` is not empty, an EXIF directory.
std::vector<uint8_t> OnePixelTiff(bool bigEndian, bool longWidth, const std::vector<Entry>& exif) {
    Builder b(bigEndian);
    // The order of these entries matters: the offsets are patched in by index below, 273 at index
    // 5 and 34665 at index 10. An entry inserted ahead of them shifts both and the wrong value
    // word gets patched.
    std::vector<Entry> ifd0 = {
        longWidth ? U32(256, {1}) : U16(256, {1}),
        U16(257, {1}),
        U16(258, {8}),  // one sample: the EXIF table expects three, so it is skipped
        U16(259, {1}),
        U16(262, {1}),  // SHORT where the EXIF table wants LONG: skipped
        Raw(273, 4, 1, 0),
        U16(277, {1}),
        U16(278, {1}),
        U32(279, {1}),
        Rational(318, {313, 1000, 329, 1000}),
    };
    // The pointer goes last, which gives it index 10 and keeps IFD0 in ascending order. Its value
    // stays 0 until the EXIF directory has an offset.
    if (!exif.empty()) ifd0.push_back(Raw(34665, 4, 1, 0));
    uint32_t dir0 = b.AddDir(ifd0);
    // The strip is one byte long, as 279 says; the second byte keeps the size even. With the EXIF
    // pointer, IFD0 takes 8 to 145, the rationals 146 to 161 and the pixel 162, so the EXIF
    // directory starts at 164.
    uint32_t pixel = b.AddBytes(std::string("\x80\0", 2));
    b.SetValueWord(dir0, 5, pixel);
    if (!exif.empty()) {
        // This has to be the second AddDir call, because the first one sets the header's IFD0
        // offset.
        uint32_t dir = b.AddDir(exif);
        b.SetValueWord(dir0, 10, dir);
    }
    return b.Tiff();
}

// Runs one walk in its constructor and keeps the result, the error and the five lists for the test
// to inspect. The context points into this object's own lists, so a copied Walk would still refer
// to the lists of the one it was copied from.
struct Walk {
    bool ok = false;
    ExifTiffContext ctx;
    EXIFTagList lists[5];
    Walk(const std::vector<uint8_t>& file, uint32_t page = 0) {
        ctx.ifd0 = &lists[0];
        ctx.exif = &lists[1];
        ctx.interop = &lists[2];
        ctx.ifd1 = &lists[3];
        ctx.gps = &lists[4];
        CPXIO_Memory m;
        // The source is opened and closed within the constructor, so the callers can pass a
        // temporary vector: it lives until the constructor returns.
        m.OpenSource(file.data(), static_cast<uint32_t>(file.size()));
        ok = ReadExifFromTiff(ctx, m, page);
        m.Close();
    }
};

// Good and bad entries are mixed on purpose. The good 37386 stands last, so finding it proves that
// the walk went past the bad ones; the log checks in the first test depend on this exact set.
const std::vector<Entry> kExifEntries = {
    Bytes(36864, 7, "0221"),
    U16(37383, {2}),
    U16(34855, {100}),    // out of order
    Raw(37510, 7, 0, 0),  // no values
    Raw(41985, 3, 1, 0),  // above every known tag
    Rational(37386, {50, 1}),
};

TEST(ExifTiff, WalksIfd0AndTheExifDirectory) {
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "MM" : "II");
        // Without this the second pass would also count the messages of the first, and the checks
        // for exactly one would fail.
        GetThreadState()->errorList.clear();
        Walk w(OnePixelTiff(be, false, kExifEntries));
        ASSERT_TRUE(w.ok);
        const EXIFTagList& ifd0 = w.lists[0];
        const CEXIFTagBase* width = FindTag(ifd0, 256);
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->typeName, "U16");
        EXPECT_EQ(width->type, 3);
        EXPECT_EQ(width->name, "ImageWidth");
        // A tag read through the TIFF directory carries no file position: the entry offset is -1
        // and the value field 0, and the flag marks where it came from.
        EXPECT_EQ(width->fromTiffDirectory, 1);
        EXPECT_EQ(width->entryOffset, -1);
        EXPECT_EQ(width->valueField, 0u);
        EXPECT_FALSE(HasTag(ifd0, 258));
        EXPECT_FALSE(HasTag(ifd0, 262));
        // Rationals keep the numerator and denominator stored in the file; they are not reduced.
        EXPECT_EQ(Text(ifd0, 318), "313/1000, 329/1000");
        EXPECT_EQ(FindTag(ifd0, 279)->name, "StripByteConunts");
        EXPECT_EQ(FindTag(ifd0, 34665)->name, "EXIFOffset");

        const EXIFTagList& exif = w.lists[1];
        const CEXIFTagBase* version = FindTag(exif, 36864);
        ASSERT_NE(version, nullptr);
        // The tag holds text although its file type stays 7 (UNDEFINED), which is why the value
        // reads "0221" and not as a row of hex bytes.
        EXPECT_EQ(version->typeName, "A");
        EXPECT_EQ(version->type, 7);
        EXPECT_EQ(Text(exif, 36864), "0221");
        EXPECT_EQ(Text(exif, 37383), "2");
        EXPECT_EQ(Text(exif, 34855), "100");
        EXPECT_EQ(Text(exif, 37386), "50/1");  // read on after the empty and the unknown entries
        // An entry with a count of zero leaves no tag behind, only the message checked below.
        EXPECT_FALSE(HasTag(exif, 37510));
        for (int i = 2; i < 5; ++i) EXPECT_TRUE(w.lists[i].Empty());

        const std::string log = ErrorListText();
        // The order breaks twice, at 34855 after 37383 and at 37386 after 41985, yet one warning
        // is expected for the directory.
        EXPECT_EQ(Count(log, "tags are not sorted in ascending order"), 1u) << log;
        EXPECT_EQ(Count(log, "unknown field with tag 41985 (0xa401)"), 1u) << log;
        EXPECT_EQ(Count(log, "incorrect count for field \"UserComment\""), 1u) << log;
        // This one comes from IFD0, where 262 is stored as SHORT (type 3); the three messages
        // above stem from the EXIF entries.
        EXPECT_EQ(Count(log, "wrong data type 3 for \"PhotometricInterpretation\""), 1u) << log;
    }
}

// The tag class follows the type stored in the file, so the same tag 256 is U16 in the test above
// and U32 here.
TEST(ExifTiff, LongWidthIsAU32Tag) {
    Walk w(OnePixelTiff(false, true, kExifEntries));
    ASSERT_TRUE(w.ok);
    const CEXIFTagBase* width = FindTag(w.lists[0], 256);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->typeName, "U32");
    EXPECT_EQ(width->type, 4);
}

TEST(ExifTiff, PageWithoutExifDirectoryReadsNothing) {
    Walk w(OnePixelTiff(false, false, {}));
    EXPECT_TRUE(w.ok);
    // Without tag 34665 even the IFD0 tags are not collected, and the call still counts as a
    // success with no error set.
    EXPECT_TRUE(w.lists[0].Empty());
    EXPECT_EQ(w.ctx.error, 0u);
}

TEST(ExifTiff, FailuresAreReported) {
    // The file has a single page, number 0, so page 3 is a bad argument and not a libtiff failure.
    Walk noPage(OnePixelTiff(false, false, kExifEntries), 3);
    EXPECT_FALSE(noPage.ok);
    EXPECT_EQ(noPage.ctx.error, PX_ERR_BADARG);

    std::vector<uint8_t> notTiff(64, 'x');
    Walk bad(notTiff);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.ctx.error, PX_ERR_TIFFLIB);

    // A value outside the file ends the walk; the result says so and the
    // tags read before stay.
    std::vector<Entry> outside = {U16(37383, {2}), Raw(37386, 5, 1, 0x00FFFFF0)};
    // The file is 194 bytes long, while the rational claims 8 bytes at offset 0x00FFFFF0. The
    // entry before it, 37383, has its value inline and is already in the list by then.
    Walk w(OnePixelTiff(false, false, outside));
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.ctx.error, PX_ERR_BADEXIF);
    EXPECT_EQ(Text(w.lists[1], 37383), "2");
    EXPECT_FALSE(w.lists[0].Empty());
}

TEST(ExifTiff, ReaderLoadsTiffSources) {
    std::vector<uint8_t> file = OnePixelTiff(true, false, kExifEntries);
    CPXIO_Memory m;
    m.OpenSource(file.data(), static_cast<uint32_t>(file.size()));
    CPXEXIFReader r;
    ASSERT_TRUE(r.Load(m, 0, 0));
    int32_t entry = 0, base = 0;
    uint32_t flags = 0;
    // The lookup succeeds for a TIFF tag, but both positions are -1 because there is no block to
    // point into; bit 0 of the flags is set for such a tag.
    ASSERT_TRUE(r.GetTagPos(37383, kExifMaskExif, &entry, &base, &flags));
    EXPECT_EQ(entry, -1);
    EXPECT_EQ(base, -1);
    EXPECT_EQ(flags & 1u, 1u);
    m.Close();
}

// A TIFF tagged by exiftool reads back the values exiftool reports.
TEST(ExifTiff, AgreesWithExiftool) {
    // Both tools are external programs, so a machine without them skips the test instead of
    // failing it.
    if (!pxtest::HaveTool("/usr/bin/exiftool") || !pxtest::HaveTool("/usr/bin/convert")) {
        GTEST_SKIP() << "exiftool or imagemagick not installed";
    }
    pxtest::TempDir dir;
    const std::string path = dir.File("tagged.tif");
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/convert -size 4x3 xc:gray50 -depth 8 -compress none " + path));
    // The '#' after MeteringMode makes exiftool take 5 as the raw number instead of looking for a
    // matching description.
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/exiftool -q -overwrite_original -Make=PxCam -Model='Model Two' "
                                   "-Software=px6test -Artist=Someone -DateTimeOriginal='2024:05:06 07:08:09' "
                                   "-ExposureTime=0.004 -FNumber=2.8 -ISO=400 -FocalLength=35 -MeteringMode#=5 "
                                   "-ExifVersion=0230 " + path));
    const std::string listing = dir.File("list.txt");
    // -n prints raw numbers instead of descriptions, -D the decimal tag number and -G1 the
    // directory, which is what makes the listing comparable by number and group.
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/exiftool -n -D -s -G1 -IFD0:all -ExifIFD:all " + path + " > " +
                                   listing));
    // Lines: "[IFD0]  271 Make : PxCam"
    std::map<std::string, std::map<int, std::string>> byGroup;
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string group, name, colon;
        int id = -1;
        ls >> group >> id >> name >> colon;
        std::string value;
        std::getline(ls, value);
        // The stream stops right after the colon, so the rest of the line begins with the
        // separating space. Just that one is removed; further spaces would belong to the value.
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        byGroup[group][id] = value;
    }
    // Indexing the map creates missing groups as empty ones, so a listing that failed to parse is
    // caught here and not by a string of confusing misses below.
    ASSERT_FALSE(byGroup["[IFD0]"].empty());
    ASSERT_FALSE(byGroup["[ExifIFD]"].empty());

    CPXIO_File f;
    ASSERT_TRUE(f.OpenSource(path.c_str()));
    CPXEXIFReader r;
    ASSERT_TRUE(r.Load(f, 0, 0));
    // The reader has its own lists by now; the checks below run with the file closed.
    f.Close();
    struct Check {
        const char* group;
        int list;
        uint16_t tag;
        uint32_t decimal;
    } checks[] = {
        {"[IFD0]", 0, 271, 0},  {"[IFD0]", 0, 272, 0},  {"[IFD0]", 0, 305, 0},  {"[IFD0]", 0, 315, 0},
        {"[IFD0]", 0, 256, 0},  {"[IFD0]", 0, 257, 0},  {"[IFD0]", 0, 259, 0},  {"[ExifIFD]", 1, 36867, 0},
        {"[ExifIFD]", 1, 34855, 0}, {"[ExifIFD]", 1, 37383, 0}, {"[ExifIFD]", 1, 36864, 0},
    };
    for (const Check& c : checks) {
        auto it = byGroup[c.group].find(c.tag);
        // Stops the test before the next line would dereference the end iterator.
        ASSERT_NE(it, byGroup[c.group].end()) << c.tag;
        EXPECT_EQ(Text(r.List(c.list), c.tag), it->second) << c.tag;
    }
    // Every tag we read is one exiftool lists in the same directory.
    for (int list = 0; list < 2; ++list) {
        const char* group = list == 0 ? "[IFD0]" : "[ExifIFD]";
        for (const CEXIFTagBase* t : r.List(list).Items()) {
            if (t->tag == 34665) continue;  // exiftool shows the pointer as its directory
            EXPECT_EQ(byGroup[group].count(t->tag), 1u) << group << " " << t->tag << " " << t->name;
        }
    }
    // Rationals agree as numbers.
    for (uint16_t tag : {33434, 33437, 37386}) {
        std::string s;
        // Mode 1 gives a decimal text. The fraction of mode 0 would not do, since stod stops at
        // the slash and would read "1/250" as 1.
        ASSERT_TRUE(GetTagValueText(r.List(1), tag, s, 1)) << tag;
        EXPECT_NEAR(std::stod(s), std::stod(byGroup["[ExifIFD]"][tag]), 1e-4) << tag;
    }
}

}  // namespace
