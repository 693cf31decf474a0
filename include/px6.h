/*
 * px6 - public C interface.
 *
 * One header for the whole library. It pulls in <windows.h> for the Win32
 * types it uses and then the declarations of every export family. Valid C
 * and C++.
 */
#ifndef PX6_H
#define PX6_H

#include <windows.h>

#include "px6/px6_base.h"
#include "px6/px6_errors.h"
#include "px6/px6_core.h"
#include "px6/px6_io.h"
#include "px6/px6_dib.h"
#include "px6/px6_bitmap.h"
#include "px6/px6_buffer.h"
#include "px6/px6_buffer_extra.h"
#include "px6/px6_overlay.h"
#include "px6/px6_jpeg.h"
#include "px6/px6_file_type.h"
#include "px6/px6_tiff.h"
#include "px6/px6_tiff_write.h"
#include "px6/px6_geotiff.h"
#include "px6/px6_png.h"
#include "px6/px6_exif.h"
#include "px6/px6_metadata.h"
#include "px6/px6_filters.h"
#include "px6/px6_formats.h"
#include "px6/px6_colour.h"
#include "px6/px6_resize.h"
#include "px6/px6_geometry.h"
#include "px6/px6_transform.h"
#include "px6/px6_noise_volume.h"
#include "px6/px6_read_image.h"
#include "px6/px6_edge_aware.h"
#include "px6/px6_draw.h"
#include "px6/px6_effects.h"
#include "px6/px6_reflection.h"
#include "px6/px6_text.h"
#include "px6/px6_display.h"

#endif
