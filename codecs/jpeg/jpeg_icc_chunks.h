// An ICC profile in a JPEG file: APP2 segments whose payload is
// "ICC_PROFILE\0", the chunk's sequence number (from 1), the number of
// chunks, then up to 65519 profile bytes.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/thread_state.h"

namespace px {

constexpr uint32_t kIccChunkHeaderSize = 14;
constexpr uint32_t kIccChunkMaxData = 65519;
// The count is one byte.
constexpr uint32_t kIccMaxChunks = 255;
constexpr uint64_t kIccMaxProfileBytes = static_cast<uint64_t>(kIccChunkMaxData) * kIccMaxChunks;

// Cuts profile into chunk payloads, in sequence order (the list is cleared
// first). Returns false with st untouched when there is no profile, false
// with 5 when it needs more than 255 chunks and false with 1 when memory
// runs out (the list then empty), true when chunks were made.
bool BuildIccChunks(const PXArray<unsigned char>& profile, PXPtrVector<PXArray<unsigned char>>& chunks,
                    OperationStatus& st);

// Body of px6_SetOutputICCProfile: replaces (NULL or 0 bytes: clears) the
// thread's output profile.
bool SetOutputIccProfile(ThreadState& ts, const uint8_t* data, uint32_t length, OperationStatus& st);

}  // namespace px
