// Exports of the second buffer family: quarter turns, rectangle fills,
// numeric conversion and normalisation, convex hull, channel and sub-pixel
// shifts. Each is argument plumbing plus one call into core/buffer/.
#include <cstring>

#include "api/export_path.h"
#include "core/buffer/channel_shift.h"
#include "core/buffer/convex_hull.h"
#include "core/buffer/numeric_conversion.h"
#include "core/buffer/quarter_turn.h"
#include "core/buffer/rect_fill.h"
#include "core/img_buf.h"
#include "core/img_util.h"
#include "core/sample_type.h"
#include "core/thread_state.h"
#include "px6.h"

// ---- quarter turns ----

PX6_EXPORT BOOL PX6_CALL px6_QuickRotate1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                             DWORD dstRowBytes, DWORD flags) {
    // The lambda captures the export's arguments by reference and gets the call's status as st.
    // That is valid only while the lambda runs inside this call, so it must not be stored for
    // later.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::RunMember<CPXImgRotate>(st, [&](CPXImgRotate& rotate) {
            // Only the two low bits of flags reach the rotation, where they lead the argument
            // list. Higher bits are dropped without an error, so flags 5 asks for the same turn as
            // flags 1.
            return rotate.QuickRotate1Bit(flags & 3, src, width, height, srcRowBytes, dst, dstRowBytes);
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_QuickRotateImage(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                              DWORD dstStride, DWORD mode, DWORD channels, DWORD flags) {
    // The turn comes from mode and the sample type from flags, whereas the 1-bit export above
    // takes its turn from flags. The two exports can't share flag values.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The dispatcher hands the generic lambda a tag whose nested type becomes T. The body is
        // compiled for each sample type on offer and must stay valid for all of them.
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgRotate>(st, [&](CPXImgRotate& rotate) {
                // Both pointers arrive untyped and are cast to the same T, so flags must describe
                // the real samples of source and destination alike. Nothing at this level can
                // notice a mismatch.
                return rotate.QuickRotateImage<T>(static_cast<const T*>(src), width, height, srcStride,
                                                  static_cast<T*>(dst), dstStride, mode, channels);
            });
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_QuickRotateImageInPlace(void* buf, DWORD width, DWORD height, DWORD mode, DWORD channels,
                                                     DWORD flags) {
    // One buffer is both source and result, and there is no stride parameter, so a caller has no
    // way to describe padding at the end of rows.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return px::RunMember<CPXImgRotate>(st, [&](CPXImgRotate& rotate) {
                return rotate.QuickRotateImageInPlace<T>(static_cast<T*>(buf), width, height, mode, channels);
            });
        });
    });
}

// ---- rectangle fills ----
// The clip is made from the signed RECT in 64-bit arithmetic, so reversed
// or far-out edges give an empty rectangle instead of a wrapped size.

PX6_EXPORT BOOL PX6_CALL px6_FillSolidRect1Bit(BYTE* buf, DWORD width, DWORD height, DWORD rowBytes, const RECT* rect,
                                               DWORD value) {
    // The stated BOOL return type lets the early SetError return and the fill result share one
    // lambda even if their own types differ, since both convert to BOOL.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // This test has to come before the clip, because the arguments of ClipFillRect already
        // read the fields of rect.
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // The four edges go in exactly as the caller gave them. The two byte-pixel fills below
        // pass right + 1 instead: for right = 9 the clip gets 9 here and 10 there.
        const px::FillRect r = px::ClipFillRect(rect->left, rect->top, rect->right, rect->bottom, width, height);
        // The fill value is cut to its low byte, so 0x1FF fills as 0xFF. From here on the
        // rectangle is the clipped one, given as origin and size rather than as edges.
        return FillRect1Bit(buf, width, height, rowBytes, r.left, r.top, r.rectWidth, r.rectHeight, value & 0xFF, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FillSolidRect(BYTE* buf, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD rowBytes,
                                           const RECT* rect, COLORREF colour, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // The cast comes before the addition, so the sum is made in 64 bits: right = 2147483647
        // gives 2147483648, where a 32-bit LONG would overflow. Only the right edge is moved by
        // one; bottom goes in unchanged.
        const px::FillRect r = px::ClipFillRect(rect->left, rect->top, static_cast<int64_t>(rect->right) + 1,
                                                rect->bottom, width, height);
        // A one-byte pixel takes the low byte of colour, which is the red part of a COLORREF:
        // 0x00112233 fills with 0x33. The other colour bytes and flags have no effect on this
        // path.
        if (bytesPerPixel == 1)
            return FillRect8Bit(buf, width, height, rowBytes, r.left, r.top, r.rectWidth, r.rectHeight,
                                static_cast<uint8_t>(colour), st);
        // Both sizes share one routine, which gets the whole colour, the pixel size and flags, and
        // so decides itself what becomes of a fourth byte.
        if (bytesPerPixel == 3 || bytesPerPixel == 4)
            return FillRectColor(buf, width, height, rowBytes, r.left, r.top, r.rectWidth, r.rectHeight, colour,
                                 bytesPerPixel, flags, st);
        // Other pixel sizes, such as 0 or 2, end here with an error and no fill routine called, so
        // the buffer stays as it was.
        return px::SetError(st, PX_ERR_BADARG);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FillSolidRectSingleChannel(BYTE* buf, DWORD width, DWORD height, DWORD channels,
                                                        DWORD rowBytes, const RECT* rect, BYTE value,
                                                        DWORD channelMask) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The rectangle pointer is the only argument checked in this export; channels, channelMask
        // and the buffer go on as received.
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // The right edge is widened and moved by one as in px6_FillSolidRect, so the same RECT
        // gives the same clipped area in both exports.
        const px::FillRect r = px::ClipFillRect(rect->left, rect->top, static_cast<int64_t>(rect->right) + 1,
                                                rect->bottom, width, height);
        return FillRectSingleChannel(buf, width, height, channels, rowBytes, r.left, r.top, r.rectWidth, r.rectHeight,
                                     value, channelMask, st);
    });
}

