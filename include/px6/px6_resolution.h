/* The resolution record that the codec exports take and give. */
#ifndef PX6_RESOLUTION_H
#define PX6_RESOLUTION_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Horizontal and vertical resolution with a unit code. Each codec's exports
   carry their own format's unit codes, unconverted:
     JPEG (JFIF): 0 no unit (aspect ratio only), 1 per inch, 2 per centimetre;
     PNG (pHYs):  0 no unit, 1 per metre;
     TIFF:        1 no unit, 2 per inch, 3 per centimetre.
   Other family headers may carry the same definition under the same guard. */
#ifndef PX6_RESOLUTION_INFO_DEFINED
#define PX6_RESOLUTION_INFO_DEFINED
typedef struct ResolutionInfo {
    double x;
    double y;
    DWORD unit;
} ResolutionInfo;
#endif

PX6_END_DECLS

#endif
