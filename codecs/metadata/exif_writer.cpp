// The EXIF writer: tags, thumbnail and the block builder.
#include "codecs/metadata/exif_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/metadata/exif_bytes.h"
#include "codecs/metadata/exif_reader.h"
#include "core/errors.h"

using CPXEXIFData::CEXIFTagBase;

namespace {

// Collects tags in five lists with an optional thumbnail and turns them into one EXIF block.
// AddTag, SetThumbnail and CopyFromReader fill the lists; BuildBlock adds the pointer tags, sorts,
// computes the size, writes the directories one after another and finally puts the real offsets
// into the pointers with FixUp. Offsets inside the block count from the TIFF header, not from the
// start of the block. BuildBlock changes the lists: its pointer tags stay in them, and
// SetPointerTag replaces them in the next build.
enum : uint16_t {
    kTagExifOffset = 34665,
    kTagGpsOffset = 34853,
    kTagInteropOffset = 40965,
    kTagThumbOffset = 513,
    kTagThumbLength = 514,
};

// Four reserved bytes and the six bytes of "Exif", 0, 0 come before the TIFF header.
constexpr uint32_t kTiffHeaderPos = 10;

// TIFF wants the entries of a directory in ascending tag order. The sort is stable, so tags with
// the same number keep their order in the list.
void SortByTag(EXIFTagList& list) {
    std::stable_sort(list.Items().begin(), list.Items().end(),
                     [](const CEXIFTagBase* a, const CEXIFTagBase* b) { return a->tag < b->tag; });
}

}  // namespace

CPXEXIFWriter::CPXEXIFWriter(uint32_t flags) : byteOrder_(flags & 1) {}

EXIFTagList* CPXEXIFWriter::ListOf(uint32_t directory) {
    switch (directory) {
        case kExifDirIfd0: return &ifd0_;
        case kExifDirIfd1: return &ifd1_;
        case kExifDirExif: return &exif_;
        case kExifDirInterop: return &interop_;
        case kExifDirGps: return &gps_;
        default: return nullptr;
    }
}

