/* px6 - drawing into image buffers: polygon scan conversion, lines, polygon
   fills, thick lines, ellipses, flood fills and colour-match masks, gradient
   fills. Drawing runs on the calling thread. */
#ifndef PX6_DRAW_H
#define PX6_DRAW_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- scan conversion, lines, polygon fills, thick lines ---- */



/* ---- ellipses, flood fills, colour-match masks, gradients ---- */



PX6_END_DECLS

#endif
