// What every JPEG operation shares: the error manager that puts libjpeg's
// message into the thread's error list, the guarded section that catches a
// libjpeg error, the source manager over a CPXIO source and the destination
// manager over a CPXIO destination, and the density of a write.
//
// libjpeg is C: an error must not unwind C++ through its frames. The error
// exit therefore records the message and longjmps back into JpegGuarded,
// which reports false. Rules for the code run under JpegGuarded (the step
// and everything libjpeg calls back into): no object with a destructor may
// be alive in those frames, and nothing allocated there may be owned only
// by a local; such work belongs before or after the guarded step.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "px6/px6_resolution.h"

class CPXIO;

namespace px {

constexpr uint32_t kJpegIoBufferSize = 4096;

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg sees only this part
    jmp_buf jump;
};

// jpeg_std_error with the library's error exit and a silent output
// procedure (warnings reach nobody); returns &em.pub for cinfo.err.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& em);

// Runs step() and returns true; when libjpeg raises an error inside it
// (its message then is in the error list with code 9) returns false.
// step must follow the rules at the top of this file.
template <typename Step>
bool JpegGuarded(JpegErrorManager& em, Step&& step) {
    if (setjmp(em.jump) != 0) return false;
    step();
    return true;
}

// Source manager record (libjpeg's public fields first).
struct JpegSourceManager {
    jpeg_source_mgr pub;
    CPXIO* source;
    uint8_t seekBackAtEnd;
    JOCTET* buffer;
    uint8_t startOfFile;
};

// Installs (or re-arms) the source manager of a decompressor. Allocates from
// libjpeg's pools, so it runs under JpegGuarded.
void JpegSetSource(j_decompress_ptr cinfo, CPXIO* source, bool seekBackAtEnd);

// A decompressor that reads the header of a source and nothing more, for
// the operations that only need its facts (dimensions, MCU size, saved
// markers). The decompressor is destroyed with the probe.
struct JpegHeaderProbe {
    enum : uint32_t {
        kSaveMarkers = 1,      // keep COM and APP1..APP14 for CollectSavedMarkers
        kOutputDimensions = 2  // run jpeg_calc_output_dimensions after the header
    };

    jpeg_decompress_struct cinfo;
    JpegErrorManager em;

    JpegHeaderProbe();
    ~JpegHeaderProbe();
    JpegHeaderProbe(const JpegHeaderProbe&) = delete;
    JpegHeaderProbe& operator=(const JpegHeaderProbe&) = delete;

    // Reads the header under the guard; false (code 9 recorded) on a libjpeg
    // error.
    bool Read(CPXIO* source, uint32_t options = 0);
};

struct JpegDestinationManager {
    jpeg_destination_mgr pub;
    CPXIO* dest;
    JOCTET* buffer;
};

// Installs the destination manager of a compressor (under JpegGuarded).
void JpegSetDestination(j_compress_ptr cinfo, CPXIO* dest);

// The JFIF density of a write.
struct JpegWriteOperation {
    int32_t xDensity = 1;
    int32_t yDensity = 1;
    uint32_t densityUnit = 0;

    // x and y truncated toward zero, unit copied; NULL gives 1, 1, 0.
    void SetResolution(const ResolutionInfo* info);
};

// The kind of colour data a decoder delivers, and the row layout the line
// reader gives the caller.
enum JpegColourKind : uint32_t {
    kJpegColourGray = 1,
    kJpegColourRgb = 2,
    kJpegColourCmyk = 3,
    kJpegColourYcck = 4,
    kJpegColourYcbcr = 5,
};

}  // namespace px
