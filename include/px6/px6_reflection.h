/* The reflection effect: an RGB image (3 bytes a pixel, red first) with a
   water-like reflection under it. */
#ifndef PX6_REFLECTION_H
#define PX6_REFLECTION_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Bit 0 of flags of px6_ReflectImage: ripple the reflection. */
#define PX6_REFLECT_RIPPLE 1u

/* The destination receives the first imageRows source rows and, under them,
   reflectionRows rows of the flipped image resized to that height and faded
   into colour (0x00BBGGRR): the fade runs from row -fadeStart * reflectionRows
   to fadeEnd * reflectionRows; fadeCurve 1 sine S-curve, 2 sine ease, others
   linear. With PX6_REFLECT_RIPPLE and ripple > 0 (used up to 1) the image is
   first displaced by Perlin noise of scale rippleScale (0: no ripple); the
   calling thread's transform chain is left as it was. The destination must
   hold imageRows + reflectionRows rows of dstStride bytes. */
PX6_API BOOL PX6_CALL px6_ReflectImage(const BYTE* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                       BYTE* dst, DWORD dstStride, DWORD imageRows, DWORD reflectionRows,
                                       double fadeStart, double fadeEnd, DWORD colour, DWORD fadeCurve, double ripple,
                                       DWORD rippleScale, DWORD flags);

PX6_END_DECLS

#endif
