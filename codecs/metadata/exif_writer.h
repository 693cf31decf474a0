// The EXIF writer: collects tags in five directories and an optional JPEG
// thumbnail, and builds one EXIF block as an APP1 marker record holds it
// (four bytes reserved for the segment header, "Exif", 0, 0, then the TIFF
// structure with its directories, value areas, pointer tags and thumbnail).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "codecs/metadata/exif_tag.h"

class CPXEXIFReader;

// Directory argument of AddTag.
enum : uint32_t {
    kExifDirIfd0 = 0,
    kExifDirIfd1 = 1,
    kExifDirExif = 2,
    kExifDirInterop = 3,
    kExifDirGps = 4,
};

class CPXEXIFWriter {
public:
    // flags bit 0: big-endian byte-order flag.
    explicit CPXEXIFWriter(uint32_t flags);
    virtual ~CPXEXIFWriter() = default;
    CPXEXIFWriter(const CPXEXIFWriter&) = delete;
    CPXEXIFWriter& operator=(const CPXEXIFWriter&) = delete;

    // NULL values removes the tag. Error 5 for a type outside 1..12, a count
    // of 0 or a directory above 4; 1 when the tag cannot be made.
    bool AddTag(uint16_t tag, uint32_t type, uint32_t count, const void* values, uint32_t directory);
    // Error 5 without data; 1 when the bytes cannot be kept.
    bool SetThumbnail(const uint8_t* data, uint32_t size);
    // Clones the reader's five standard lists (not its maker note) and takes
    // its byte order and thumbnail.
    bool CopyFromReader(const CPXEXIFReader& reader);
    // Builds the block into a new global block. On failure nothing is handed
    // out: error 80 (IFD0 or EXIF directory empty), 1 (no memory), 17 (a
    // value did not fit).
    bool BuildBlock(HGLOBAL* block, uint32_t* size, bool bigEndianBlock);

    EXIFTagList& Ifd0() { return ifd0_; }
    EXIFTagList& Exif() { return exif_; }
    EXIFTagList& Interop() { return interop_; }
    EXIFTagList& Ifd1() { return ifd1_; }
    EXIFTagList& Gps() { return gps_; }
    const std::vector<uint8_t>& ThumbnailBytes() const { return thumbnail_; }
    bool IsBigEndian() const { return byteOrder_ != 0; }

    uint32_t error = 0;

private:
    EXIFTagList* ListOf(uint32_t directory);
    // Puts a LONG pointer tag holding `value` in place of every tag of that
    // number; NULL without memory.
    CPXEXIFData::CEXIFTagBase* SetPointerTag(EXIFTagList& list, uint16_t tag, uint32_t value);
    // Sets a pointer tag's one value and rewrites its entry in place.
    static void FixUp(CPXEXIFData::CEXIFTagBase* tag, uint32_t value, uint8_t* base, uint32_t blockSize,
                      bool bigEndian);

    EXIFTagList ifd0_;
    EXIFTagList exif_;
    EXIFTagList interop_;
    EXIFTagList ifd1_;
    EXIFTagList gps_;
    uint32_t byteOrder_ = 0;
    std::vector<uint8_t> thumbnail_;
};
