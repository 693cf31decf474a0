// Alpha-blend exports. Each makes a CPXImgOverlay, calls one member and
// records the object's error word under its own name; the members raise
// the operation depth themselves.
#include "api/export_path.h"
#include "compose/overlay_engine.h"
#include "px6.h"

// Passes 8-bit images to an overlay object that lives for one call. px::RunMemberExport wraps each
// call, so a lambda only has to forward the arguments and return the member's result. No blending
// state carries over between calls, and apart from the views built for the RGBA blend the caller's
// pointers go through as they are.
PX6_EXPORT BOOL PX6_CALL px6_AlphaBlendRGBA(BYTE* destination, DWORD width, DWORD height, DWORD channels,
                                            DWORD stride, const BYTE* source, DWORD sourceWidth, DWORD sourceHeight,
                                            DWORD sourceStride, INT x, INT y, double opacity, DWORD alphaMode,
                                            DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        CPXImgBufExtern<unsigned char> d = px::MakeView(destination, width, height, channels, stride);
        // The source is fixed at four channels while the destination keeps the caller's count, so
        // a three-channel source does not fit this export. Both views are locals passed by address
        // and end with the lambda, so the member may use them only during the call.
        CPXImgBufExternConst<unsigned char> s = px::MakeConstView(source, sourceWidth, sourceHeight, 4u, sourceStride);
        return overlay.AlphaBlendRGBA(&d, &s, x, y, opacity, alphaMode, flags);
    });
}

// The mask has its own size and stride, independent of the image, and one colour stands in for a
// source image. X and y are signed, so a negative position reaches the member as given.
PX6_EXPORT BOOL PX6_CALL px6_AlphaBlendColor(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                             DWORD stride, const BYTE* mask, DWORD maskWidth, DWORD maskHeight,
                                             DWORD maskStride, DWORD colour, INT x, INT y, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        return overlay.AlphaBlendColor(image, width, height, bytesPerPixel, stride, mask, maskWidth, maskHeight,
                                       maskStride, colour, x, y, flags);
    });
}

// Takes no channel count, opacity or mask; the overlay is described by its size, stride and
// position alone.
PX6_EXPORT BOOL PX6_CALL px6_AlphaBlend8BitGray(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                                const BYTE* overlayImage, DWORD overlayWidth, DWORD overlayHeight,
                                                DWORD overlayStride, INT x, INT y, DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        return overlay.AlphaBlend8BitGray(image, width, height, stride, overlayImage, overlayWidth, overlayHeight,
                                          overlayStride, x, y, flags);
    });
}

// The mask has no size or stride of its own, so the member can only work out its layout from the
// other arguments. The last argument is accepted and ignored.
PX6_EXPORT BOOL PX6_CALL px6_AlphaBlendRGB(BYTE* image, DWORD width, DWORD height, DWORD stride, const BYTE* source,
                                           DWORD sourceWidth, DWORD sourceHeight, DWORD sourceStride,
                                           const BYTE* mask, INT x, INT y, double opacity, DWORD /*reserved*/) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        return overlay.AlphaBlendRGB(image, width, height, stride, source, sourceWidth, sourceHeight, sourceStride,
                                     mask, x, y, opacity);
    });
}

// Takes no source, mask or position: the colour and the flags are all that steer the blend.
PX6_EXPORT BOOL PX6_CALL px6_AlphaBlendSolidColor(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD colour,
                                                  DWORD flags) {
    return px::RunMemberExport<CPXImgOverlay>(__func__, px::Depth::Body, [&](CPXImgOverlay& overlay) {
        return overlay.AlphaBlendSolidColor(image, width, height, stride, colour, flags);
    });
}
