// The inpainting export.
#include "api/export_path.h"
#include "colour/inpaint/fast_marching.h"
#include "core/img_buf.h"
#include "px6.h"

namespace {

// Wraps the raw buffers as typed views and runs the fast marching code on them, so the export only
// has to pick T. Source and destination share width, height and channels, but each has its own
// stride.
template <typename T>
BOOL InpaintTyped(const void* source, DWORD width, DWORD height, DWORD channels, DWORD sourceStride,
                  void* destination, DWORD destinationStride, const BYTE* mask, DWORD maskStride, INT radius,
                  DWORD flags, OperationStatus& st) {
    const auto src = px::MakeConstView(static_cast<const T*>(source), width, height, channels, sourceStride);
    // The mask holds one byte per pixel whatever T is, hence the single channel.
    const auto msk = px::MakeConstView(mask, width, height, 1, maskStride);
    auto dst = px::MakeView(static_cast<T*>(destination), width, height, channels, destinationStride);
    return px::FastMarchingInpaint<T>(src, msk, dst, radius, flags, st.error) ? TRUE : FALSE;
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_InpaintImage(const void* source, DWORD width, DWORD height, DWORD channels,
                                          DWORD sourceStride, void* destination, DWORD destinationStride,
                                          const BYTE* mask, DWORD maskStride, INT radius, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Only the three pointers are tested at this level. Sizes, strides and radius reach the
        // typed body as the caller gave them.
        if (!source || !destination || !mask) return px::SetError(st, PX_ERR_BADARG);
        // Two bits choose the sample type and the other bits do not matter here: 0x601 masks to
        // 0x600 and runs as float, while 0x001 masks to 0 and takes the 8-bit default. The body
        // still gets the unmasked flags.
        switch (flags & 0x600) {
            case 0x200:
                return InpaintTyped<unsigned short>(source, width, height, channels, sourceStride, destination,
                                                    destinationStride, mask, maskStride, radius, flags, st);
            case 0x400:
                return InpaintTyped<double>(source, width, height, channels, sourceStride, destination,
                                            destinationStride, mask, maskStride, radius, flags, st);
            case 0x600:
                return InpaintTyped<float>(source, width, height, channels, sourceStride, destination,
                                           destinationStride, mask, maskStride, radius, flags, st);
            default:
                return InpaintTyped<unsigned char>(source, width, height, channels, sourceStride, destination,
                                                   destinationStride, mask, maskStride, radius, flags, st);
        }
    });
}
