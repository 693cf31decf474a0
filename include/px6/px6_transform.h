/* Distortion transforms: every calling thread owns an ordered chain of
   transforms. Each px6_Add...Transform appends one (set up for an image of
   width x height); px6_TransformProcess resamples a source image into a
   destination of the same size by sending every destination pixel through
   the chain, first transform added first, to the source position it shows.
   The chain stays until px6_ClearAllTransforms or the thread's end.
   Errors are recorded without a function name. */
#ifndef PX6_TRANSFORM_H
#define PX6_TRANSFORM_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Options of px6_TransformProcess. */
#define PX6_TRANSFORM_NEAREST  0u
#define PX6_TRANSFORM_BILINEAR 1u
#define PX6_TRANSFORM_BICUBIC  2u
#define PX6_TRANSFORM_NOWRITE  3u
#define PX6_TRANSFORM_KEEP     4u  /* unusable source: keep the pixel, not the fill colour */
#define PX6_TRANSFORM_CLAMP    8u  /* clamp the source position into the image */
#define PX6_TRANSFORM_DOUBLE   0x400u /* flags: double samples, else bytes */

/* source and destination: width x height pixels of channels samples (bytes,
   or doubles with PX6_TRANSFORM_DOUBLE in flags); strides in samples. fill:
   channels samples, needed unless PX6_TRANSFORM_KEEP. Flags
   PX6_NO_WORKER_THREADS (0x100000) keeps the work on the calling thread;
   chains with a random or user transform always run there. */
PX6_API BOOL PX6_CALL px6_TransformProcess(const void* source, DWORD width, DWORD height, DWORD channels,
                                           LONG sourceStride, void* destination, LONG destinationStride,
                                           DWORD options, const void* fill, DWORD flags);
PX6_API void PX6_CALL px6_ClearAllTransforms(void);
/* The box the chain maps the pixels of a width x height rectangle into. */
PX6_API BOOL PX6_CALL px6_GetTransformDimensions(LONG width, LONG height, double* minX, double* minY, double* maxX,
                                                 double* maxY);

/* The kinds. Radial kinds work about the image centre plus the offsets;
   radius 0 is refused. */
PX6_API BOOL PX6_CALL px6_AddLensTransform(DWORD width, DWORD height, double radius, LONG offsetX, LONG offsetY);
PX6_API BOOL PX6_CALL px6_AddPinchTransform(DWORD width, DWORD height, double radius, double amount, LONG offsetX,
                                            LONG offsetY);
/* curve 0-5 (other values: no change). */
PX6_API BOOL PX6_CALL px6_AddPointAttractorTransform(DWORD width, DWORD height, double strength, LONG offsetX,
                                                     LONG offsetY, DWORD curve, double factor);
/* degrees: the turn at the centre, falling to 0 at the radius. */
PX6_API BOOL PX6_CALL px6_AddSpinTransform(DWORD width, DWORD height, double radius, double degrees, LONG offsetX,
                                           LONG offsetY);
PX6_API BOOL PX6_CALL px6_AddSpinWaveTransform(DWORD width, DWORD height, double radius, double degrees,
                                               double frequency, LONG offsetX, LONG offsetY);
PX6_API BOOL PX6_CALL px6_AddWowTransform(DWORD width, DWORD height, double radius, DWORD curve);
/* damping 1 (1 - t), 2 (1 - t)^2, 3 sin, 4 cos; others none. */
PX6_API BOOL PX6_CALL px6_AddRippleTransform(DWORD width, DWORD height, double radius, double amplitude,
                                             double frequency, double offsetX, double offsetY, DWORD damping);
/* mode 0 rows, 1 columns, 2 both; negative: no change; above 2 refused. */
PX6_API BOOL PX6_CALL px6_AddEllipticalTransform(DWORD width, DWORD height, double a, double b, LONG offsetX,
                                                 LONG offsetY, LONG mode);
/* wrap 1 both axes, 2 x only, 3 y only, others none (one image size). */
PX6_API BOOL PX6_CALL px6_AddOffsetTransform(DWORD width, DWORD height, double dx, double dy, DWORD wrap);
/* Moves each coordinate by up to amount / 2 either way; seeds the calling
   thread's generator from the time. */
PX6_API BOOL PX6_CALL px6_AddRandomTransform(DWORD width, DWORD height, double amount);

/* The caller's transform: writes the source position of (x, y) and returns
   TRUE, or FALSE when the point shows nothing. Called on the thread that
   calls px6_TransformProcess only. */
typedef BOOL(PX6_CALL* PX6_USER_TRANSFORM)(double x, double y, double* sourceX, double* sourceY, UINT_PTR userValue);
PX6_API BOOL PX6_CALL px6_AddUserTransform(DWORD width, DWORD height, PX6_USER_TRANSFORM callback,
                                           UINT_PTR userValue);

/* ---- shift-table and texture kinds ----
   Orientation 0 bends columns, 1 rows (wave: 0 and 1 sine, 2 and 3 cosine,
   2 columns, 3 rows); other orientations leave points alone. */
PX6_API BOOL PX6_CALL px6_AddLineSliceTransform(DWORD width, DWORD height, LONG start, LONG end, DWORD orientation);
PX6_API BOOL PX6_CALL px6_AddWaveTransform(DWORD width, DWORD height, double amplitudePercent, double waves,
                                           DWORD orientation);
/* teeth >= 1 and each tooth at least 4 pixels long. */
PX6_API BOOL PX6_CALL px6_AddZigZagTransform(DWORD width, DWORD height, double amplitudePercent, LONG teeth,
                                             LONG orientation);
/* A zero scale is refused with code 1. */
PX6_API BOOL PX6_CALL px6_AddMarbleTransform(DWORD width, DWORD height, double turbulence, double xScale,
                                             double yScale);
PX6_API BOOL PX6_CALL px6_AddPerlinDisplacementTransform(DWORD width, DWORD height, double amount, double xScale,
                                                         double yScale);
/* The map (mapWidth x mapHeight bytes, rows packed, tiled) is borrowed: keep
   it alive and unchanged while the transform is in the chain. */
PX6_API BOOL PX6_CALL px6_AddBumpMapDisplacementTransform(DWORD width, DWORD height, double strength,
                                                          const BYTE* map, DWORD mapWidth, DWORD mapHeight);
PX6_API BOOL PX6_CALL px6_AddGlassBlockTransform(DWORD width, DWORD height, DWORD blockWidth, DWORD blockHeight,
                                                 DWORD edgeWidth, DWORD edgeShift, BOOL plainEdges, double zoom,
                                                 double noiseScale, double noiseStrength);

/* points: count (x, y) pairs, read during the call; their hull must be a
   convex region of at least 3 points. mode 0 (and 5) stretches its rows over
   the width, 1 its columns over the height, 2 both; other modes leave points
   alone. */
PX6_API BOOL PX6_CALL px6_AddPolygonTransform(DWORD width, DWORD height, const LONG* points, LONG count, DWORD mode);

PX6_END_DECLS

#endif
