/* Error codes shared by every export; px6_GetLastError returns one of them. */
#ifndef PX6_ERRORS_H
#define PX6_ERRORS_H

#define PX_ERR_OK                      0u /* no error */
#define PX_ERR_OUTOFMEMORY             1u /* memory allocation failed */
#define PX_ERR_CANTOPEN                2u /* opening a file or handle failed, or the data is not in a recognised format */
#define PX_ERR_READ                    3u /* read failure (a data source delivered less than asked, or the data ends early) */
#define PX_ERR_WRITE                   4u /* write failure */
#define PX_ERR_BADARG                  5u /* invalid argument (NULL pointer, impossible size, depth, mode or flag combination; an empty job list) */
#define PX_ERR_BMPHEADER               6u /* bad BMP header size */
#define PX_ERR_DIBCOMPRESSION          7u /* DIB compression not supported */
#define PX_ERR_GIFVERSION              8u /* unsupported GIF version */
#define PX_ERR_JPEGLIB                 9u /* libjpeg reported an error (its message is in the error list) */
#define PX_ERR_CREATEDC               10u /* CreateCompatibleDC failed */
#define PX_ERR_BADGIF                 12u /* the data is not a GIF file */
#define PX_ERR_NORESOURCE             13u /* a bitmap resource was not found */
#define PX_ERR_CANCELLED              14u /* cancelled by the progress callback */
#define PX_ERR_PNGLIB                 15u /* libpng reported an error (its message is in the error list) */
#define PX_ERR_PNGSTRUCT              16u /* libpng's read or write structure was not made */
#define PX_ERR_UNSUPPORTED            17u /* unsupported request or internal failure (an exception caught in a body, a worker thread that did not start, no free marker slot, BI_BITFIELDS where not supported, a conversion not supported, EXIF data out of bounds) */
#define PX_ERR_CREATEFONT             18u /* font creation failed */
#define PX_ERR_TIFFLIB                20u /* libtiff reported an error (its message is in the error list) */
#define PX_ERR_PCXHEADER              22u /* bad PCX header */
#define PX_ERR_CREATECOMPATBITMAP     23u /* CreateCompatibleBitmap failed */
#define PX_ERR_LINECOUNT              24u /* wrong line count in a line-by-line codec */
#define PX_ERR_GETDIBITS              25u /* GetDIBits failed */
#define PX_ERR_DEVICECAPS             26u /* the device context lacks the raster capabilities needed */
#define PX_ERR_METAFILE               27u /* metafile failure */
#define PX_ERR_BITDEPTH               28u /* bit depth or palette not supported for the operation */
#define PX_ERR_BITBLT                 29u /* BitBlt failed */
#define PX_ERR_BADTGA                 32u /* bad TGA data */
#define PX_ERR_CREATEBITMAP           35u /* bitmap-handle creation failed */
#define PX_ERR_SELECTOBJECT           37u /* SelectObject failed */
#define PX_ERR_INVALIDIO              38u /* the data source or destination is not valid */
#define PX_ERR_DIBSECTION             40u /* a DIB section gave no pixel memory */
#define PX_ERR_WMFTOEMF               41u /* WMF to EMF conversion failed */
#define PX_ERR_EMPTYMETAFILE          42u /* the system gave an empty metafile */
#define PX_ERR_ZEVHEADER              43u /* bad ZEV header */
#define PX_ERR_NOTZEV                 44u /* the data is not a ZEV file */
#define PX_ERR_WARPSETUP              45u /* four-point warp set-up failed */
#define PX_ERR_PSDMODE                46u /* PSD colour mode not supported */
#define PX_ERR_PSDDEPTH               47u /* PSD bit depth not supported */
#define PX_ERR_QORNOSTRIP             48u /* QOR file without a strip */
#define PX_ERR_QORNOTSTARTED          49u /* QOR reading or writing not started */
#define PX_ERR_DEFLATE                50u /* deflate failure */
#define PX_ERR_INFLATE                51u /* inflate failure */
#define PX_ERR_QORDATA                52u /* QOR data or password wrong */
#define PX_ERR_NOTWBMP                53u /* the data is not a WBMP file */
#define PX_ERR_TIFFTAG                54u /* a TIFF tag was not read or written */
#define PX_ERR_BADEXIF                56u /* bad EXIF data */
#define PX_ERR_EXIFMISSING            57u /* EXIF tag, thumbnail or user comment not present */
#define PX_ERR_NOIPTC                 58u /* no IPTC data found */
#define PX_ERR_IPTCTAG                59u /* IPTC dataset not present */
#define PX_ERR_INTERLACED             60u /* the PNG line reader was given an interlaced file */
#define PX_ERR_NOTCONVEX              61u /* polygon not convex */
#define PX_ERR_NOSOLUTION             62u /* no solution */
#define PX_ERR_NOTPCD                 63u /* not a Photo CD file */
#define PX_ERR_NOTPCDOVERVIEW         64u /* not a Photo CD overview file */
#define PX_ERR_EXIFTHUMBNAIL          65u /* EXIF thumbnail missing or unusable */
#define PX_ERR_NOICCPROFILE           66u /* a PNG file holds no embedded ICC profile */
#define PX_ERR_PSDRESOURCESHORT       67u /* Photoshop resource block malformed or too short */
#define PX_ERR_KERNELSIZE             68u /* destination smaller than the resampling kernel needs */
#define PX_ERR_ZLIBINIT               69u /* a zlib stream could not be initialised */
#define PX_ERR_ZLIB                   70u /* zlib compression or decompression did not finish */
#define PX_ERR_NOSIMD                 71u /* the processor lacks the SIMD features that the operation requires, or they are switched off */
#define PX_ERR_PSDRESOURCE            72u /* Photoshop resource missing */
#define PX_ERR_TIFFPLANAR             74u /* a packed DIB of a planar-separate TIFF image was asked of the TIFF tile or strip reader */
#define PX_ERR_TIFFTILEPOS            75u /* a TIFF strip number or tile position outside the image or off the tile grid */
#define PX_ERR_JPGMARKERTYPE          76u /* an output marker of the JPEG marker copier's replace mode is not APP1 to APP15 */
#define PX_ERR_NOTICON                77u /* the data is not an icon file */
#define PX_ERR_PNM                    78u /* libnetpbm reported an error */
#define PX_ERR_GIFEND                 79u /* the last frame of a GIF animation has been shown (no looping wanted, or the loop count is used up) */
#define PX_ERR_EXIFWRITE              80u /* an EXIF block cannot be built (its first directory or its EXIF directory holds no tag) */
#define PX_ERR_GEOTIFFINIT            81u /* the GeoTIFF reader could not start */
#define PX_ERR_GEOTIFFKEY             82u /* a GeoTIFF key could not be read */
#define PX_ERR_EXIFMAKERNOTE          83u /* the EXIF user comment could not be extracted */
#define PX_ERR_TIMEOUT                84u /* worker time-out */
#define PX_ERR_CALSHEADER             85u /* CALS header key missing */
#define PX_ERR_CALSTYPE               86u /* CALS raster type not supported */
#define PX_ERR_NOBORDER               88u /* no border found (the rectangle is set to the whole image) */
#define PX_ERR_NOPOOL                 89u /* the worker pool is not started */
#define PX_ERR_CREATEBRUSH            90u /* brush creation failed */
#define PX_ERR_METAFILEPLAY           91u /* metafile playback failure */

#endif
