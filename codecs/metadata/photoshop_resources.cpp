// Photoshop resource parser, manager and the reading of a file's block.
#include "codecs/metadata/photoshop_resources.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/file_type.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/tiff/tiff_reader.h"
#include "codecs/tiff/tiff_tags.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "formats/psd/psd_header.h"

namespace {

constexpr uint8_t kJpegApp13 = 0xED;
constexpr uint32_t kSegmentHeaderSize = 4;  // 0xFF, code, u16 length
// Block sizes end up in 32-bit counts, so totals are summed in 64 bits and held against this limit
// before they are narrowed.
constexpr uint64_t kMaxBlock = 0xFFFFFFFFull;

// Each byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up by 24
// as an int would reach the sign bit. The bytes 00 00 04 04 give 1028.
uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Data() is worked out from the bytes and headerSize, so copying both is enough for the clone to
// point into its own storage. Null means that the object or its bytes could not be allocated.
std::unique_ptr<PsdResource> CloneResource(const PsdResource& r) {
    std::unique_ptr<PsdResource> copy(new (std::nothrow) PsdResource);
    if (!copy) return nullptr;
    copy->id = r.id;
    copy->headerSize = r.headerSize;
    copy->dataSize = r.dataSize;
    copy->name = r.name;
    if (!r.bytes.Empty() && !copy->bytes.Assign(r.bytes.Data(), r.bytes.Count())) return nullptr;
    return copy;
}

// The handle itself is used as the destination address, which holds only for fixed global memory,
// so the allocation must be of that kind. A null result means there was no memory.
HGLOBAL CopyToGlobal(const void* data, uint32_t size) {
    HGLOBAL h = px::AllocGlobalZeroed(size);
    if (h && size) std::memcpy(h, data, size);
    return h;
}

// Joins the blocks of every APP13 segment with the "Photoshop 3.0" prefix,
// in file order (large blocks are split over several segments).
bool ReadJpegBlock(CPXIO& source, PXArray<unsigned char>& out, OperationStatus& st) {
    JpegThreadSettings group;  // private, so that the thread's marker lists stay untouched
    if (!px::ReadJpegMarkers(st, &source, group)) return false;
    // 4 + 14 = 18: the marker data still carries its segment header, so the resource bytes start
    // at offset 18.
    constexpr uint32_t kSkip = kSegmentHeaderSize + px::kPhotoshopPrefixSize;
    // These pointers refer to markers owned by group, which has to outlive the copying below.
    // Collecting them first gives the total, so the output is sized once.
    std::vector<const CFileDataTag*> parts;
    uint64_t total = 0;
    for (const CFileDataTag* seg : group.inputMarkers.Items()) {
        if (!seg || seg->id != kJpegApp13 || seg->data.Count() < kSkip) continue;
        // Thirteen characters are compared; the fourteenth byte, the prefix's zero, is skipped
        // without being looked at.
        if (std::memcmp(seg->data.Data() + kSegmentHeaderSize, px::kPhotoshopPrefix, 13) != 0) continue;
        parts.push_back(seg);
        total += seg->data.Count() - kSkip;
    }
    if (parts.empty() || total == 0) return false;  // no block; no error
    if (total > kMaxBlock || !out.Resize(static_cast<uint32_t>(total))) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    uint8_t* dst = out.Data();
    for (const CFileDataTag* seg : parts) {
        const uint32_t n = seg->data.Count() - kSkip;
        std::memcpy(dst, seg->data.Data() + kSkip, n);
        dst += n;
    }
    return true;
}

// The IPTC tag is often stored as 32-bit values; libtiff hands those of a
// file of the other byte order back in host order, which reverses every
// four bytes of the datasets. Datasets start with 0x1C, so a block that
// starts with the reversed form is turned back.
void RestoreIptcTagBytes(PXArray<unsigned char>& block) {
    const uint32_t n = block.Count();
    // For example, a dataset that starts 1C 02 05 00 arrives as 00 05 02 1C, and the two swaps
    // restore it. A block that already starts with 0x1C is left alone, even when its fourth byte
    // is 0x1C as well, and so is one that is not made of whole groups of four.
    if (n < 4 || n % 4 != 0 || block[0] == 0x1C || block[3] != 0x1C) return;
    for (uint32_t i = 0; i < n; i += 4) {
        std::swap(block[i], block[i + 3]);
        std::swap(block[i + 1], block[i + 2]);
    }
}

}  // namespace