// ---- numeric conversion, normalisation and clamping ----

namespace {

// The template arguments run source first, destination second, here and in FloatToInt. The untyped
// pointers are cast to them, so the caller's choice of TI and TF is all that fixes how the memory
// is read and written.
template <typename TI, typename TF>
BOOL IntToFloat(OperationStatus& st, const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                void* dst, DWORD dstStride, double scale) {
    return px::RunMember<CPXImgUtilT<TI>>(st, [&](CPXImgUtilT<TI>& util) {
        return IntegerToFloatingPoint<TI, TF>(util, static_cast<const TI*>(src), width, height, channels, srcStride,
                                              static_cast<TF*>(dst), dstStride, scale);
    });
}

// TI is the destination type here, yet the helper object is still CPXImgUtilT<TI>: in both
// directions it is built on the integer side, never on the floating-point one.
template <typename TF, typename TI>
BOOL FloatToInt(OperationStatus& st, const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                void* dst, DWORD dstStride, double scale) {
    return px::RunMember<CPXImgUtilT<TI>>(st, [&](CPXImgUtilT<TI>& util) {
        return FloatingPointToInteger<TF, TI>(util, static_cast<const TF*>(src), width, height, channels, srcStride,
                                              static_cast<TI*>(dst), dstStride, scale);
    });
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_IntegerToFloatingPoint(const void* src, DWORD width, DWORD height, DWORD channels,
                                                    DWORD srcStride, void* dst, DWORD dstStride, double scale,
                                                    DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The two bits are independent and choose one of four instantiations. With neither set,
        // 8-bit samples become float; with PX6_INT_DEST_DOUBLE alone, 8-bit samples become double.
        const bool source16 = (flags & PX6_INT_SOURCE_U16) != 0;
        const bool destDouble = (flags & PX6_INT_DEST_DOUBLE) != 0;
        if (source16)
            return destDouble ? IntToFloat<unsigned short, double>(st, src, width, height, channels, srcStride, dst,
                                                                   dstStride, scale)
                              : IntToFloat<unsigned short, float>(st, src, width, height, channels, srcStride, dst,
                                                                  dstStride, scale);
        return destDouble ? IntToFloat<unsigned char, double>(st, src, width, height, channels, srcStride, dst,
                                                              dstStride, scale)
                          : IntToFloat<unsigned char, float>(st, src, width, height, channels, srcStride, dst,
                                                             dstStride, scale);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FloatingPointToInteger(const void* src, DWORD width, DWORD height, DWORD channels,
                                                    DWORD srcStride, void* dst, DWORD dstStride, double scale,
                                                    DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The bits are read the other way round from the export above: one describes a
        // floating-point source, the other an integer destination. With neither set, float samples
        // become 8-bit ones.
        const bool sourceDouble = (flags & PX6_FP_SOURCE_DOUBLE) != 0;
        const bool dest16 = (flags & PX6_FP_DEST_U16) != 0;
        if (sourceDouble)
            return dest16 ? FloatToInt<double, unsigned short>(st, src, width, height, channels, srcStride, dst,
                                                               dstStride, scale)
                          : FloatToInt<double, unsigned char>(st, src, width, height, channels, srcStride, dst,
                                                              dstStride, scale);
        return dest16 ? FloatToInt<float, unsigned short>(st, src, width, height, channels, srcStride, dst, dstStride,
                                                          scale)
                      : FloatToInt<float, unsigned char>(st, src, width, height, channels, srcStride, dst, dstStride,
                                                         scale);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_NormalizeImage(void* buf, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                            double low, double high, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::DispatchSampleType(flags, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The view is built over the caller's own buffer, and no separate destination exists.
            // It is declared outside the RunMember lambda, which captures it by reference, and so
            // outlives the call that uses it.
            CPXImgBufExtern<T> view = px::MakeView(static_cast<T*>(buf), width, height, channels, stride);
            return px::RunMember<CPXImgUtilT<T>>(
                st, [&](CPXImgUtilT<T>& util) { return NormalizeImage<T>(util, view, low, high); });
        });
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DoubleArrayOffset(double* buf, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                               const double* offsets, const double* scales, const double* mins,
                                               const double* maxs) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The samples are fixed as double, so there is no flags argument to dispatch on. The
        // buffer and the four parameter arrays are passed on without a null test here.
        return DoubleArrayOffset(buf, width, height, channels, stride, offsets, scales, mins, maxs, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FindNormalizedDifference(const BYTE* a, const BYTE* b, DWORD width, DWORD height,
                                                      BYTE* dst, double bound1, double bound2, double threshold) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // No stride or channel count is taken, so the callee knows the three buffers by width and
        // height alone.
        return FindNormalizedDifference(a, b, width, height, dst, bound1, bound2, threshold, st);
    });
}

// ---- convex hull ----
// Records only failures: a success leaves the thread's last error alone.

PX6_EXPORT BOOL PX6_CALL px6_GetConvexHull(const POINT* points, DWORD count, HGLOBAL* outPoints, DWORD* outCount) {
    return px::RunExportRecordingFailures(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // An error here returns before either output is written, since one of those pointers may
        // be the null one. Fewer than three points can't enclose an area, so they count as a bad
        // argument.
        if (!points || !outPoints || !outCount || count < 3) return px::SetError(st, PX_ERR_BADARG);
        *outCount = 0;
        PXArray<POINT> hull;
        // A false result is reported as lack of memory. By now *outCount is 0, but *outPoints
        // still holds whatever the caller had in it.
        if (!GetConvexHullPoints(points, count, hull)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
        // Enough input points may still leave too few corners: (0,0), (1,1) and (2,2) lie on one
        // line, whose hull has only two. Here too *outPoints is left untouched, so callers should
        // go by the return value or the count.
        if (hull.Count() < 3) return px::SetError(st, PX_ERR_NOTCONVEX);
        // The count is widened before the multiplication, so the byte size is worked out in 64
        // bits. A POINT takes 8 bytes, so a hull of 4 corners asks for 32.
        HGLOBAL block = px::AllocGlobalZeroed(static_cast<uint64_t>(hull.Count()) * sizeof(POINT));
        if (!block) {
            *outPoints = nullptr;
            return px::SetError(st, PX_ERR_OUTOFMEMORY);
        }
        // The handle is used directly as an address, which holds only for fixed global memory. If
        // AllocGlobalZeroed gave movable blocks, this copy would need GlobalLock first.
        std::memcpy(block, hull.Data(), static_cast<size_t>(hull.Count()) * sizeof(POINT));
        *outPoints = block;
        *outCount = hull.Count();
        // Both outputs are set only once the copy is complete. The block now belongs to the
        // caller, who releases it with GlobalFree; the local hull array goes away on return.
        return TRUE;
    });
}

// ---- shifts ----

PX6_EXPORT BOOL PX6_CALL px6_ShiftImageChannels(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                DWORD srcRowBytes, BYTE* dst, DWORD dstRowBytes, LONG dx, LONG dy,
                                                BYTE fill, DWORD channelMask) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The offsets dx and dy are signed whole pixels, and one fill byte is passed for the
        // uncovered area.
        return ShiftImageChannels(src, width, height, bytesPerPixel, srcRowBytes, dst, dstRowBytes, dx, dy, fill,
                                  channelMask, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ShiftImageSubPixel(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                DWORD srcRowBytes, BYTE* dst, DWORD dstRowBytes, double shift,
                                                DWORD fill, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The shift is a single double with no axis argument of its own, and flags goes on whole
        // and unread.
        return ShiftImageSubPixel(src, width, height, bytesPerPixel, srcRowBytes, dst, dstRowBytes, shift, fill, flags,
                                  st);
    });
}
