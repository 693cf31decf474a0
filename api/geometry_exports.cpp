// Exports of the rotation, shear and push: argument plumbing into geometry/.
#include "api/export_path.h"
#include "core/dword_out.h"
#include "geometry/quad_warp.h"
#include "geometry/push.h"
#include "geometry/rotate.h"
#include "geometry/seam_carve.h"
#include "geometry/shear.h"
#include "px6.h"

namespace {

// Shares ComputeRotatedSize with GetRotatedBufComponentsBody, so the size reported to a caller and
// the buffer length computed for it agree for the same angle and dimensions.
BOOL GetRotatedPixelSizeBody(double angle, uint32_t width, uint32_t height, uint32_t* outWidth,
                             uint32_t* outHeight, OperationStatus& st) {
    // Both outputs are required, and neither is written when one of them is null.
    if (!outWidth || !outHeight) return px::SetError(st, PX_ERR_BADARG);
    const px::RotatedSize size = px::ComputeRotatedSize(width, height, angle);
    *outWidth = size.width;
    *outHeight = size.height;
    return TRUE;
}

// Returns width times components times height of the rotated image, or 0 with PX_ERR_BADARG when
// that does not fit 32 bits. A rotated size of 100 by 50 with 3 components gives 15000. The count
// is in components, so for samples wider than a byte the caller still has to multiply by the
// sample size.
uint32_t GetRotatedBufComponentsBody(double angle, uint32_t width, uint32_t height, uint32_t components,
                                     OperationStatus& st) {
    const px::RotatedSize size = px::ComputeRotatedSize(width, height, angle);
    // Widening the first factor makes the whole product 64-bit. Width times components always
    // fits, being two 32-bit values, but the further multiplication by height can wrap.
    const uint64_t n = uint64_t{size.width} * components * size.height;
    // Dividing the product back must give the height again; after a wrap the quotient comes out
    // smaller. The zero tests come first because they guard the divisions, and a zero width or
    // component count makes the product 0, which cannot have wrapped.
    if (size.width != 0 && components != 0 && n / size.width / components != size.height) {
        px::SetError(st, PX_ERR_BADARG);
        return 0;
    }
    // A product that survived in 64 bits may still be too large for the DWORD result. For example,
    // 70000 by 70000 with 1 component is 4900000000, above 4294967295, and would be cut to a far
    // smaller number by the cast below.
    if (n > 0xFFFFFFFFu) {
        px::SetError(st, PX_ERR_BADARG);
        return 0;
    }
    // A 0 here is also a valid result for an empty size, so only the recorded error tells it from
    // a refusal.
    return static_cast<uint32_t>(n);
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_GetRotatedPixelSize(double angle, DWORD width, DWORD height, DWORD* outWidth,
                                                 DWORD* outHeight) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The null check sits in the body, after the conversion, so it relies on DwordOut handing
        // a null pointer on as null.
        return GetRotatedPixelSizeBody(angle, width, height, px::DwordOut(outWidth), px::DwordOut(outHeight), st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetRotatedBufComponents(double angle, DWORD width, DWORD height, DWORD components) {
    return px::RunExport<DWORD>(__func__, 0, [&](OperationStatus& st) -> DWORD {
        return GetRotatedBufComponentsBody(angle, width, height, components, st);
    });
}

// Chooses between two rotations by the sample type in flags. The palette and its count reach only
// the non-double path; for an image of doubles they are ignored.
PX6_EXPORT BOOL PX6_CALL px6_RotateImage(const void* src, DWORD srcWidth, DWORD srcHeight, DWORD bytesPerPixel,
                                         DWORD srcStride, void* dst, DWORD dstStride, const RGBQUAD* palette,
                                         DWORD paletteCount, double angle, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXImgRotate rotate;
        // The same test as for the FFT images: the two bits under 0x600 must equal 0x400 exactly,
        // so 0x600 itself takes the ordinary path.
        if ((flags & 0x600u) == 0x400u)
            rotate.RotateDouble(static_cast<const double*>(src), srcWidth, srcHeight, bytesPerPixel, srcStride,
                                static_cast<double*>(dst), dstStride, angle, flags);
        else
            rotate.Rotate(src, srcWidth, srcHeight, bytesPerPixel, srcStride, dst, dstStride, palette, paletteCount,
                          angle, flags);
        // The rotation calls give their outcome in the object's error member, not as a return
        // value. It has to be copied into the status here, or a failure would be lost when the
        // local object goes away.
        return px::SetError(st, rotate.error) ? TRUE : FALSE;
    });
}

// One-bit images have their own entry because their pixels are packed in bytes; it therefore takes
// no bytes per pixel and no palette.
PX6_EXPORT BOOL PX6_CALL px6_RotateOneBitImage(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                               BYTE* dst, DWORD dstStride, double angle, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        CPXImgRotate rotate;
        rotate.Rotate1Bit(src, srcWidth, srcHeight, srcStride, dst, dstStride, angle, flags);
        return px::SetError(st, rotate.error) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ShearImageX(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                         DWORD sourceStride, BYTE* destination, LONG shear, DWORD destinationStride,
                                         DWORD background, BOOL fast, const RGBQUAD* palette, DWORD paletteCount) {
    // Depth::Body leaves the operation depth to the body, as in the other shears and the seam
    // carving, while the rotations and the push use RunExport's default.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The shear is signed and stays so through the cast, since LONG and int32_t are both 32
        // bits wide; negative amounts reach the body unchanged.
        return ShearImageX(source, width, height, bytesPerPixel, sourceStride, destination,
                           static_cast<int32_t>(shear), destinationStride, background, fast, palette, paletteCount,
                           st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ShearImageY(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                         DWORD sourceStride, BYTE* destination, LONG shear, DWORD destinationStride,
                                         DWORD background, BOOL fast, const RGBQUAD* palette, DWORD paletteCount) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return ShearImageY(source, width, height, bytesPerPixel, sourceStride, destination,
                           static_cast<int32_t>(shear), destinationStride, background, fast, palette, paletteCount,
                           st);
    });
}

// Takes a flags word where px6_ShearImageX has separate background and fast arguments, so calls to
// the two forms cannot simply be exchanged.
PX6_EXPORT BOOL PX6_CALL px6_ShearOneBitX(const BYTE* source, DWORD width, DWORD height, DWORD sourceStride,
                                          BYTE* destination, LONG shear, DWORD destinationStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return ShearOneBitX(source, width, height, sourceStride, destination, static_cast<int32_t>(shear),
                            destinationStride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ShearOneBitY(const BYTE* source, DWORD width, DWORD height, DWORD sourceStride,
                                          BYTE* destination, LONG shear, DWORD destinationStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return ShearOneBitY(source, width, height, sourceStride, destination, static_cast<int32_t>(shear),
                            destinationStride, flags, st);
    });
}

// FALSE whenever a non-zero code is recorded (a pool failure included).
PX6_EXPORT BOOL PX6_CALL px6_PushImage(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                       DWORD stride, BYTE* destination, const RGBQUAD* palette, DWORD paletteCount,
                                       const POINT* centre, const POINT* from, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return PushImage(source, width, height, bytesPerPixel, stride, destination, palette, paletteCount, centre,
                         from, flags, st)
                   ? TRUE
                   : FALSE;
    });
}

