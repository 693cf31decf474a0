// The EXIF tag name table: nine sections (the standard directories, GPS and
// the maker notes of each known maker layout), each sorted by tag number.
// Names are kept exactly as callers have always seen them, misspellings
// included ("StripByteConunts", "ProccessingInfo"), since tag lists are
// matched by name.
#include "codecs/metadata/exif_tag_names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Turns a tag number into a name in two steps: the directory kind, and for maker notes the maker
// code, pick one table, then a binary search looks for the tag's row. A number without a row gets
// a made-up name built from the table's prefix and the number in hexadecimal, while a maker code
// without a table gives an empty string. The same number means different things in different
// tables, 2 being "GPSLatitude" for GPS but "ISO" in one Nikon layout, so the table must be
// settled before the search. The tables are constant, so lookups may come in any order.
struct TagNameRow {
    // The sort key of its table. A number should appear once in a table: the search stops at the
    // first of equal rows, so a second one would never be reached.
    uint16_t tag;
    // Names need not be unique, even within one table: "FlashEnergy" is both 37387 and 41483, and
    // "SerialNumber" is both 29 and 160 in one Nikon layout. A search from name to tag therefore
    // has no single answer.
    const char* name;
};

// 111 names.
const TagNameRow kStandardNames[] = {
    {1, "InteroperabilityIndex"},
    {2, "InteroperabilityVersion"},
    {254, "NewSubfileType"},
    {255, "SubfileType"},
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {270, "ImageDescription"},
    {271, "Make"},
    {272, "Model"},
    {273, "StripOffsets"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {278, "RowsPerStrip"},
    {279, "StripByteConunts"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {296, "ResolutionUnit"},
    {301, "XferFn"},
    {305, "Software"},
    {306, "DateTime"},
    {315, "Artist"},
    {317, "Predictor"},
    {318, "WhitePoint"},
    {319, "PrimaryChromaticities"},
    {322, "TileWidth"},
    {323, "TileLength"},
    {324, "TileOffsets"},
    {325, "TileByteCounts"},
    {330, "exifIFDs"},
    {347, "JPEGTables"},
    {513, "JpegIFOffset"},
    {514, "JpegIFByteCount"},
    {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"},
    {531, "YCbCrPositioning"},
    {532, "ReferenceBlackWhite"},
    {4096, "RelatedImageFileFormat"},
    {4097, "RelatedImageWidth"},
    {4098, "RelatedImageLength"},
    {33421, "CFARepeatPatternDim"},
    {33422, "CFAPattern"},
    {33423, "BatteryLevel"},
    {33432, "Copyright"},
    {33434, "ExposureTime"},
    {33437, "FNumber"},
    {33723, "IPTC/NAA"},
    {34665, "EXIFOffset"},
    {34675, "InterColorProfile"},
    {34850, "ExposureProgram"},
    {34852, "SpectralSensitivity"},
    {34853, "GPSOffset"},
    {34855, "ISOSpeedRatings"},
    {34856, "OECF"},
    {34857, "Interlace"},
    {34858, "TimeZoneOffset"},
    {34859, "SelfTimerMode"},
    {36864, "ExifVersion"},
    {36867, "DateTimeOriginal"},
    {36868, "DateTimeDigitized"},
    {37121, "ComponentsConfiguration"},
    {37122, "CompressedBitsPerPixel"},
    {37377, "ShutterSpeedValue"},
    {37378, "ApertureValue"},
    {37379, "BrightnessValue"},
    {37380, "ExposureBiasValue"},
    {37381, "MaxApertureValue"},
    {37382, "SubjectDistance"},
    {37383, "MeteringMode"},
    {37384, "LightSource"},
    {37385, "Flash"},
    {37386, "FocalLength"},
    {37387, "FlashEnergy"},
    {37388, "SpatialFrequencyResponse"},
    {37389, "Noise"},
    {37393, "ImageNumber"},
    {37394, "SecurityClassification"},
    {37395, "ImageHistory"},
    {37396, "SubjectLocation"},
    {37397, "ExposureIndex"},
    {37398, "TIFF/EPStandardID"},
    {37500, "MakerNote"},
    {37510, "UserComment"},
    {37520, "SubsecTime"},
    {37521, "SubsecTimeOriginal"},
    {37522, "SubsecTimeDigitized"},
    {40091, "XP-Title"},
    {40092, "XP-Comment"},
    {40093, "XP-Author"},
    {40094, "XP-Keywords"},
    {40095, "XP-Subject"},
    {40960, "FlashPixVersion"},
    {40961, "ColorSpace"},
    {40962, "ExifImageWidth"},
    {40963, "ExifImageHeight"},
    {40964, "RelatedSoundFile"},
    {40965, "ExifInteroperabilityOffset"},
    {41483, "FlashEnergy"},
    {41484, "SpatialFrequencyResponse"},
    {41486, "FocalPlaneXResolution"},
    {41487, "FocalPlaneYResolution"},
    {41488, "FocalPlaneResolutionUnit"},
    {41492, "SubjectLocation"},
    {41493, "ExposureIndex"},
    {41495, "SensingMethod"},
    {41728, "FileSource"},
    {41729, "SceneType"},
    {41730, "CFAPattern"},
};

// 31 names.
const TagNameRow kGpsNames[] = {
    {0, "GPSVersionID"},
    {1, "GPSLatitudeRef"},
    {2, "GPSLatitude"},
    {3, "GPSLongitudeRef"},
    {4, "GPSLongitude"},
    {5, "GPSAltitudeRef"},
    {6, "GPSAltitude"},
    {7, "GPSTimeStamp"},
    {8, "GPSSatellites"},
    {9, "GPSStatus"},
    {10, "GPSMeasureMode"},
    {11, "GPSDOP"},
    {12, "GPSSpeedRef"},
    {13, "GPSSpeed"},
    {14, "GPSTrackRef"},
    {15, "GPSTrack"},
    {16, "GPSImgDirectionRef"},
    {17, "GPSImgDirection"},
    {18, "GPSMapDatum"},
    {19, "GPSDestLatitudeRef"},
    {20, "GPSDestLatitude"},
    {21, "GPSDestLongitudeRef"},
    {22, "GPSDestLongitude"},
    {23, "GPSDestBearingRef"},
    {24, "GPSDestBearing"},
    {25, "GPSDestDistanceRef"},
    {26, "GPSDestDistance"},
    {27, "GPSProcessingMethod"},
    {28, "GPSAreaInformation"},
    {29, "GPSDateStamp"},
    {30, "GPSDifferential"},
};

// 42 names.
const TagNameRow kCanonNames[] = {
    {1, "CanonCameraSettings"},
    {2, "CanonFocalLength"},
    {3, "CanonFlashInfo"},
    {4, "CanonShotInfo"},
    {5, "CanonPanorama"},
    {6, "CanonImageType"},
    {7, "CanonFirmwareVersion"},
    {8, "FileNumber"},
    {9, "OwnerName"},
    {10, "ColorInfoD30"},
    {12, "SerialNumber"},
    {13, "CanonCameraInfo"},
    {14, "CanonFileLength"},
    {15, "CustomFunctions1D"},
    {16, "CanonModelID"},
    {18, "CanonPictureInfo"},
    {21, "SerialNumberFormat"},
    {131, "OriginalDecisionData"},
    {144, "CustomFunctions1D"},
    {145, "PersonalFunctions"},
    {146, "PersonalFunctionValues"},
    {147, "CanonFileInfo"},
    {148, "AFPointsUsed1D"},
    {149, "LensType"},
    {150, "InternalSerialNumber"},
    {151, "DustRemovalData"},
    {160, "ProccessingInfo"},
    {161, "ToneCurveTable"},
    {162, "SharpnessTable"},
    {163, "SharpnessFreqTable"},
    {164, "WhiteBalanceTable"},
    {169, "ColorBalance"},
    {174, "ColorTemperature"},
    {176, "CanonFlags"},
    {177, "ModifiedInfo"},
    {178, "ToneCurveMatching"},
    {179, "WhiteBalanceMatching"},
    {180, "ColorSpace"},
    {182, "PreviewImageInfo"},
    {224, "SensorInfo"},
    {16385, "ColorBalance1"},
    {16387, "ColorInfo"},
};

// 8 names.
const TagNameRow kNikon2Names[] = {
    {3, "Quality"},
    {4, "Color Mode"},
    {5, "Image Adjustment"},
    {6, "CCD Sensitivity"},
    {7, "White balance"},
    {8, "Focus"},
    {10, "Digital Zoom"},
    {11, "Converter"},
};

// 65 names.
const TagNameRow kNikon3Names[] = {
    {1, "FirmwareVersion"},
    {2, "ISO"},
    {3, "ColorMode"},
    {4, "Quality"},
    {5, "WhiteBalance"},
    {6, "Sharpness"},
    {7, "FocusMode"},
    {8, "FlashSetting"},
    {9, "FlashType"},
    {11, "WhiteBalanceFineTune"},
    {12, "ColorBalance1"},
    {13, "ProgramShift"},
    {14, "ExposureDifference"},
    {15, "ISOSelection"},
    {16, "DataDump"},
    {17, "NikonPreview"},
    {18, "FlashExposureComp"},
    {19, "ISOSetting"},
    {22, "ImageBoundary"},
    {24, "FlashExposureBracketValue"},
    {25, "ExposureBracketValue"},
    {26, "ImageProcessing"},
    {27, "CropHiSpeed"},
    {29, "SerialNumber"},
    {30, "ColorSpace"},
    {32, "ImageAuthentication"},
    {128, "ImageAdjustment"},
    {129, "ToneComp"},
    {130, "AuxiliaryLens"},
    {131, "LensType"},
    {132, "Lens"},
    {133, "ManualFocusDistance"},
    {134, "DigitalZoom"},
    {135, "FlashMode"},
    {136, "AFInfo"},
    {137, "ShootingMode"},
    {138, "AutoBracketRelease"},
    {139, "LensFStops"},
    {140, "NEFCurve1"},
    {141, "ColorHue"},
    {143, "SceneMode"},
    {144, "LightSource"},
    {146, "HueAdjustment"},
    {148, "Saturation"},
    {149, "NoiseReduction"},
    {150, "NEFCurve2"},
    {151, "ColorBalance"},
    {152, "LensData"},
    {153, "RawImageCenter"},
    {154, "SensorPixelSize"},
    {160, "SerialNumber"},
    {162, "ImageDataSize"},
    {165, "ImageCount"},
    {166, "DeletedImageCount"},
    {167, "ShutterCount"},
    {169, "ImageOptimization"},
    {170, "Saturation"},
    {171, "VariProgram"},
    {172, "ImageStabilization"},
    {173, "AFResponse"},
    {177, "HighISONoiseReduction"},
    {3584, "PrintIM"},
    {3585, "NikonCaptureData"},
    {3593, "NikonCaptureVersion"},
    {3598, "NikonCaptureOffsets"},
};

// 31 names.
const TagNameRow kFujifilmNames[] = {
    {0, "Version"},
    {16, "InternalSerialNumber"},
    {4096, "Quality"},
    {4097, "Sharpness"},
    {4098, "WhiteBalance"},
    {4099, "Saturation"},
    {4100, "Contrast"},
    {4112, "FujiFlashMode"},
    {4113, "FlashStrength"},
    {4128, "Macro"},
    {4129, "FocusMode"},
    {4131, "FocusPixel"},
    {4144, "SlowSync"},
    {4145, "PictureMode"},
    {4352, "AutoBracketing"},
    {4353, "SequenceNumber"},
    {4624, "ColorMode"},
    {4864, "BlurWarning"},
    {4865, "FocusWarning"},
    {4866, "ExposureWarning"},
    {5120, "DynamicRange"},
    {5121, "FilmMode"},
    {5122, "DynamicRangeSetting"},
    {5123, "DevelopmentDynamicRange"},
    {5124, "MinFocalLength"},
    {5125, "MaxFocalLength"},
    {5126, "MaxApertureAtMinFocal"},
    {5127, "MaxApertureAtMaxFocal"},
    {32768, "FileSource"},
    {32770, "OrderNumber"},
    {32771, "FrameNumber"},
};

// 70 names.
const TagNameRow kOlympusNames[] = {
    {0, "MakerNoteVersion"},
    {1, "MinoltaCameraSettingsOld"},
    {3, "MinoltaCameraSettings"},
    {64, "CompressedImageSize"},
    {129, "PreviewImageData"},
    {136, "PreviewImageStart"},
    {137, "PreviewImageLength"},
    {256, "ThumbnailImage"},
    {257, "ColorMode"},
    {258, "MinoltaQuality"},
    {259, "MinoltaQuality"},
    {512, "SpecialMode"},
    {513, "Quality"},
    {514, "Macro"},
    {515, "BWMode"},
    {516, "DigitalZoom"},
    {517, "FocalPlaneDiagonal"},
    {518, "LensDistortionParams"},
    {519, "CameraType"},
    {520, "TextInfo"},
    {521, "CameraID"},
    {523, "EpsonImageWidth"},
    {524, "EpsonImageHeight"},
    {525, "EpsonSoftware"},
    {768, "PreCaptureFrames"},
    {770, "OneTouchWB"},
    {1028, "SerialNumber"},
    {3584, "PrintIM"},
    {3840, "DataDump"},
    {3841, "DataDump2"},
    {4096, "ShutterSpeedValue"},
    {4097, "ISOValue"},
    {4098, "ApertureValue"},
    {4099, "BrightnessValue"},
    {4100, "FlashMode"},
    {4101, "FlashDevice"},
    {4102, "ExposureCompensation"},
    {4103, "SensorTemperature"},
    {4104, "LensTemperature"},
    {4107, "FocusMode"},
    {4108, "ManualFocusDistance"},
    {4109, "ZoomStepCount"},
    {4110, "FocusStepCount"},
    {4111, "Sharpness"},
    {4112, "FlashChargeLevel"},
    {4113, "ColorMatrix"},
    {4114, "BlackLevel"},
    {4117, "WBMode"},
    {4119, "RedBalance"},
    {4120, "BlueBalance"},
    {4122, "SerialNumber"},
    {4131, "FlashExposureComp"},
    {4134, "ExternalFlashBounce"},
    {4135, "ExternalFlashZoom"},
    {4136, "ExternalFlashMode"},
    {4137, "Contrast"},
    {4138, "SharpnessFactor"},
    {4139, "ColorControl"},
    {4140, "ValidBits"},
    {4141, "CoringFilter"},
    {4142, "OlympusImageWidth"},
    {4143, "OlympusImageHeight"},
    {4148, "CompressionRatio"},
    {4149, "PreviewImageValid"},
    {4150, "PreviewImageStart"},
    {4151, "PreviewImageLength"},
    {4153, "CCDScanMode"},
    {4154, "NoiseReduction"},
    {4155, "InfinityLensStep"},
    {4156, "NearLensStep"},
};

// 17 names.
const TagNameRow kCasio8Names[] = {
    {1, "RecordingMode"},
    {2, "Quality"},
    {3, "Focusing Mode"},
    {4, "Flash Mode"},
    {5, "Flash Intensity"},
    {6, "Object distance"},
    {7, "White Balance"},
    {10, "Digital Zoom"},
    {11, "Sharpness"},
    {12, "Contrast"},
    {13, "Saturation"},
    {20, "CCD Sensitivity"},
    {22, "Enhancement"},
    {23, "Filter"},
    {24, "AFPoint"},
    {25, "FlashIntensity"},
    {3584, "Print Image Matching"},
};

// 35 names.
const TagNameRow kCasio9Names[] = {
    {2, "PreviewImageSize"},
    {3, "PreviewImageLength"},
    {4, "PreviewImageStart"},
    {8, "QualityMode"},
    {9, "CasioImageSize"},
    {13, "FocusMode"},
    {20, "ISO"},
    {25, "WhiteBalance"},
    {29, "FocalLength"},
    {31, "Saturation"},
    {32, "Contrast"},
    {33, "Sharpness"},
    {3584, "Print Image Matching"},
    {8193, "FirmwareDate"},
    {8209, "WhiteBalanceBias"},
    {8210, "WhiteBalance"},
    {8226, "ObjectDistance"},
    {8244, "FlashDistance"},
    {12288, "RecordMode"},
    {12289, "SelfTimer"},
    {12290, "Quality"},
    {12291, "FocusMode"},
    {12294, "TimeZone"},
    {12295, "BestShotMode"},
    {12296, "AutoISO"},
    {12305, "Sharpness"},
    {12306, "Contrast"},
    {12307, "Saturation"},
    {12308, "CCD ISO Sensitivity"},
    {12309, "ColorMode"},
    {12310, "Enhancement"},
    {12311, "Filter"},
    {12316, "SequenceNumber"},
    {12317, "BracketSequence"},
    {12320, "ImageStabilization"},
};

// One table as the lookup sees it, with the length kept beside the pointer because a bare pointer
// to rows carries none. It owns nothing: rows and prefix point at data that lasts as long as the
// program.
struct Section {
    const TagNameRow* rows;
    size_t count;
    // Goes only into made-up names; names found in a table are returned without it. Both Nikon
    // layouts share one prefix and so do both Casio layouts, so a made-up name does not tell which
    // layout was searched.
    const char* prefix;
};

// Takes the array by reference so that the compiler deduces N, which is 8 for kNikon2Names. A
// table that gains or loses rows brings its new length along, and passing a plain pointer would
// not compile, so the count cannot drift from the rows.
template <size_t N>
constexpr Section MakeSection(const TagNameRow (&rows)[N], const char* prefix) {
    return Section{rows, N, prefix};
}

// The section of a kind and maker, or NULL for a maker note of an unknown maker.
const Section* FindSection(uint32_t kind, uint32_t maker) {
    // Static, because the function returns addresses of these objects; as plain locals they would
    // be gone before the caller reads them.
    static const Section kStandard = MakeSection(kStandardNames, "");
    static const Section kGps = MakeSection(kGpsNames, "GPS");
    // The position in this array is not the maker code. Codes 4 and 5 have no table, so codes 1 to
    // 3 sit at the code minus 1 and codes 6 to 9 at the code minus 3. An element inserted in the
    // middle shifts the later ones, and their cases in the switch below must change with it.
    static const Section kMakers[] = {
        MakeSection(kCanonNames, "Canon"),     // 1
        MakeSection(kNikon2Names, "Nikon"),    // 2
        MakeSection(kNikon3Names, "Nikon"),    // 3
        MakeSection(kFujifilmNames, "Fuji"),   // 6
        MakeSection(kOlympusNames, "Olympus"), // 7
        MakeSection(kCasio8Names, "Casio"),    // 8
        MakeSection(kCasio9Names, "Casio"),    // 9
    };
    // The kind is tested before the maker, so a maker code passed along with a GPS or standard
    // directory has no effect.
    if (kind == kExifKindGps) return &kGps;
    // Any kind other than GPS and maker note lands here, a value outside the enum such as 9
    // included. The main, EXIF and interoperability directories thus share one table, and tag 1 is
    // "InteroperabilityIndex" in whichever of them it turns up.
    if (kind != kExifKindMakerNote) return &kStandard;
    // Nikon and Casio have two codes each because their layouts number tags differently: tag 3 is
    // "Quality" under code 2 but "ColorMode" under code 3. The caller must have worked out the
    // layout already, as nothing here looks at the maker note itself.
    switch (maker) {
        case 1: return &kMakers[0];
        case 2: return &kMakers[1];
        case 3: return &kMakers[2];
        case 6: return &kMakers[3];
        case 7: return &kMakers[4];
        case 8: return &kMakers[5];
        case 9: return &kMakers[6];
        // Codes 0, 4, 5 and those above 9 end here. This is the only null result, and
        // GetEXIFTagName tests for it before touching the section.
        default: return nullptr;
    }
}

}  // namespace

// A null prefix counts as empty text. The tag is not cut to 16 bits, so 0x12345 is written with
// all five digits.
std::string FormatUnknownTagName(const char* prefix, uint32_t tag) {
    // Holds 95 characters and the closing zero. The fixed text takes 15 and the largest tag 8
    // digits, so a prefix of up to 72 characters fits whole; snprintf cuts a longer one short
    // instead of writing past the end.
    char buf[96];
    // The limits are powers of 16, so the zeros and the tag's own digits make four together: 11 is
    // "B" and gets three zeros, 160 is "A0" and gets two, 4095 is "FFF" and gets one. From 4096 on
    // the number has four digits or more by itself.
    const char* pad = tag < 16 ? "000" : tag < 256 ? "00" : tag < 4096 ? "0" : "";
    // %X writes no leading zeros, which is why they go in as a separate string. The prefix "Canon"
    // with tag 11 gives "Canon Unknown Tag 0x000B".
    snprintf(buf, sizeof buf, "%s Unknown Tag 0x%s%X", prefix ? prefix : "", pad, tag);
    return buf;
}

std::string GetEXIFTagName(uint32_t tag, uint32_t kind, uint32_t maker) {
    const Section* s = FindSection(kind, maker);
    // No table holds an empty name and made-up names are never empty, so a caller can take an
    // empty result as the sign of an unknown maker.
    if (!s) return std::string();
    const TagNameRow* end = s->rows + s->count;
    // Finds the first row whose tag is not below the wanted one, which works only while the rows
    // ascend. A row out of place may not be found, and its tag would then get a made-up name with
    // no other sign of trouble. The wanted tag stays 32 bits wide in the comparison, so 65792
    // (0x10100) is not mistaken for 256 (0x100).
    const TagNameRow* row =
        std::lower_bound(s->rows, end, tag, [](const TagNameRow& r, uint32_t t) { return r.tag < t; });
    // The search also stops where a missing tag would have been: Canon tag 11 stops at the row of
    // 12. A number above the last row gives end, which has to be ruled out before the row is read.
    if (row != end && row->tag == tag) return row->name;
    return FormatUnknownTagName(s->prefix, tag);
}

namespace px {
// Works from the arrays and not from FindSection, so a new table must be added to this sum as
// well. The present lengths, 111 + 31 + 42 + 8 + 65 + 31 + 70 + 17 + 35, give 410. The total says
// nothing about the order of the rows.
size_t ExifTagNameRowCount() {
    return std::size(kStandardNames) + std::size(kGpsNames) + std::size(kCanonNames) + std::size(kNikon2Names) +
           std::size(kNikon3Names) + std::size(kFujifilmNames) + std::size(kOlympusNames) +
           std::size(kCasio8Names) + std::size(kCasio9Names);
}
}  // namespace px
