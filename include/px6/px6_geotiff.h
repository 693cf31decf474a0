/* GeoTIFF: the keys of a TIFF page and the transforms between image (pixel)
   and model (projected) coordinates, on an open TIFF reader. */
#ifndef PX6_GEOTIFF_H
#define PX6_GEOTIFF_H

#include <windows.h>

#include "px6/px6_base.h"
#include "px6/px6_tiff.h"

PX6_BEGIN_DECLS

/* A GeoTIFF view on a TIFF reader (px6_GeoTIFFCreateReader). The TIFF
   reader must stay open, on the same page, until this is destroyed. */
typedef struct PXGeoTiffReader* HPXGEOTIFFREADER;

/* Flags of px6_GeoTIFFTranslateCoordinates. */
#define PX6_GEOTIFF_TO_MODEL 0x1u /* image to model; clear: model to image */

PX6_API HPXGEOTIFFREADER PX6_CALL px6_GeoTIFFCreateReader(HPXTIFFREADER reader, DWORD reserved);
PX6_API BOOL PX6_CALL px6_DestroyGEOTIFFReader(HPXGEOTIFFREADER reader, DWORD reserved);
PX6_API BOOL PX6_CALL px6_GeoTIFFGetTag(HPXGEOTIFFREADER reader, DWORD key, HGLOBAL* data, DWORD* count,
                                        DWORD* type, DWORD reserved);
PX6_API BOOL PX6_CALL px6_GeoTIFFTranslateCoordinates(HPXGEOTIFFREADER reader, double* x, double* y, DWORD flags);

PX6_END_DECLS

#endif
