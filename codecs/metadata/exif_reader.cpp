// The EXIF reader: loading and queries.
#include "codecs/metadata/exif_reader.h"

#include <cstring>
#include <new>
#include <vector>

#include "codecs/file_type.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/metadata/exif_tiff.h"
#include "core/errors.h"
#include "core/containers.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"

using CPXEXIFData::CEXIFTagBase;

namespace {

// The first two values select a stored block in GetBlock and are not looked up in the tag lists.
// The third is the marker code LoadFromJPEG compares with a segment's id.
enum : uint32_t { kTagThumbnailBlock = 514, kTagUserCommentBlock = 37510, kJpegApp1 = 0xE1 };

// The copy is a separate allocation that the caller frees. A null result means the allocation
// failed.
HGLOBAL CopyBlock(HGLOBAL block, uint32_t size) {
    HGLOBAL h = px::AllocGlobalZeroed(size);
    if (h && size) std::memcpy(h, block, size);
    return h;
}

}  // namespace

// Pointers and sizes are reset together, so a second call, such as the destructor's after Clear,
// finds nothing to free again.
void CPXEXIFReader::FreeBlocks() {
    if (thumbnail_) GlobalFree(thumbnail_);
    thumbnail_ = nullptr;
    thumbnailSize_ = 0;
    if (userComment_) GlobalFree(userComment_);
    userComment_ = nullptr;
    userCommentSize_ = 0;
}

// This also drops the wanted tag, so SetWantedTag has to be called after Clear to have an effect
// on the next load. The error code and byte order keep their last values.
void CPXEXIFReader::Clear() {
    for (EXIFTagList& l : lists_) l.Clear();
    FreeBlocks();
    wantedTag_ = -1;
}

// The block, raw and JPEG loads all end here. A failed parse returns false, but a thumbnail or
// user comment that cannot be extracted still returns true with error set, because the tags
// themselves are usable. Callers that asked for those blocks must therefore check error as well as
// the result.
bool CPXEXIFReader::LoadFromBlock(const uint8_t* block, uint32_t size, uint32_t flags) {
    error = 0;
    // The parser receives pointers to the reader's own lists, so the tags it adds need no later
    // copy.
    EXIFTagList* lists[kExifListCount];
    for (int i = 0; i < kExifListCount; ++i) lists[i] = &lists_[i];
    CPXRawEXIFParse parser(lists);
    if (wantedTag_ != -1) parser.SetWantedTag(wantedTag_);
    if (!parser.Parse(block, size, (flags & kExifLoadMakerNote) != 0)) {
        error = parser.error;
        return false;
    }
    bigEndian_ = parser.IsBigEndian() ? 1 : 0;
    // The old block is released only when a new one is requested. Without the flag, an earlier
    // thumbnail stays unless the caller freed it first.
    if (flags & kExifLoadThumbnail) {
        if (thumbnail_) GlobalFree(thumbnail_);
        thumbnail_ = nullptr;
        thumbnailSize_ = 0;
        if (parser.ExtractThumbnail(&thumbnail_, &thumbnailSize_) != 0) error = PX_ERR_EXIFTHUMBNAIL;
    }
    if (flags & kExifLoadUserComment) {
        if (userComment_) GlobalFree(userComment_);
        userComment_ = nullptr;
        userCommentSize_ = 0;
        if (parser.ExtractUserComment(&userComment_, &userCommentSize_) != 0) error = PX_ERR_EXIFMAKERNOTE;
    }
    return true;
}

// Freeing first keeps blocks of an earlier load from being reported as belonging to this one when
// the flags don't request them.
bool CPXEXIFReader::LoadFromByteArray(const uint8_t* block, uint32_t size, uint32_t flags) {
    FreeBlocks();
    return LoadFromBlock(block, size, flags);
}

