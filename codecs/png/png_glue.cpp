/*
 * Connects libpng to CPXIO streams, the thread's error list and the progress callback. The
 * structure holders install the error and warning functions when they create a structure, and own
 * it until it is released or destroyed. A failed read or write raises a libpng error, which the
 * error function records before it jumps to the structure's jump buffer, so that buffer must be
 * set before libpng calls that can fail. The palette check and the row counter work outside this
 * path and return codes instead.
 */
#include "codecs/png/png_glue.h"

#include <cmath>

#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/progress.h"

namespace {

// libpng checks the version its callers were built against; the library
// asks for the 1.6 interface.
constexpr const char* kPngVersionText = PNG_LIBPNG_VER_STRING;

// The limits are tested before the cast because converting a double outside the int32 range is
// undefined. 72.9 gives 72, -0.5 gives 0 and 1e12 gives INT32_MAX.
int32_t TruncateResolution(double v) {
    if (!(v == v)) return 0;  // not a number
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::trunc(v));
}

}  // namespace

void PngOperation::SetResolution(const ResolutionInfo* info) {
    if (!info) {
        xResolution = 1;
        yResolution = 1;
        resolutionUnit = 0;
        return;
    }
    xResolution = TruncateResolution(info->x);
    yResolution = TruncateResolution(info->y);
    resolutionUnit = info->unit;
}

namespace px {

void PngReadData(png_structp png, png_bytep buffer, size_t length) {
    CPXIO* io = static_cast<CPXIO*>(png_get_io_ptr(png));
    // png_error does not return, so libpng never goes on with a partly filled buffer. The length
    // is checked before it is narrowed to 32 bits.
    if (!io || length > UINT32_MAX || !io->ReadExact(buffer, static_cast<uint32_t>(length))) png_error(png, "read Error");
}

void PngWriteData(png_structp png, png_bytep buffer, size_t length) {
    CPXIO* io = static_cast<CPXIO*>(png_get_io_ptr(png));
    if (!io || length > UINT32_MAX || !io->WriteBytes(buffer, static_cast<uint32_t>(length)))
        png_error(png, "Write error");
}

// Needed although empty: given NULL, libpng would use its own flush, which takes the I/O pointer
// for a FILE*.
void PngFlushData(png_structp) {}

void PngErrorHandler(png_structp png, png_const_charp message) {
    // An exception must not travel through libpng's C frames, so it ends here, before the jump.
    try {
        AddErrorMessage(message, kPngMessageCode, 3);
    } catch (...) {
        // The message is lost; the error itself still ends the operation.
    }
    // libpng requires that its error function does not return.
    png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp message) {
    try {
        AddErrorMessage(message, kPngMessageCode, 2);
    } catch (...) {
    }
}

// Meant for an empty holder, as earlier pointers would be overwritten without being destroyed.
bool PngReadStructs::Create() {
    png = png_create_read_struct(kPngVersionText, nullptr, PngErrorHandler, PngWarningHandler);
    if (!png) return false;
    info = png_create_info_struct(png);
    if (!info) {
        Destroy();
        return false;
    }
    return true;
}

void PngReadStructs::Destroy() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
}

void PngReadStructs::Release(png_structp* p, png_infop* i) {
    *p = png;
    *i = info;
    // With both pointers cleared the destructor does nothing, and destroying the structures is now
    // up to the caller.
    png = nullptr;
    info = nullptr;
}

bool PngWriteStructs::CreateWrite() {
    png = png_create_write_struct(kPngVersionText, nullptr, PngErrorHandler, PngWarningHandler);
    return png != nullptr;
}

// Needs a successful CreateWrite first; a failure here destroys the write structure as well.
bool PngWriteStructs::CreateInfo() {
    info = png_create_info_struct(png);
    if (!info) {
        Destroy();
        return false;
    }
    return true;
}

void PngWriteStructs::Destroy() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    png = nullptr;
    info = nullptr;
}

void PngWriteStructs::Release(png_structp* p, png_infop* i) {
    *p = png;
    *i = info;
    png = nullptr;
    info = nullptr;
}

uint32_t CheckPaletteIndexes(const uint8_t* row, uint32_t width, uint32_t bits, uint32_t count) {
    // When the palette covers every value the bits can express, such as 16 entries at 4 bits, no
    // index can be too large and the row is not scanned.
    if (bits == 0 || bits > 8 || count >= (1u << bits)) return 0;
    uint32_t largest = 0;
    if (bits == 8) {
        for (uint32_t x = 0; x < width; ++x) largest = row[x] > largest ? row[x] : largest;
    } else {
        const uint32_t mask = (1u << bits) - 1;
        for (uint32_t x = 0; x < width; ++x) {
            // Pixels are packed from the high bits down: at 2 bits, pixel 5 starts at bit 10,
            // which is byte 1 shifted right by 8 - 2 - 2 = 4.
            const uint32_t bit = x * bits;
            const uint32_t v = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            largest = v > largest ? v : largest;
        }
    }
    if (largest < count) return 0;
    try {
        AddErrorMessage("palette index beyond the palette", kPngMessageCode, 3);
    } catch (...) {
    }
    return PX_ERR_PNGLIB;
}

uint32_t PngRowProgress::RowDone() {
    ++rows_;
    // With 7 passes, rows 1 to 7 give 0 and row 8 gives 1. Since last_ starts at UINT64_MAX, the
    // very first row already counts as a change and reports 0.
    const uint64_t done = (rows_ - 1) / passes_;
    if (done == last_) return 0;
    last_ = done;
    return ReportProgress(static_cast<uint32_t>(done), height_);
}

}  // namespace px