namespace px {

bool ReadTiffTagBytes(CPXIO& source, uint32_t page, uint32_t tag, PXArray<unsigned char>& out, OperationStatus& st) {
    // Emptied first, so that a reader that cannot be created leaves no bytes of an earlier call
    // behind.
    out.Release();
    OperationScope depth;
    PXTiffReader* reader = CreateTiffReader(st, &source, page, 0);
    if (!reader) return false;
    // The result is kept rather than returned at once, because the reader has to be destroyed
    // after a failed read too.
    const bool ok = ReadTiffBinaryTagOnReader(reader, tag, out, st) != FALSE;
    DestroyTiffReader(reader);
    return ok;
}

}  // namespace px

// ---- parser ----

bool CPXPSDResourceParser::Wanted(uint16_t id) const {
    return wanted_.empty() || std::find(wanted_.begin(), wanted_.end(), id) != wanted_.end();
}

// Reads one resource at or after pos. Only kRead moves pos behind the resource and raises the
// count; other results may leave pos at the signature where reading stopped. Offsets are 64-bit,
// so even a stored data size of 0xFFFFFFFF cannot wrap the sums, and each field is checked against
// size before it is read.
CPXPSDResourceParser::Step CPXPSDResourceParser::ReadOne(const uint8_t* data, uint32_t size, uint64_t& pos,
                                                         bool store) {
    // The next signature; bytes in front of it are skipped.
    while (pos + 4 < size && std::memcmp(data + pos, "8BIM", 4) != 0) ++pos;
    // At least one byte has to follow the signature. With size 20, "8BIM" at offset 16 therefore
    // counts as no signature, not as a damaged header, and the block still ends cleanly.
    if (pos + 4 >= size) return Step::kNoSignature;
    const uint64_t start = pos;
    uint64_t p = pos + 4;
    if (p + 2 > size) return Step::kDamaged;
    const uint16_t id = static_cast<uint16_t>((data[p] << 8) | data[p + 1]);
    p += 2;
    if (p + 1 > size) return Step::kDamaged;
    // The field's size rounds 1 + L up to an even number: L = 0 gives 2, L = 3 gives 4 and L = 4
    // gives 6.
    const uint32_t nameLength = data[p];
    // The name field (length byte and name) is padded to an even size.
    const uint64_t nameField = (1u + nameLength + 1u) & ~1u;
    // Once this holds, the name lies wholly inside the block, which the later copy from nameStart
    // relies on.
    if (p + nameField > size) return Step::kDamaged;
    const uint64_t nameStart = p + 1;
    p += nameField;
    if (p + 4 > size) return Step::kDamaged;
    const uint32_t dataSize = Be32(data + p);
    p += 4;
    const uint64_t headerSize = p - start;
    // The pad byte is part of the total, so a last resource with 5 data bytes and no pad byte
    // after them is reported as kPastEnd.
    const uint64_t total = headerSize + dataSize + (dataSize & 1u);
    if (start + total > size) return Step::kPastEnd;
    if (store && Wanted(id)) {
        std::unique_ptr<PsdResource> r(new (std::nothrow) PsdResource);
        // The exception is caught neither here nor in ParseBlock, so running out of memory reaches
        // the caller as std::bad_alloc and not as an error code.
        if (!r || !r->bytes.Assign(data + start, static_cast<uint32_t>(total))) throw std::bad_alloc();
        r->id = id;
        r->headerSize = static_cast<uint32_t>(headerSize);
        r->dataSize = dataSize;
        // Assigned by length, so zero bytes inside the name are kept.
        r->name.assign(reinterpret_cast<const char*>(data + nameStart), nameLength);
        output_->push_back(std::move(r));
    }
    // Resources that were not stored are counted too, so Count() can exceed the size of the output
    // list when ids were named or nothing is kept.
    ++count_;
    pos = start + total;
    return Step::kRead;
}