// The whole source is read from its start and parsed as one block. An empty source counts as a
// read error.
bool CPXEXIFReader::LoadFromRawSource(CPXIO& source, uint32_t flags) {
    error = 0;
    uint32_t size = 0;
    if (!source.Seek(0, CPXIO::kSeekStart) || !source.GetSize(&size) || size == 0) {
        error = PX_ERR_READ;
        return false;
    }
    std::vector<uint8_t> data;
    try {
        data.resize(size);
    } catch (const std::bad_alloc&) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint32_t got = source.Read(data.data(), size);
    // A short read is accepted: if 1000 bytes were expected and 600 arrived, only those 600 are
    // parsed.
    if (got == 0) {
        error = PX_ERR_READ;
        return false;
    }
    return LoadFromBlock(data.data(), got, flags);
}

// APP1 segments are tried in file order and the first that parses ends the search.
bool CPXEXIFReader::LoadFromJPEG(CPXIO& source, uint32_t flags) {
    error = 0;
    if (!source.Seek(0, CPXIO::kSeekStart)) {
        error = PX_ERR_READ;
        return false;
    }
    // A private marker group, so that the thread's JPEG lists stay untouched.
    JpegThreadSettings group;
    OperationStatus st;
    if (!px::ReadJpegMarkers(st, &source, group)) {
        error = st.error;
        return false;
    }
    uint32_t damaged = 0;
    for (const CFileDataTag* seg : group.inputMarkers.Items()) {
        if (!seg || seg->id != kJpegApp1 || seg->data.Count() <= px::kJpegSegmentHeaderSize) continue;
        // The segment goes in with its header bytes still in front, which is also why the
        // signature is compared at offset 4 below: two marker bytes and two length bytes precede
        // it.
        if (LoadFromBlock(seg->data.Data(), seg->data.Count(), flags)) return true;
        // Other APP1 users (XMP) fail too; only a damaged EXIF segment is worth reporting.
        if (seg->data.Count() >= 8 && std::memcmp(seg->data.Data() + 4, "Exif", 4) == 0) damaged = error;
    }
    // No EXIF segment: a failed load with error 0; a damaged one: its code.
    error = damaged;
    return false;
}

// The reader fills its lists through a context instead of the block parser. List 5 is not handed
// over, and the flags have no effect, so no thumbnail or comment block is produced here.
bool CPXEXIFReader::LoadFromTIFF(CPXIO& source, uint32_t flags, uint32_t page) {
    (void)flags;
    error = 0;
    if (!source.Seek(0, CPXIO::kSeekStart)) {
        error = PX_ERR_READ;
        return false;
    }
    ExifTiffContext ctx;
    ctx.ifd0 = &lists_[0];
    ctx.exif = &lists_[1];
    ctx.interop = &lists_[2];
    ctx.ifd1 = &lists_[3];
    ctx.gps = &lists_[4];
    bool ok = ReadExifFromTiff(ctx, source, page);
    if (!ok) error = ctx.error;
    return ok;
}

// The raw flag is tested before type detection, since a bare EXIF block is not an image file. A
// recognised type other than JPEG or TIFF gives PX_ERR_BADARG; an unknown one passes on the
// detector's error.
bool CPXEXIFReader::Load(CPXIO& source, uint32_t flags, uint32_t page) {
    FreeBlocks();
    if (flags & kExifLoadRawBlock) return LoadFromRawSource(source, flags);
    OperationStatus st;
    const uint32_t type = px::GuessFileTypeFromSource(st, &source);
    switch (type) {
        case kFileTypeJpeg: return LoadFromJPEG(source, flags);
        case kFileTypeTiff: return LoadFromTIFF(source, flags, page);
        case kFileTypeUnknown: error = st.error; return false;
        default: error = PX_ERR_BADARG; return false;
    }
}

const CEXIFTagBase* CPXEXIFReader::Find(uint32_t tag, uint32_t mask) const {
    // Without this test the cast below would drop the high bits, and 0x1010F would match tag
    // 0x010F.
    if (tag > 0xFFFF) return nullptr;
    for (int i = 0; i < kExifListCount; ++i) {
        // Bit i selects lists_[i]: mask 0x12 searches list 1, then list 4.
        if (!(mask & (1u << i))) continue;
        if (const CEXIFTagBase* t = FindTag(lists_[i], static_cast<uint16_t>(tag))) return t;
    }
    return nullptr;
}

