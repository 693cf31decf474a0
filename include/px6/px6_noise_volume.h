/* px6 - noise volumes and value noise: gradient-noise objects sampled in
   planar slices, and the octave value noise. */
#ifndef PX6_NOISE_VOLUME_H
#define PX6_NOISE_VOLUME_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* A gradient-noise object; valid from px6_InitializePerlinNoiseVolume to
   px6_DestroyPerlinNoiseVolume. */
typedef struct PXNoiseVolume* HPXNOISEVOLUME;

/* Flags of px6_InitializePerlinNoiseVolume. */
#define PX6_NOISE_VOLUME_IMPROVED 0x1u /* Perlin's improved noise (fixed permutation); else the reference noise */

/* Makes a noise volume: the improved noise (flags bit 0) or the reference
   noise, whose gradient tables are drawn from the calling thread's
   generator, twice over (so the volume differs from one whose tables were
   drawn once from the same generator state). NULL with PX_ERR_OUTOFMEMORY
   when it cannot be made. */
PX6_API HPXNOISEVOLUME PX6_CALL px6_InitializePerlinNoiseVolume(DWORD flags);

/* Frees a volume. PX_ERR_BADARG for NULL; PX_ERR_UNSUPPORTED for a handle
   that is not a live volume (already destroyed or never made). */
PX6_API BOOL PX6_CALL px6_DestroyPerlinNoiseVolume(HPXNOISEVOLUME volume);

/* Writes a width x height slice of the volume at depth z into image, rows
   packed (width samples a row; reserved is not read): pixel (X, Y) samples
   the noise at
     px = X scale + xOffset - centreX,  py = Y scale + yOffset - centreY,
     (px cos a + py sin a + centreX,  py cos a - px sin a + centreY,  z),
   a = angle in radians. (flags & 0x600) == 0x400 writes doubles (the noise
   as computed, roughly -1 .. 1); anything else writes bytes
   trunc(n * 128 + 127) limited to 0 .. 255. Progress (Y, height) after each
   row. The code is recorded under "px6_GetPerlinNoiseSlice8Bit" for both
   sample types: PX_ERR_BADARG for a NULL volume or image or a zero size,
   PX_ERR_UNSUPPORTED for a handle that is not a live volume,
   PX_ERR_CANCELLED (the rows written stay). */
PX6_API BOOL PX6_CALL px6_GetPerlinNoiseSlice(HPXNOISEVOLUME volume, void* image, DWORD width, DWORD height,
                                              DWORD reserved, double scale, double z, double xOffset, double yOffset,
                                              double angle, double centreX, double centreY, DWORD flags);

/* Fills an 8-bit grey image with octave value noise: the sum of octaves - 1
   octaves (a flat 127 for octaves 1 or less; above 8 acts as 8), each twice
   the frequency and persistence times the weight of the one before, sampled
   at (x scale, y scale). Rows are stride bytes apart. Reseeds the calling
   thread's generator from the tick count, so calls within one tick give the
   same image. Progress (y, height) after each row. PX_ERR_BADARG for a NULL
   image or a zero size; PX_ERR_CANCELLED (the rows written stay). */
PX6_API BOOL PX6_CALL px6_GenerateHugoNoise(BYTE* image, DWORD width, DWORD height, INT stride, INT octaves,
                                            double persistence, double scale);

PX6_END_DECLS

#endif