bool CPXEXIFWriter::AddTag(uint16_t tag, uint32_t type, uint32_t count, const void* values, uint32_t directory) {
    error = 0;
    EXIFTagList* list = ListOf(directory);
    // A null pointer means removal, so this test comes before the checks of type and count, which
    // do not matter then.
    if (!values) {
        if (!list) {
            error = PX_ERR_BADARG;
            return false;
        }
        RemoveTag(*list, tag);
        return true;
    }
    if (!list || type < 1 || type > 12 || count == 0) {
        error = PX_ERR_BADARG;
        return false;
    }
    CEXIFTagBase* t = CPXEXIFData::MakeTagForType(static_cast<uint16_t>(type));
    if (!t) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    if (type == CPXEXIFData::kTypeAscii) {
        // The caller's text is zero-terminated; the count becomes its length + 1.
        count = static_cast<uint32_t>(std::strlen(static_cast<const char*>(values))) + 1;
    }
    t->AddValues(&values, count, 0);
    if (t->ValueCount() == 0) {  // the values could not be kept
        delete t;
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    t->tag = tag;
    t->type = static_cast<uint16_t>(type);
    t->count = count;
    t->valueField = 0xFFFFFFFFu;
    t->bigEndian = static_cast<uint8_t>(byteOrder_);
    t->writeAsUndefined = type == CPXEXIFData::kTypeUndefined ? 1 : 0;
    try {
        AddOrReplaceTag(*list, t);
    } catch (...) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

bool CPXEXIFWriter::SetThumbnail(const uint8_t* data, uint32_t size) {
    error = 0;
    if (!data || size == 0) {
        error = PX_ERR_BADARG;
        return false;
    }
    try {
        thumbnail_.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        thumbnail_.clear();
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

bool CPXEXIFWriter::CopyFromReader(const CPXEXIFReader& reader) {
    error = 0;
    EXIFTagList* mine[] = {&ifd0_, &exif_, &interop_, &ifd1_, &gps_};
    // Entry i of the array is paired with list i of the reader, so the array must keep the
    // reader's numbering. It differs from the directory argument of AddTag: IFD1 is 3 here but 1
    // there.
    for (int i = 0; i < 5; ++i) {
        if (!CopyTagList(*mine[i], reader.List(i))) error = PX_ERR_OUTOFMEMORY;
    }
    byteOrder_ = reader.IsBigEndian() ? 1 : 0;
    if (reader.Thumbnail() && reader.ThumbnailSize() > 0) {
        const uint8_t* p = static_cast<const uint8_t*>(reader.Thumbnail());
        try {
            thumbnail_.assign(p, p + reader.ThumbnailSize());
        } catch (const std::bad_alloc&) {
            error = PX_ERR_OUTOFMEMORY;
        }
    }
    return true;
}

// The new tag is made and filled before the old ones are removed, so a failure up to that point
// leaves the list as it was. Once added, the tag belongs to the list, and the returned pointer
// serves only for the later FixUp.
CEXIFTagBase* CPXEXIFWriter::SetPointerTag(EXIFTagList& list, uint16_t tag, uint32_t value) {
    CEXIFTagBase* t = CPXEXIFData::MakeTagForType(CPXEXIFData::kTypeLong);
    if (!t) return nullptr;
    const void* p = &value;
    t->AddValues(&p, 1, 0);
    if (t->ValueCount() != 1) {
        delete t;
        return nullptr;
    }
    t->tag = tag;
    t->count = 1;
    t->valueField = 0xFFFFFFFFu;
    t->bigEndian = static_cast<uint8_t>(byteOrder_);
    // Lists copied from a reader may hold the number more than once; a
    // stale pointer must not be written next to the real one.
    while (HasTag(list, tag)) RemoveTag(list, tag);
    try {
        list.Add(t);
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

// Works on a tag whose entry has already been written: entryOffset says where, and a negative one
// means there is nothing to rewrite. Null is accepted because BuildBlock passes it for directories
// that are absent. A single LONG fits in the entry's own four-byte value field, so no value area
// is needed.
void CPXEXIFWriter::FixUp(CEXIFTagBase* t, uint32_t value, uint8_t* base, uint32_t blockSize, bool bigEndian) {
    if (!t || t->entryOffset < 0) return;
    t->ClearValues();
    const void* p = &value;
    t->AddValues(&p, 1, 0);
    uint32_t extra = 0;
    t->Write(base, static_cast<uint32_t>(t->entryOffset), 0, blockSize, &extra, bigEndian ? 1 : 0);
}

bool CPXEXIFWriter::BuildBlock(HGLOBAL* block, uint32_t* size, bool bigEndianBlock) {
    error = 0;
    // This has to be tested before the pointer tags go in, since afterwards IFD0 would never be
    // empty.
    if (ifd0_.Empty() || exif_.Empty()) {
        error = PX_ERR_EXIFWRITE;
        return false;
    }
    const bool hasThumb = !thumbnail_.empty();
    // The pointers enter with the value 0 because their entries must be counted before any offset
    // can be computed. With a thumbnail, tags 513 and 514 also make sure that IFD1 is not empty,
    // so the branch that copies the thumbnail is reached.
    CEXIFTagBase* exifPointer = SetPointerTag(ifd0_, kTagExifOffset, 0);
    CEXIFTagBase* interopPointer = interop_.Empty() ? nullptr : SetPointerTag(exif_, kTagInteropOffset, 0);
    CEXIFTagBase* gpsPointer = gps_.Empty() ? nullptr : SetPointerTag(ifd0_, kTagGpsOffset, 0);
    CEXIFTagBase* thumbPointer = hasThumb ? SetPointerTag(ifd1_, kTagThumbOffset, 0) : nullptr;
    CEXIFTagBase* thumbLength =
        hasThumb ? SetPointerTag(ifd1_, kTagThumbLength, static_cast<uint32_t>(thumbnail_.size())) : nullptr;
    if (!exifPointer || (!interop_.Empty() && !interopPointer) || (!gps_.Empty() && !gpsPointer) ||
        (hasThumb && (!thumbPointer || !thumbLength))) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    EXIFTagList* lists[] = {&ifd0_, &exif_, &interop_, &gps_, &ifd1_};
    // Sorting moves only the pointers in the lists, so exifPointer and the others still refer to
    // the same tags.
    for (EXIFTagList* l : lists) SortByTag(*l);

    const uint64_t e0 = ExtraDataSize(ifd0_), e1 = ExtraDataSize(exif_), ei = ExtraDataSize(interop_),
                   eg = ExtraDataSize(gps_), em = ExtraDataSize(ifd1_);
    const uint64_t tags = ifd0_.Size() + exif_.Size() + interop_.Size() + gps_.Size() + ifd1_.Size();
    // A directory takes 6 bytes (entry count and next link) plus 12 per tag. The 22 covers the
    // 8-byte header, IFD0 and EXIF (20) and 2 more, which is why IFD1 adds only 4. With 3 tags in
    // IFD0, 2 in EXIF and no value areas, s is 22 + 60 = 82, while the directories end at 80.
    uint64_t s = 22 + 12 * tags + e0 + e1 + ei + eg + em + thumbnail_.size();
    if (!interop_.Empty()) s += 6;
    if (!gps_.Empty()) s += 6;
    if (!ifd1_.Empty()) s += 4;
    // The entry count of a directory is a 16-bit field.
    if (ifd0_.Size() > 0xFFFF || exif_.Size() > 0xFFFF || interop_.Size() > 0xFFFF || gps_.Size() > 0xFFFF ||
        ifd1_.Size() > 0xFFFF || s + kTiffHeaderPos >= px::kGlobalAllocLimit) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    HGLOBAL h = px::AllocGlobalZeroed(s + kTiffHeaderPos);
    if (!h) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    const uint32_t blockSize = static_cast<uint32_t>(s);
    const uint8_t be = bigEndianBlock ? 1 : 0;
    uint8_t* blockBytes = static_cast<uint8_t*>(h);
    uint8_t* base = blockBytes + kTiffHeaderPos;
    try {
        std::memcpy(blockBytes + 4, "Exif\0\0", 6);
        std::memcpy(base, be ? "MM" : "II", 2);
        px::PutU16(base + 2, 42, be);
        px::PutU32(base + 4, 8, be);

        // IFD0, its value area, then the EXIF directory.
        uint32_t entry = 8;
        // The value area starts behind the entries and the next link: with 3 tags at 8 + 2 + 36 +
        // 4 = 50. WriteIFD advances both positions, which leaves entry at 46, the place of the
        // link to IFD1.
        uint32_t data = 8 + 2 + 12 * static_cast<uint32_t>(ifd0_.Size()) + 4;
        WriteIFD(ifd0_, base, &entry, &data, blockSize, be);
        const uint32_t ifd0Next = entry;
        const uint32_t oExif = 8 + 2 + 12 * static_cast<uint32_t>(ifd0_.Size()) + 4 + static_cast<uint32_t>(e0);

        // Writes a directory that nothing follows in the chain, so its next link is 0.
        auto writeDir = [&](EXIFTagList& list, uint32_t at) {
            uint32_t ep = at;
            uint32_t dp = at + 2 + 12 * static_cast<uint32_t>(list.Size()) + 4;
            WriteIFD(list, base, &ep, &dp, blockSize, be);
            px::PutU32(base + ep, 0, be);
            return dp;  // where the directory's written values end
        };
        writeDir(exif_, oExif);
        // Each offset is computed from the sizes, not from where the previous write ended. With
        // oExif at 70, 2 EXIF tags and 10 bytes of values, this gives 70 + 2 + 24 + 4 + 10 = 110.
        // ExtraDataSize must therefore agree with what WriteIFD stores, or directories would
        // overlap.
        const uint32_t oInterop = oExif + 2 + 12 * static_cast<uint32_t>(exif_.Size()) + 4 + static_cast<uint32_t>(e1);
        uint32_t oGps = oInterop + static_cast<uint32_t>(ei);
        if (!interop_.Empty()) {
            writeDir(interop_, oInterop);
            oGps += 6 + 12 * static_cast<uint32_t>(interop_.Size());
        }
        uint32_t oIfd1 = oGps + static_cast<uint32_t>(eg);
        if (!gps_.Empty()) {
            writeDir(gps_, oGps);
            oIfd1 += 6 + 12 * static_cast<uint32_t>(gps_.Size());
        }
        uint32_t thumbPos = 0;
        if (!ifd1_.Empty()) {
            uint32_t dp = writeDir(ifd1_, oIfd1);
            if (hasThumb) {
                // The thumbnail follows directly where the values of IFD1 really ended, so the
                // room left is checked against that position.
                if (static_cast<uint64_t>(dp) + thumbnail_.size() > blockSize) {
                    throw PXException("Out of bounds in EXIF tag write", PX_ERR_UNSUPPORTED);
                }
                std::memcpy(base + dp, thumbnail_.data(), thumbnail_.size());
                thumbPos = dp;
            }
        }
        // The link could not be written together with IFD0, because the place of IFD1 depends on
        // all the directories before it.
        px::PutU32(base + ifd0Next, ifd1_.Empty() ? 0 : oIfd1, be);

        FixUp(exifPointer, oExif, base, blockSize, be);
        FixUp(interopPointer, oInterop, base, blockSize, be);
        FixUp(gpsPointer, oGps, base, blockSize, be);
        // 0 can stand for "no thumbnail written" because the TIFF header occupies that offset. The
        // length tag needs no fix, as its value was known from the start.
        if (thumbPos) FixUp(thumbPointer, thumbPos, base, blockSize, be);
    } catch (const PXException& e) {
        AddErrorMessage(e.what(), PX_ERR_UNSUPPORTED, 3);
        GlobalFree(h);
        error = PX_ERR_UNSUPPORTED;
        return false;
    } catch (...) {
        GlobalFree(h);
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    *block = h;
    *size = blockSize + kTiffHeaderPos;
    return true;
}
