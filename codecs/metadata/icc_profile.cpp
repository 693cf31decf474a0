// Embedded ICC profile extraction.
#include "codecs/metadata/icc_profile.h"

#include <cstring>
#include <vector>

#include "codecs/file_type.h"
#include "codecs/jpeg/jpeg_icc_chunks.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/metadata/photoshop_resources.h"
#include "codecs/png/png_text.h"
#include "core/containers.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace {

// Finds the ICC profile embedded in a JPEG, PNG, TIFF or Photoshop file and hands it out as a
// global memory block. Extract guesses the file type, rewinds the source and lets the branch for
// that type gather the bytes, which ToGlobal then copies into the block. JPEG needs an extra step,
// since a profile may be split over several APP2 segments that JoinJpegIccChunks puts together. A
// block that was handed out belongs to the caller.
constexpr uint8_t kJpegApp2 = 0xE2;
constexpr uint32_t kSegmentHeaderSize = 4;
constexpr char kIccSignature[] = "ICC_PROFILE";  // 11 bytes and a zero

// The outputs are set only after the copy, so a failed allocation leaves them as they were.
bool ToGlobal(const uint8_t* data, uint32_t size, HGLOBAL* profile, uint32_t* out, uint32_t& error) {
    HGLOBAL h = px::AllocGlobalZeroed(size);
    if (!h) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    std::memcpy(h, data, size);
    *profile = h;
    *out = size;
    return true;
}

}  // namespace

namespace px {

// Works in three passes: file each segment under its sequence number, add up the sizes while
// looking for gaps, then copy. The segments may therefore stand in any order in the file.
bool JoinJpegIccChunks(const PXPtrVector<CFileDataTag>& markers, PXArray<unsigned char>& profile,
                       OperationStatus& st) {
    profile.Release();
    // chunks[seq - 1]: the payload of chunk number seq.
    std::vector<const CFileDataTag*> chunks;
    uint32_t count = 0;
    for (const CFileDataTag* seg : markers.Items()) {
        if (!seg || seg->id != kJpegApp2) continue;
        const uint32_t n = seg->data.Count();
        // Besides the segment header this asks for the 12 signature bytes, the sequence number,
        // the total and at least one byte of profile: 19 bytes pass, 18 are skipped.
        if (n < kSegmentHeaderSize + 15) continue;
        const uint8_t* payload = seg->data.Data() + kSegmentHeaderSize;
        if (std::memcmp(payload, kIccSignature, 11) != 0) continue;
        const uint32_t seq = payload[12], total = payload[13];
        // The first chunk fixes the total for all others. A total of 0 is refused here, so that a
        // count of 0 after the loop can only mean that no chunk was found.
        if (count == 0) {
            count = total;
            if (count == 0) return SetError(st, PX_ERR_READ);
            chunks.assign(count, nullptr);
        }
        // With a total of 3, a chunk numbered 0 or 4, a second chunk 2, or one that claims a total
        // of 4 ends the join.
        if (total != count || seq == 0 || seq > count || chunks[seq - 1]) return SetError(st, PX_ERR_READ);
        chunks[seq - 1] = seg;
    }
    if (count == 0) return false;
    uint64_t size = 0;
    for (const CFileDataTag* seg : chunks) {
        // An empty slot is a missing number, as when only chunks 1 and 3 of 3 are present.
        if (!seg) return SetError(st, PX_ERR_READ);
        size += seg->data.Count() - kSegmentHeaderSize - kIccChunkHeaderSize;
    }
    if (size > 0xFFFFFFFFull || !profile.Resize(static_cast<uint32_t>(size))) return SetError(st, PX_ERR_OUTOFMEMORY);
    uint8_t* dst = profile.Data();
    for (const CFileDataTag* seg : chunks) {
        const uint32_t skip = kSegmentHeaderSize + kIccChunkHeaderSize;
        const uint32_t n = seg->data.Count() - skip;
        std::memcpy(dst, seg->data.Data() + skip, n);
        dst += n;
    }
    return true;
}

}  // namespace px

bool CPXICCProfileMain::Extract(CPXIO& source, uint32_t page, HGLOBAL* profile, uint32_t* size) {
    OperationStatus guess;
    const uint32_t type = px::GuessFileTypeFromSource(guess, &source);
    error = guess.error;
    // Guessing the type reads from the source, so the position is put back before a format reader
    // starts.
    if (!source.Seek(0, CPXIO::kSeekStart)) {
        error = PX_ERR_READ;
        return false;
    }
    switch (type) {
        case kFileTypeJpeg: {
            *profile = nullptr;
            *size = 0;
            JpegThreadSettings group;  // private, so that the thread's marker lists stay untouched
            OperationStatus st;
            if (!px::ReadJpegMarkers(st, &source, group)) {
                error = st.error;
                return false;
            }
            PXArray<unsigned char> joined;
            const bool ok = px::JoinJpegIccChunks(group.inputMarkers, joined, st);
            error = st.error;
            if (!ok || joined.Empty()) return false;
            return ToGlobal(joined.Data(), joined.Count(), profile, size, error);
        }
        case kFileTypePng: {
            PXArray<unsigned char> bytes;
            OperationStatus st;
            if (!ReadPngIccProfile(&source, bytes, st)) {
                error = st.error;
                return false;
            }
            // Reading can succeed without finding a profile, which gets its own code so that the
            // caller can tell it from a damaged file.
            if (bytes.Empty()) {
                error = PX_ERR_NOICCPROFILE;
                return false;
            }
            error = 0;
            return ToGlobal(bytes.Data(), bytes.Count(), profile, size, error);
        }
        case kFileTypeTiff: {
            *profile = nullptr;
            *size = 0;
            PXArray<unsigned char> bytes;
            OperationStatus st;
            if (!px::ReadTiffTagBytes(source, page, px::kTiffTagIccProfile, bytes, st)) {
                error = st.error;
                return false;
            }
            error = 0;
            return ToGlobal(bytes.Data(), bytes.Count(), profile, size, error);
        }
        case kFileTypePsd: {
            *profile = nullptr;
            *size = 0;
            CPXPSDResourceManager manager;
            if (!manager.FillFromSource(source, page, 0)) {
                error = manager.error;
                return false;
            }
            const PsdResource* r = manager.FindResource(px::kPsdResourceIcc);
            // A resource that is present but has no data is reported just like a missing one.
            if (!r || r->DataSize() == 0) {
                error = PX_ERR_PSDRESOURCE;
                return false;
            }
            error = 0;
            return ToGlobal(r->Data(), r->DataSize(), profile, size, error);
        }
        default:
            error = PX_ERR_BADARG;
            return false;
    }
}
