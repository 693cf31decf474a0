// The ICC profile embedded in a JPEG (APP2 chunks), PNG (iCCP), TIFF
// (tag 34675) or Photoshop file (image resource 1039).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"
#include "core/operation_status.h"

class CPXIO;

class CPXICCProfileMain {
public:
    CPXICCProfileMain() = default;
    virtual ~CPXICCProfileMain() = default;

    // The profile in a new zero-filled global block of exactly its size.
    // JPEG, TIFF and PSD set *profile and *size to 0 before they look. A
    // JPEG without chunks gives false with code 0; 5 for other file types.
    bool Extract(CPXIO& source, uint32_t page, HGLOBAL* profile, uint32_t* size);

    uint32_t error = 0;
};

namespace px {

constexpr uint32_t kTiffTagIccProfile = 34675;

// Joins the ICC chunks among the input markers of a JPEG (whole segments)
// in the order of their sequence numbers. False with code 0 when there is
// no chunk; 3 when the chunks disagree on their count, a number is out of
// range, repeated or missing; 1 no memory.
bool JoinJpegIccChunks(const PXPtrVector<CFileDataTag>& markers, PXArray<unsigned char>& profile,
                       OperationStatus& st);

}  // namespace px
