// The EXIF reader: owns the six tag lists and loads them from a byte
// array, a raw block in a data source, a JPEG's APP1 segments or a TIFF
// page; answers queries by tag number and list mask.
//
// Ownership: the thumbnail block belongs to the reader (freed by Clear, a
// new load and destruction). The user-comment block is the reader's too;
// callers get their own copy of it, which they free.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "codecs/metadata/exif_parser.h"
#include "codecs/metadata/exif_tag.h"

class CPXIO;

// Load flags.
enum : uint32_t {
    kExifLoadThumbnail = 1,
    kExifLoadMakerNote = 2,
    kExifLoadUserComment = 4,
    kExifLoadRawBlock = 8,
};

class CPXEXIFReader {
public:
    CPXEXIFReader() = default;
    virtual ~CPXEXIFReader() { Clear(); }
    CPXEXIFReader(const CPXEXIFReader&) = delete;
    CPXEXIFReader& operator=(const CPXEXIFReader&) = delete;

    bool LoadFromBlock(const uint8_t* block, uint32_t size, uint32_t flags);
    bool LoadFromByteArray(const uint8_t* block, uint32_t size, uint32_t flags);
    bool LoadFromRawSource(CPXIO& source, uint32_t flags);
    bool LoadFromJPEG(CPXIO& source, uint32_t flags);
    bool LoadFromTIFF(CPXIO& source, uint32_t flags, uint32_t page);
    bool Load(CPXIO& source, uint32_t flags, uint32_t page);
    void Clear();
    void SetWantedTag(int32_t tag) { wantedTag_ = tag; }

    bool GetTagData(uint32_t tag, uint32_t mask, uint32_t* type, HGLOBAL* values, uint32_t* size);
    bool GetString(uint32_t tag, uint32_t mask, std::string& out, uint32_t decimal);
    bool GetTagPos(uint32_t tag, uint32_t mask, int32_t* entryOffset, int32_t* offsetBase, uint32_t* flags) const;
    bool GetTagList(HGLOBAL* records, uint32_t* count, uint32_t mask) const;
    std::string& GetTagListText(std::string& out, uint32_t mask, uint32_t decimal) const;
    // Tag 514 the thumbnail block, 37510 the user-comment block; others 57.
    bool GetBlock(uint32_t tag, HGLOBAL* block, uint32_t* size);

    // The list of a mask bit index 0..5 (IFD0, EXIF, interop, IFD1, GPS, maker note).
    EXIFTagList& List(int index) { return lists_[index]; }
    const EXIFTagList& List(int index) const { return lists_[index]; }
    bool IsBigEndian() const { return bigEndian_ != 0; }
    HGLOBAL Thumbnail() const { return thumbnail_; }
    uint32_t ThumbnailSize() const { return thumbnailSize_; }
    HGLOBAL UserComment() const { return userComment_; }
    uint32_t UserCommentSize() const { return userCommentSize_; }

    uint32_t error = 0;

private:
    void FreeBlocks();
    // The first tag of that number in the masked lists, in mask order.
    const CPXEXIFData::CEXIFTagBase* Find(uint32_t tag, uint32_t mask) const;

    EXIFTagList lists_[kExifListCount];
    uint8_t bigEndian_ = 0;
    HGLOBAL thumbnail_ = nullptr;
    uint32_t thumbnailSize_ = 0;
    HGLOBAL userComment_ = nullptr;
    uint32_t userCommentSize_ = 0;
    int32_t wantedTag_ = -1;
};
