/*
 * Cuts a colour profile into the APP2 payloads a JPEG file carries it in, and keeps the thread's
 * profile that such chunks are made from. Each payload is complete with signature and numbering,
 * so a writer only has to add the marker and the length.
 */
#include "codecs/jpeg/jpeg_icc_chunks.h"

#include <cstring>
#include <new>

#include "px6/px6_errors.h"

namespace px {

bool BuildIccChunks(const PXArray<unsigned char>& profile, PXPtrVector<PXArray<unsigned char>>& chunks,
                    OperationStatus& st) {
    chunks.Clear();
    const uint32_t size = profile.Count();
    if (size == 0 || !profile.Data()) return false;
    // Rounds up: 65519 bytes make one chunk, 65520 make two.
    const uint32_t count = (size + kIccChunkMaxData - 1) / kIccChunkMaxData;
    if (count > kIccMaxChunks) {
        // The one-byte count cannot say how many chunks there are.
        st.error = PX_ERR_BADARG;
        return false;
    }
    // Eleven letters and the terminating zero, which belongs to the signature.
    static const char kSignature[12] = "ICC_PROFILE";
    uint32_t offset = 0;
    for (uint32_t k = 1; k <= count; ++k) {
        // A profile of 100000 bytes gives chunks of 65519 and 34481.
        const uint32_t n = size - offset < kIccChunkMaxData ? size - offset : kIccChunkMaxData;
        PXArray<unsigned char>* chunk = new (std::nothrow) PXArray<unsigned char>();
        if (!chunk || !chunk->Resize(n + kIccChunkHeaderSize)) {
            delete chunk;
            chunks.Clear();
            st.error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        unsigned char* p = chunk->Data();
        std::memcpy(p, kSignature, sizeof kSignature);
        p[12] = static_cast<unsigned char>(k);
        p[13] = static_cast<unsigned char>(count);
        std::memcpy(p + kIccChunkHeaderSize, profile.Data() + offset, n);
        offset += n;
        try {
            chunks.Add(chunk);
        } catch (...) {
            // The list did not take the chunk, so it is still this function's to delete.
            delete chunk;
            chunks.Clear();
            st.error = PX_ERR_OUTOFMEMORY;
            return false;
        }
    }
    return true;
}

bool SetOutputIccProfile(ThreadState& ts, const uint8_t* data, uint32_t length, OperationStatus& st) {
    // The old profile goes first, so a failed Assign does not bring it back.
    ts.outputIccProfile.Release();
    if (!data || length == 0) return true;
    if (!ts.outputIccProfile.Assign(data, length)) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

}  // namespace px