bool CPXPSDResourceParser::ParseBlock(const uint8_t* data, uint32_t size, uint32_t flags) {
    error = 0;
    count_ = 0;
    // Done before the arguments are checked, so a refused call also drops the results of an
    // earlier one.
    if (output_) output_->clear();
    if (!data) {
        error = PX_ERR_BADARG;
        return false;
    }
    // Five bytes is the least in which ReadOne can accept a signature, and it also guarantees that
    // the loop below runs at least once.
    if (size < 5) {
        error = PX_ERR_PSDRESOURCESHORT;
        return false;
    }
    const bool store = (flags & kExamineOnly) == 0 && output_ != nullptr;
    uint64_t pos = 0;
    Step step = Step::kRead;
    // When a resource ends exactly at size the loop stops with step still kRead, which is the
    // other clean ending beside kNoSignature.
    while (pos < size) {
        step = ReadOne(data, size, pos, store);
        if (step != Step::kRead) break;
    }
    // A damaged header and a resource running past the end of the block
    // both mean a malformed block, whatever was read before them.
    if (count_ > 0 && (step == Step::kRead || step == Step::kNoSignature)) return true;
    error = PX_ERR_PSDRESOURCESHORT;
    return false;
}

// The resource belongs to the output list, so the pointer is good only while its entry stays
// there. A hit leaves error as it was.
const PsdResource* CPXPSDResourceParser::FindResource(uint16_t id) {
    if (output_) {
        for (const auto& r : *output_)
            if (r->id == id) return r.get();
    }
    error = PX_ERR_BADARG;
    return nullptr;
}

// ---- manager ----

bool CPXPSDResourceManager::AddResource(uint16_t id, const uint8_t* data, uint32_t size, const char* name) {
    error = 0;
    // NULL is refused even with a size of 0; an empty resource needs a non-null pointer.
    if (!data) {
        error = PX_ERR_BADARG;
        return false;
    }
    std::string text = name ? std::string(name) : std::string();
    // The name's length is stored in one byte, which holds at most 255.
    if (text.size() > 255) text.resize(255);
    const uint32_t nameLength = static_cast<uint32_t>(text.size());
    const uint32_t nameField = (1u + nameLength + 1u) & ~1u;
    // Signature, id, name field and data size. The name "abc" with 5 data bytes gives a name field
    // of 4, a header of 14 and a total of 14 + 5 + 1 = 20.
    const uint32_t headerSize = 4 + 2 + nameField + 4;
    const uint64_t total = uint64_t{headerSize} + size + (size & 1u);
    std::unique_ptr<PsdResource> r(new (std::nothrow) PsdResource);
    if (!r || total > kMaxBlock || !r->bytes.Resize(static_cast<uint32_t>(total))) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint8_t* p = r->bytes.Data();
    // The pad bytes after the name and the data are not written below, so this is what makes them
    // zero.
    std::memset(p, 0, r->bytes.Count());
    std::memcpy(p, "8BIM", 4);
    p[4] = static_cast<uint8_t>(id >> 8);
    p[5] = static_cast<uint8_t>(id);
    p[6] = static_cast<uint8_t>(nameLength);
    if (nameLength) std::memcpy(p + 7, text.data(), nameLength);
    // The size follows the name field: with the name "abc" it sits at offset 10 and the data at
    // 14.
    PutBe32(p + 6 + nameField, size);
    if (size) std::memcpy(p + headerSize, data, size);
    r->id = id;
    r->headerSize = headerSize;
    r->dataSize = size;
    r->name = std::move(text);
    resources_.push_back(std::move(r));
    return true;
}

