// Names of EXIF tags by directory kind, maker code and tag number.
#pragma once

#include <cstdint>
#include <string>

// Directory kinds.
enum : uint32_t {
    kExifKindIfd0 = 0,
    kExifKindIfd1 = 1,
    kExifKindExif = 2,
    kExifKindInterop = 3,
    kExifKindMakerNote = 4,
    kExifKindGps = 5,
};

// The name of a tag; a tag without a name in its section gets the made-up
// "<prefix> Unknown Tag 0x...." form, and maker notes of an unknown maker
// give the empty name.
std::string GetEXIFTagName(uint32_t tag, uint32_t kind, uint32_t maker);

// "<prefix> Unknown Tag 0x" and the tag in upper-case hexadecimal, at
// least four digits.
std::string FormatUnknownTagName(const char* prefix, uint32_t tag);

namespace px {
// Total rows of the name table (for tests).
size_t ExifTagNameRowCount();
}  // namespace px
