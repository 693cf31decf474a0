// EXIF tag names.
#include "codecs/metadata/exif_tag_names.h"

#include <gtest/gtest.h>

namespace {

// Checks the EXIF tag name lookup: the size of its table, the name chosen for a tag number by
// directory kind and maker, and the text made up for numbers without a row.
TEST(ExifTagNames, TableHoldsEveryRow) { EXPECT_EQ(px::ExifTagNameRowCount(), 410u); }

// A number alone doesn't decide the name: tag 1 is InteroperabilityIndex in the standard rows, yet
// unknown for maker 2. The maker counts only for the maker note kind, and makers 0 and 5 give an
// empty name there instead of an unknown-tag text.
TEST(ExifTagNames, NamesBySectionKindAndMaker) {
    struct Case {
        uint32_t tag, kind, maker;
        const char* name;
    } cases[] = {
        {279, kExifKindIfd0, 0, "StripByteConunts"},
        {279, kExifKindIfd1, 0, "StripByteConunts"},
        {1, kExifKindIfd0, 0, "InteroperabilityIndex"},
        {1, kExifKindInterop, 0, "InteroperabilityIndex"},
        {34665, kExifKindIfd0, 0, "EXIFOffset"},
        {41730, kExifKindExif, 0, "CFAPattern"},
        {330, kExifKindExif, 0, "exifIFDs"},
        {39321, kExifKindExif, 0, " Unknown Tag 0x9999"},
        {0, kExifKindGps, 0, "GPSVersionID"},
        {30, kExifKindGps, 0, "GPSDifferential"},
        {40, kExifKindGps, 0, "GPS Unknown Tag 0x0028"},
        {160, kExifKindMakerNote, 1, "ProccessingInfo"},
        {11, kExifKindMakerNote, 1, "Canon Unknown Tag 0x000B"},
        {4, kExifKindMakerNote, 2, "Color Mode"},
        {1, kExifKindMakerNote, 2, "Nikon Unknown Tag 0x0001"},
        {3598, kExifKindMakerNote, 3, "NikonCaptureOffsets"},
        {32771, kExifKindMakerNote, 6, "FrameNumber"},
        {1, kExifKindMakerNote, 6, "Fuji Unknown Tag 0x0001"},
        {4156, kExifKindMakerNote, 7, "NearLensStep"},
        {6, kExifKindMakerNote, 8, "Object distance"},
        {12308, kExifKindMakerNote, 9, "CCD ISO Sensitivity"},
        {1, kExifKindMakerNote, 9, "Casio Unknown Tag 0x0001"},
        {1, kExifKindMakerNote, 5, ""},
        {274, kExifKindMakerNote, 0, ""},
        {274, 9, 0, "Orientation"},  // any other kind reads the standard rows
    };
    for (const Case& c : cases) {
        // The comparison is exact, including the leading space of the unknown name without a maker
        // prefix.
        EXPECT_EQ(GetEXIFTagName(c.tag, c.kind, c.maker), c.name) << c.tag << " " << c.kind << " " << c.maker;
    }
}

// The number is padded to four upper-case hexadecimal digits: 0xF gives 000F and 0xFFFF needs no
// padding.
TEST(ExifTagNames, UnknownNamePadding) {
    EXPECT_EQ(FormatUnknownTagName("X", 0xF), "X Unknown Tag 0x000F");
    EXPECT_EQ(FormatUnknownTagName("X", 0xFF), "X Unknown Tag 0x00FF");
    EXPECT_EQ(FormatUnknownTagName("X", 0xFFF), "X Unknown Tag 0x0FFF");
    EXPECT_EQ(FormatUnknownTagName("X", 0xFFFF), "X Unknown Tag 0xFFFF");
}

}  // namespace
