// A libtiff handle over a data source, for the EXIF walker only.
//
// TO BE REPLACED: this small adapter stands in for the TIFF glue's
// OpenTiffOnSource (codecs/tiff) until both live on one branch; the EXIF
// walker then opens its handle there and this file goes.
#pragma once

#include <tiffio.h>

class CPXIO;

namespace px {
// Opens the source for reading (no memory mapping); libtiff's errors go to
// the thread's error list (code 20), warnings at level 2. NULL on failure.
TIFF* OpenExifTiffOnSource(CPXIO& source);
}  // namespace px
