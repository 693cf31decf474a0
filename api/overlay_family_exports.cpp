// Exports of the colour, palette, transparent-colour, DIB and mask
// overlays. Each makes a CPXImgOverlay, calls one member and records the
// object's error word under its own name; the members raise the operation
// depth for their own run.
#include "api/export_path.h"
#include "compose/overlay_engine.h"
#include "px6.h"

// A C-callable layer over the overlay engine: an export hands px::RunMemberExport a lambda, the
// wrapper supplies the CPXImgOverlay to call, and the member's BOOL goes back through the wrapper.
// Pixel pointers, sizes and strides go to the member as they came; the one argument tested at this
// level is the rectangle pointer of px6_FillTransparentRectOnImage. A member's parameter order can
// differ from its export's, and neighbouring DWORDs swap without a compile error, so compare both
// lists whenever either changes.
PX6_EXPORT BOOL PX6_CALL px6_OverlayImageColor(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                               DWORD bytesPerPixel, DWORD bottomStride, const BYTE* top,
                                               DWORD topWidth, DWORD topHeight, DWORD topStride, INT x, INT y,
                                               double opacity, DWORD mode, DWORD flags) {
    // __func__ is read outside the lambda on purpose: inside, it would give the name of the
    // lambda's call operator, and errors would be recorded under that. The captures are by
    // reference to this call's parameters, so the lambda must not be kept beyond the call.
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        // The member wants the whole top image, position and opacity first, then bytesPerPixel and
        // the two strides, whereas the export has bytesPerPixel and bottomStride ahead of top.
        return o.OverlayImageColor(bottom, bottomWidth, bottomHeight, top, topWidth, topHeight, x, y, opacity,
                                   bytesPerPixel, bottomStride, topStride, mode, flags);
    });
}

// paletteCount belongs to the bottom palette. topPalette comes without a count and none is passed
// on, so the caller must supply an entry for whatever index values the top image uses.
PX6_EXPORT BOOL PX6_CALL px6_Overlay8Bit(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                         DWORD paletteCount, const RGBQUAD* palette, const BYTE* top, DWORD topWidth,
                                         DWORD topHeight, DWORD topStride, const RGBQUAD* topPalette, INT x, INT y,
                                         double opacity, DWORD transparentIndex, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.Overlay8Bit(bottom, bottomWidth, bottomHeight, bottomStride, paletteCount, palette, top, topWidth,
                             topHeight, topStride, topPalette, x, y, opacity, transparentIndex, flags);
    });
}

// Unlike px6_Overlay8Bit this takes one palette, with its count, and has no opacity, transparent
// index or flags to pass on.
PX6_EXPORT BOOL PX6_CALL px6_OverlayImage8BitAlpha(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                   DWORD bottomStride, const BYTE* top, DWORD topWidth,
                                                   DWORD topHeight, DWORD topStride, INT x, INT y,
                                                   DWORD paletteCount, const RGBQUAD* palette) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.OverlayImage8BitAlpha(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                       topStride, x, y, paletteCount, palette);
    });
}

// The palette has no count beside it, so its length cannot be tested against the indices in top.
// The bottom image's pixel size is not an argument either; the member has to fix it.
PX6_EXPORT BOOL PX6_CALL px6_OverlayImage8BitAlphaOnRGB(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                        DWORD bottomStride, const BYTE* top, DWORD topWidth,
                                                        DWORD topHeight, DWORD topStride, const RGBQUAD* palette,
                                                        INT x, INT y, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.OverlayImage8BitAlphaOnRGB(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth,
                                            topHeight, topStride, palette, x, y, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Overlay8BitOnImage(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                DWORD bytesPerPixel, DWORD bottomStride, const BYTE* top,
                                                DWORD topWidth, DWORD topHeight, DWORD topStride,
                                                const RGBQUAD* palette, INT x, INT y, double opacity,
                                                DWORD transparentIndex, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        // bottomStride and bytesPerPixel change places between the two lists. For a 100 pixel wide
        // image of 3-byte pixels in 300-byte rows, a call in the export's order would still
        // compile, but pass 3 as the stride and 300 as the pixel size.
        return o.Overlay8BitOnImage(bottom, bottomWidth, bottomHeight, bottomStride, bytesPerPixel, top, topWidth,
                                    topHeight, topStride, palette, x, y, opacity, transparentIndex, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Overlay8BitTransIdxOnRGBA(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                                       DWORD bottomStride, const BYTE* top, DWORD topWidth,
                                                       DWORD topHeight, DWORD topStride, const RGBQUAD* palette,
                                                       INT x, INT y, DWORD transparentIndex, DWORD flags) {
    // The bottom pixel size and the opacity, both arguments of px6_Overlay8BitOnImage, are absent
    // here, so the member must settle them itself.
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.Overlay8BitTransIdxOnRGBA(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                           topStride, palette, x, y, transparentIndex, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_OverlayRGBTrans(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight, DWORD bottomStride,
                                             const BYTE* top, DWORD topWidth, DWORD topHeight, DWORD topStride, INT x,
                                             INT y, double opacity, DWORD transparentColour, DWORD tolerance,
                                             DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.OverlayRGBTrans(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                 topStride, x, y, opacity, transparentColour, tolerance, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_OverlayRGBOnRGBA(BYTE* bottom, DWORD bottomWidth, DWORD bottomHeight,
                                              DWORD bottomStride, const BYTE* top, DWORD topWidth, DWORD topHeight,
                                              DWORD topStride, INT x, INT y, double opacity, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.OverlayRGBOnRGBA(bottom, bottomWidth, bottomHeight, bottomStride, top, topWidth, topHeight,
                                  topStride, x, y, opacity, flags);
    });
}

// No width, height or stride is taken because a packed DIB states its dimensions in its own
// header; both pointers must therefore address a complete DIB. reserved is forwarded, not dropped.
PX6_EXPORT BOOL PX6_CALL px6_OverlayDIBOnDIB(BYTE* bottomDib, const BYTE* topDib, INT x, INT y, DWORD flags,
                                             DWORD reserved, double opacity) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        return o.OverlayDIBOnDIB(bottomDib, topDib, x, y, flags, reserved, opacity);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FillTransparentRectOnImage(BYTE* image, DWORD width, DWORD height,
                                                        DWORD bytesPerPixel, DWORD stride, const RECT* rectangle,
                                                        DWORD colour, double opacity, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& o) {
        // The rectangle is read below to build the call, so a null pointer has to stop here. The
        // code goes into o.error because the wrapper takes the error from the object; the member
        // does not run and the image stays untouched.
        if (!rectangle) {
            o.error = PX_ERR_BADARG;
            return FALSE;
        }
        // The edges travel as four separate values, with no clipping to width and height at this
        // level.
        return o.FillTransparentRectOnImage(image, width, height, bytesPerPixel, stride, rectangle->left,
                                            rectangle->top, rectangle->right, rectangle->bottom, colour, opacity,
                                            flags);
    });
}

// The mask has no stride argument, so a caller cannot describe padded rows.
PX6_EXPORT BOOL PX6_CALL px6_MakeRectFadeMask(BYTE* mask, DWORD width, DWORD height, double fraction) {
    return px::RunMemberExport<CPXImgOverlay>(
        __func__, px::Depth::Body, [&](CPXImgOverlay& o) { return o.MakeRectFadeMask(mask, width, height, fraction); });
}
