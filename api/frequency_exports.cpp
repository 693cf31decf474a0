// Exports of the FFT grids, the frequency filters and the translation finder.
// Each is argument plumbing plus one call into filters/fft/.
#include "api/export_path.h"
#include "core/errors.h"
#include "core/img_buf.h"
#include "filters/fft/fft_grid.h"
#include "filters/fft/image_translation.h"
#include "px6.h"

namespace {

// Flags value (bits 0x600) of a one-channel image of doubles; every other
// value means 8-bit samples.
constexpr uint32_t kDoubleSamples = 0x400;

// Both bits of the mask are compared, not just 0x400: flags 0x401 gives 0x400 and selects doubles,
// while 0x600 gives 0x600 and selects 8-bit samples.
bool IsDoubleImage(DWORD flags) { return (flags & 0x600u) == kDoubleSamples; }

}  // namespace

// Records under the name of the transform it serves; needs no state of its
// own beyond the error record.
PX6_EXPORT void* PX6_CALL px6_FFTAllocGrid(DWORD width, DWORD height) {
    return px::RunExport<void*>("px6_FFTTransform", nullptr,
                                [&](OperationStatus& st) -> void* { return px::AllocFftGrid(width, height, st); });
}

// Loads the caller's image into a grid, which px6_FFTAllocGrid can supply. The grid arrives as a
// bare pointer, so width and height are all this call says about its extent and must match the
// size it was allocated for.
PX6_EXPORT BOOL PX6_CALL px6_FFTTransform(const void* src, DWORD width, DWORD height, DWORD stride, void* grid,
                                          DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        auto* cells = static_cast<px::FftCell*>(grid);
        // The flags alone decide how src is read. The pointer is untyped, so a wrong flag makes
        // the loader take doubles for bytes or bytes for doubles.
        if (IsDoubleImage(flags))
            return px::LoadFftGridDouble(static_cast<const double*>(src), width, height, stride, cells, st);
        return px::LoadFftGrid8Bit(static_cast<const uint8_t*>(src), width, height, stride, cells, st);
    });
}

// Has no image argument: it works on the grid itself, and px6_FFTToGrayscale is the call that
// turns a grid into pixels.
PX6_EXPORT BOOL PX6_CALL px6_FFTTransformInverse(DWORD width, DWORD height, void* grid) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::InverseFft2D(static_cast<px::FftCell*>(grid), width, height, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FFTFilter(void* grid, DWORD width, DWORD height, DWORD kind, const double* params) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::FftFilter(static_cast<px::FftCell*>(grid), width, height, kind, params, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FFTToGrayscale(void* dst, const void* grid, DWORD width, DWORD height, DWORD dstStride,
                                            DWORD mode, INT swap, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        const auto* cells = static_cast<const px::FftCell*>(grid);
        // Only the value 1 asks for the swap; other non-zero values, such as 2 or -1, count as no
        // swap.
        const bool swapQuadrants = swap == 1;
        if (IsDoubleImage(flags))
            return px::FftGridToImageDouble(static_cast<double*>(dst), cells, width, height, dstStride, mode,
                                            swapQuadrants, st);
        return px::FftGridToImage8Bit(static_cast<uint8_t*>(dst), cells, width, height, dstStride, mode,
                                      swapQuadrants, st);
    });
}

// Runs outside RunExport, so it has no status to report through and records nothing.
PX6_EXPORT DWORD PX6_CALL px6_NextPowerOfTwo(DWORD n) { return px::NextPowerOfTwo(static_cast<uint32_t>(n)); }

PX6_EXPORT BOOL PX6_CALL px6_DetermineImageTranslation(const BYTE* image1, DWORD width1, DWORD height1,
                                                       DWORD stride1, const BYTE* image2, DWORD width2,
                                                       DWORD height2, DWORD stride2, INT* dx, INT* dy, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Each pointer that is present is zeroed before the null check, so a call refused because
        // dy is null still leaves 0 in dx.
        if (dx) *dx = 0;
        if (dy) *dy = 0;
        if (!dx || !dy) return px::SetError(st, PX_ERR_BADARG);
        // Both images are viewed as one component per pixel, so a colour image has to be reduced
        // to a single channel first. Each keeps its own width, height and stride.
        const auto view1 = px::MakeConstView<unsigned char>(image1, width1, height1, 1, stride1);
        const auto view2 = px::MakeConstView<unsigned char>(image2, width2, height2, 1, stride2);
        double peakX, peakY, peakValue;
        int32_t shiftX, shiftY;
        const bool ok = px::FindImageTranslation(view1, view2, &peakX, &peakY, &peakValue, &shiftX, &shiftY, flags, st);
        *dx = shiftX;
        *dy = shiftY;
        return ok;
    });
}