// Four-point warp. FALSE whenever a non-zero code is recorded.
PX6_EXPORT BOOL PX6_CALL px6_PolygonIsConvex(const INT* points, DWORD count) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return PolygonIsConvexBody(points, count, st) ? TRUE : FALSE;
    });
}

// Maps one point through the warp set by the two point lists, without touching an image. The
// reserved argument has no effect.
PX6_EXPORT BOOL PX6_CALL px6_PolygonWarpGetPoint(const INT* fromPoints, const INT* toPoints, const double* in,
                                                 double* out, DWORD reserved) {
    (void)reserved;
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return PolygonWarpGetPointBody(fromPoints, toPoints, in, out, st) ? TRUE : FALSE;
    });
}

// Recorded under the name of the extended form, as callers' error lists expect.
PX6_EXPORT BOOL PX6_CALL px6_PolygonWarpImage(const BYTE* source, DWORD sourceWidth, DWORD sourceHeight,
                                              DWORD sourceStride, BYTE* destination, DWORD destinationWidth,
                                              DWORD destinationHeight, DWORD destinationStride,
                                              const INT* sourcePoints, const INT* destinationPoints,
                                              DWORD bitsPerPixel, const RGBQUAD* palette, DWORD paletteCount,
                                              DWORD mode, DWORD flags) {
    return px::RunExport<BOOL>("px6_PolygonWarpImageEx", FALSE, [&](OperationStatus& st) -> BOOL {
        // The fifteen arguments are gathered by name because many share a type: the source and
        // destination sizes are all DWORDs, and a slip in their order would compile without
        // complaint.
        WarpArgs a;
        a.source = source;
        a.sourceWidth = sourceWidth;
        a.sourceHeight = sourceHeight;
        a.sourceStride = sourceStride;
        a.destination = destination;
        a.destinationWidth = destinationWidth;
        a.destinationHeight = destinationHeight;
        a.destinationStride = destinationStride;
        a.sourcePoints = sourcePoints;
        a.destinationPoints = destinationPoints;
        a.bitsPerPixel = bitsPerPixel;
        a.palette = palette;
        a.paletteCount = paletteCount;
        a.mode = mode;
        // The low two bits of flags are replaced by those of mode, so whatever the caller put
        // there is dropped. With flags 0x107 and mode 2, 0x107 is first cut to 0x104 and then
        // becomes 0x106. The full mode value still travels in a.mode.
        a.flags = (flags & ~3u) | (mode & 3u);
        return PolygonWarpImageBody(a, st) ? TRUE : FALSE;
    });
}

// SeamCarveInternal raises the operation depth itself, so that insertion
// reports its seams to a caller's progress callback.
PX6_EXPORT BOOL PX6_CALL px6_SeamCarve(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                       DWORD sourceStride, const BYTE* mask, DWORD maskStride, BYTE* destination,
                                       DWORD destinationStride, LONG delta, DWORD insertPenalty, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The delta keeps its sign on the way in, while insertPenalty is unsigned. The mask has a
        // stride of its own, so its rows need not be laid out like those of the source.
        return SeamCarveInternal(source, width, height, bytesPerPixel, sourceStride, mask, maskStride, destination,
                                 destinationStride, static_cast<int32_t>(delta), insertPenalty, flags, st);
    });
}
