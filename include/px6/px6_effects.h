/* px6 - image effects: tonal effects, cell and neighbourhood effects,
   layer-style effects, blur-and-blend and texture effects, coloured noise
   and segmented colourisation. */
#ifndef PX6_EFFECTS_H
#define PX6_EFFECTS_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- tonal, cell and layer-style effects ---- */



/* ---- coloured noise and segmented colourisation ---- */



/* ---- blur-and-blend and texture effects ---- */



PX6_END_DECLS

#endif
