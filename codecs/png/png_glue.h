// What every PNG operation shares: the status object, libpng structures
// made with the library's error and warning functions, the I/O functions
// over CPXIO, the guarded frame and the row-progress rule.
//
// libpng is C: its errors leave through a long jump back into
// RunPngGuarded, never through a C++ exception. A step run under the guard
// therefore keeps no object with a destructor alive across a libpng call;
// everything it allocates is owned by the caller of RunPngGuarded.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>

#include "core/thread_state.h"
#include "px6/px6_png.h"

class CPXIO;

// The status of one PNG call: the error word of every body, and the pHYs
// values that the writers put in the file.
struct PngOperation : OperationStatus {
    int32_t xResolution = 1;
    int32_t yResolution = 1;
    uint32_t resolutionUnit = 0;

    // Truncates the values toward zero and copies the unit; NULL gives 1, 1, unit 0.
    void SetResolution(const ResolutionInfo* info);
};

namespace px {

// libpng reports its errors to the calling thread's error list with this code.
constexpr uint32_t kPngMessageCode = PX_ERR_PNGLIB;

// Handed to libpng.
void PngReadData(png_structp png, png_bytep buffer, size_t length);
void PngWriteData(png_structp png, png_bytep buffer, size_t length);
void PngFlushData(png_structp png);
void PngErrorHandler(png_structp png, png_const_charp message);
void PngWarningHandler(png_structp png, png_const_charp message);

// A read structure and its info structure, destroyed together.
class PngReadStructs {
public:
    PngReadStructs() = default;
    ~PngReadStructs() { Destroy(); }
    PngReadStructs(const PngReadStructs&) = delete;
    PngReadStructs& operator=(const PngReadStructs&) = delete;

    // False (error 16) when either structure could not be made.
    bool Create();
    void Destroy();
    // Hands both structures over to the caller (a line handle keeps them).
    void Release(png_structp* png, png_infop* info);

    png_structp png = nullptr;
    png_infop info = nullptr;
};

class PngWriteStructs {
public:
    PngWriteStructs() = default;
    ~PngWriteStructs() { Destroy(); }
    PngWriteStructs(const PngWriteStructs&) = delete;
    PngWriteStructs& operator=(const PngWriteStructs&) = delete;

    bool CreateWrite();
    bool CreateInfo();
    void Destroy();
    void Release(png_structp* png, png_infop* info);

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// 0, or 15 (with a message in the error list) when a row of palette
// indices of `bits` bits (1, 2, 4 or 8) holds an index of `count` or more.
// libpng's own index check only warns and skips the last pixel of a row.
uint32_t CheckPaletteIndexes(const uint8_t* row, uint32_t width, uint32_t bits, uint32_t count);

// Runs step() (returning 0 or an own error code) with libpng's jump buffer
// set. A libpng error jumps back here and gives libCode (15 for reads, 4
// for writes). step must not hold objects with destructors across libpng
// calls. Never inlined, so that the jump lands in this frame only and the
// caller's objects are untouched by it.
template <typename Step>
__attribute__((noinline)) uint32_t RunPngGuarded(png_structp png, uint32_t libCode, Step& step) {
    if (setjmp(png_jmpbuf(png))) return libCode;
    return step();
}

// The progress rule of the PNG row loops: rows are counted over all
// passes, done = rows / passes, and the callback is considered only when
// done changes.
class PngRowProgress {
public:
    PngRowProgress(uint32_t height, uint32_t passes) : height_(height), passes_(passes ? passes : 1) {}
    // Counts one row; returns 0 or PX_ERR_CANCELLED.
    uint32_t RowDone();

private:
    uint32_t height_;
    uint32_t passes_;
    uint64_t rows_ = 0;
    uint64_t last_ = UINT64_MAX;
};

}  // namespace px