bool CPXPSDResourceManager::CopyFrom(const CPXPSDResourceManager& other) {
    error = 0;
    // Copying onto itself would gain nothing, and a failed allocation would empty the list.
    if (&other == this) return true;
    PsdResourceList copies;
    for (const auto& r : other.resources_) {
        std::unique_ptr<PsdResource> c = CloneResource(*r);
        if (!c) {
            resources_.clear();
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        copies.push_back(std::move(c));
    }
    // The copies are complete before the old list is touched; after the swap the old resources are
    // freed together with the local list.
    resources_.swap(copies);
    return true;
}

bool CPXPSDResourceManager::RemoveResource(uint16_t id) {
    error = 0;
    for (auto it = resources_.begin(); it != resources_.end(); ++it) {
        if ((*it)->id == id) {
            // Erasing destroys the resource, so pointers to it from FindResource end here. The
            // return must follow at once because the iterator is no longer valid.
            resources_.erase(it);
            return true;
        }
    }
    error = PX_ERR_PSDRESOURCE;
    return false;
}

// Error is set on a miss but not cleared on a hit. GetResource clears it first and passes on the
// code set here.
const PsdResource* CPXPSDResourceManager::FindResource(uint16_t id) {
    for (const auto& r : resources_)
        if (r->id == id) return r.get();
    error = PX_ERR_PSDRESOURCE;
    return nullptr;
}

bool CPXPSDResourceManager::GetResource(uint16_t id, HGLOBAL* data, uint32_t* size, HGLOBAL* name,
                                        uint32_t* nameSize) {
    error = 0;
    if (!data || !size || !name || !nameSize) {
        error = PX_ERR_BADARG;
        return false;
    }
    *data = nullptr;
    *size = 0;
    *name = nullptr;
    *nameSize = 0;
    const PsdResource* r = FindResource(id);
    if (!r) return false;
    // Both blocks stay in locals until neither can fail any more, so a failed call leaves the
    // caller's outputs null and zero with nothing to free.
    HGLOBAL dataBlock = nullptr;
    if (r->DataSize() > 0) {
        dataBlock = CopyToGlobal(r->Data(), r->DataSize());
        if (!dataBlock) {
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
    }
    HGLOBAL nameBlock = nullptr;
    if (!r->name.empty()) {
        nameBlock = CopyToGlobal(r->name.data(), static_cast<uint32_t>(r->name.size() + 1));
        if (!nameBlock) {
            // The caller has not been given this block yet, so it would leak if it were not freed
            // here.
            if (dataBlock) GlobalFree(dataBlock);
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        static_cast<char*>(nameBlock)[r->name.size()] = '\0';
    }
    *data = dataBlock;
    *size = r->DataSize();
    *name = nameBlock;
    *nameSize = static_cast<uint32_t>(r->name.size());
    return true;
}

bool CPXPSDResourceManager::GetResourceList(HGLOBAL* ids, uint32_t* count) {
    error = 0;
    if (!ids || !count) {
        error = PX_ERR_BADARG;
        return false;
    }
    *ids = nullptr;
    *count = 0;
    HGLOBAL block = px::AllocGlobalZeroed(uint64_t{resources_.size()} * 2);
    if (!block) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint16_t* out = static_cast<uint16_t*>(block);
    // The ids are written in the machine's byte order, unlike in the stored resources, and an id
    // that occurs twice is listed twice.
    for (size_t i = 0; i < resources_.size(); ++i) out[i] = resources_[i]->id;
    *ids = block;
    *count = static_cast<uint32_t>(resources_.size());
    return true;
}

bool CPXPSDResourceManager::ExportBlock(PXArray<unsigned char>& out, uint32_t flags) {
    error = 0;
    uint64_t total = 0;
    // Each resource's bytes already include its header and padding, so the export is plain
    // concatenation.
    for (const auto& r : resources_) total += r->bytes.Count();
    if (flags & kExportLength) total += 4;
    if (flags & kExportPrefix) total += px::kPhotoshopPrefixSize;
    if (total == 0 || total > kMaxBlock || !out.Resize(static_cast<uint32_t>(total))) {
        out.Release();
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint8_t* p = out.Data();
    if (flags & kExportLength) {
        // The length covers itself and the prefix: one 20-byte resource with both flags gives 4 +
        // 14 + 20 = 38.
        PutBe32(p, static_cast<uint32_t>(total));
        p += 4;
    }
    if (flags & kExportPrefix) {
        std::memcpy(p, px::kPhotoshopPrefix, px::kPhotoshopPrefixSize);  // with its zero byte
        p += px::kPhotoshopPrefixSize;
    }
    for (const auto& r : resources_) {
        std::memcpy(p, r->bytes.Data(), r->bytes.Count());
        p += r->bytes.Count();
    }
    return true;
}

// JPEG: the joined APP13 Photoshop blocks (none: false with code 0). TIFF:
// tag 34377 of the page, or with the IPTC fallback tag 33723 (neither: the
// first read's code). PSD: the image-resource section. Other types: 5.
bool CPXPSDResourceManager::FillByType(CPXIO& source, uint32_t page, uint32_t flags, PXArray<unsigned char>& out) {
    (void)flags;
    error = 0;
    out.Release();
    OperationStatus st;
    const uint32_t type = px::GuessFileTypeFromSource(st, &source);
    // Guessing the type reads from the source, so it is rewound for the reader chosen below.
    if (!source.Seek(0, CPXIO::kSeekStart)) {
        error = PX_ERR_READ;
        return false;
    }
    switch (type) {
        case kFileTypeJpeg: {
            // The JPEG reader's own status is copied out on either result, which keeps a missing
            // block (false, code 0) apart from a failed read.
            OperationStatus js;
            const bool ok = ReadJpegBlock(source, out, js);
            error = js.error;
            return ok;
        }
        case kFileTypeTiff: {
            OperationStatus ts;
            if (px::ReadTiffTagBytes(source, page, px::kTiffTagPhotoshop, out, ts)) return true;
            if (iptcTagFallback) {
                // The fallback gets a status of its own, so that its failure does not replace the
                // code of the Photoshop tag's read.
                OperationStatus fs;
                if (source.Seek(0, CPXIO::kSeekStart) &&
                    px::ReadTiffTagBytes(source, page, px::kTiffTagIptc, out, fs)) {
                    RestoreIptcTagBytes(out);
                    return true;
                }
            }
            error = ts.error;
            return false;
        }
        case kFileTypePsd: {
            PsdOperationScope scope;
            uint32_t width = 0, height = 0, depth = 0, mode = 0;
            if (!px::ReadPsdHeader(scope, &source, &width, &height, &depth, &mode, nullptr, 0)) {
                error = scope.error;
                return false;
            }
            // The section is taken over by exchanging storage instead of copying; out was released
            // above, so the scope is left with an empty array.
            out.SwapStorage(scope.resources);
            return true;
        }
        default:
            error = PX_ERR_BADARG;
            return false;
    }
}

bool CPXPSDResourceManager::FillFromSource(CPXIO& source, uint32_t page, uint32_t flags) {
    // Cleared before the read, so a source that fails leaves an empty list and not the previous
    // file's resources.
    resources_.clear();
    PXArray<unsigned char> block;
    if (!FillByType(source, page, flags, block)) return false;
    return FillFromByteArray(block.Data(), block.Count(), flags);
}

bool CPXPSDResourceManager::FillFromByteArray(const uint8_t* data, uint32_t size, uint32_t flags) {
    resources_.clear();
    // The parser appends straight to the manager's list, so after a failure the resources read
    // before the damage remain in it. With kExamineOnly the list stays empty, even on success.
    CPXPSDResourceParser parser(&resources_);
    const bool ok = parser.ParseBlock(data, size, flags);
    error = parser.error;
    return ok;
}