bool CPXEXIFReader::GetTagData(uint32_t tag, uint32_t mask, uint32_t* type, HGLOBAL* values, uint32_t* size) {
    const CEXIFTagBase* t = Find(tag, mask);
    if (!t) {
        error = PX_ERR_EXIFMISSING;
        return false;
    }
    t->CopyValues(values, size);
    *type = t->type;
    return true;
}

bool CPXEXIFReader::GetString(uint32_t tag, uint32_t mask, std::string& out, uint32_t decimal) {
    out.clear();
    const CEXIFTagBase* t = Find(tag, mask);
    if (!t) {
        error = PX_ERR_EXIFMISSING;
        return false;
    }
    t->GetValueText(out, decimal);
    return true;
}

// A miss leaves -1, -1 and 0 in the outputs and does not touch error. In flags, bit 0 means the
// tag came from a TIFF directory and bit 1 that its data was big-endian.
bool CPXEXIFReader::GetTagPos(uint32_t tag, uint32_t mask, int32_t* entryOffset, int32_t* offsetBase,
                              uint32_t* flags) const {
    *entryOffset = -1;
    *offsetBase = -1;
    *flags = 0;
    const CEXIFTagBase* t = Find(tag, mask);
    if (!t) return false;
    *entryOffset = t->entryOffset;
    *offsetBase = t->offsetBase;
    *flags = (t->fromTiffDirectory ? 1u : 0u) | (t->bigEndian ? 2u : 0u);
    return true;
}

// One pass counts the selected tags and a second fills 8-byte records: tag number, list bit, type,
// count. Tag 0x010F in list 0 with type 2 and count 6 becomes 0F 01 01 02 06 00 00 00. The caller
// frees the block.
bool CPXEXIFReader::GetTagList(HGLOBAL* records, uint32_t* count, uint32_t mask) const {
    uint64_t n = 0;
    for (int i = 0; i < kExifListCount; ++i) {
        if (mask & (1u << i)) n += lists_[i].Size();
    }
    HGLOBAL h = px::AllocGlobalZeroed(8 * n);
    if (!h) return false;
    uint8_t* p = static_cast<uint8_t*>(h);
    for (int i = 0; i < kExifListCount; ++i) {
        if (!(mask & (1u << i))) continue;
        for (const CEXIFTagBase* t : lists_[i].Items()) {
            std::memcpy(p, &t->tag, 2);
            p[2] = static_cast<uint8_t>(1u << i);
            p[3] = static_cast<uint8_t>(t->type);
            std::memcpy(p + 4, &t->count, 4);
            p += 8;
        }
    }
    *records = h;
    *count = static_cast<uint32_t>(n);
    return true;
}

std::string& CPXEXIFReader::GetTagListText(std::string& out, uint32_t mask, uint32_t decimal) const {
    out.clear();
    for (int i = 0; i < kExifListCount; ++i) {
        // The mask has two roles: low bits choose lists, while 0x300 passes the text format on.
        // TagListText appends, so the lists follow one another in out.
        if (mask & (1u << i)) TagListText(lists_[i], out, mask & 0x300, decimal);
    }
    return out;
}

// The thumbnail is lent, not copied: the caller must not free it, and it is gone after Clear or a
// load that replaces it. A known tag whose block is absent returns false without setting error.
bool CPXEXIFReader::GetBlock(uint32_t tag, HGLOBAL* block, uint32_t* size) {
    if (tag == kTagThumbnailBlock) {
        *block = thumbnail_;
        *size = thumbnailSize_;
    } else if (tag == kTagUserCommentBlock) {
        // The caller gets a copy of its own to free; the reader's block stays
        // with the reader, so neither side can free the other's.
        *block = userComment_ ? CopyBlock(userComment_, userCommentSize_) : nullptr;
        *size = *block ? userCommentSize_ : 0;
        if (userComment_ && !*block) error = PX_ERR_OUTOFMEMORY;
    } else {
        error = PX_ERR_EXIFMISSING;
        return false;
    }
    return *block != nullptr;
}
