// EXIF of TIFF files: our own directory walker over a libtiff handle reads
// a page's IFD0 and its EXIF directory through a field table of the EXIF
// tags, into the EXIF reader's lists.
#pragma once

#include <cstdint>

#include "codecs/metadata/exif_tag.h"

class CPXIO;
struct tiff;

// The field-description layout of libtiff (TIFFFieldInfo), with a const name.
struct ExifFieldRow {
    uint32_t tag;
    int16_t readCount;  // -1 any count, -2 the samples per pixel, else the exact count
    int16_t writeCount;
    uint32_t type;
    uint16_t fieldBit;
    uint8_t okToChange;
    uint8_t passCount;
    const char* name;
};

// The EXIF field table, sorted by tag (one row per accepted type).
extern const ExifFieldRow ExifTiffFieldTable[];
extern const uint32_t ExifTiffFieldTableCount;

struct ExifTiffContext {
    uint32_t error = 0;
    EXIFTagList* ifd0 = nullptr;
    EXIFTagList* exif = nullptr;
    EXIFTagList* interop = nullptr;
    EXIFTagList* ifd1 = nullptr;
    EXIFTagList* gps = nullptr;
    EXIFTagList* current = nullptr;
};

// Values reach the callback in host order: `count` elements (ASCII and
// UNDEFINED: count bytes and a zero byte). 0 stops the walk.
using ExifTiffCallback = int (*)(tiff* handle, void* context, const ExifFieldRow& row, uint32_t count,
                                 const void* values);

// Reads IFD0 of the page and, when the page has tag 34665, its EXIF
// directory, through the TIFF reader. false when the TIFF cannot be opened
// (the reader's code: 20, 3 or 1), the page not selected (5) or a walk failed
// (56; the tags read before stay).
bool ReadExifFromTiff(ExifTiffContext& context, CPXIO& source, uint32_t page);

// Walks the classic-TIFF directory at `offset`; every entry the table
// knows goes to the callback. false when the directory cannot be read, a
// value cannot be fetched or the callback returns 0.
bool ReadTiffPrivateDirectory(tiff* handle, uint64_t offset, const ExifFieldRow* rows, uint32_t rowCount,
                              ExifTiffCallback callback, void* context);

int ExifTiffFieldCallback(tiff* handle, void* context, const ExifFieldRow& row, uint32_t count, const void* values);
bool AddExifTag(ExifTiffContext& context, const ExifFieldRow& row, uint32_t count, const void* values);
