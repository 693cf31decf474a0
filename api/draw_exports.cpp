// Exports of the drawing family: scan conversion, lines, polygon fills, thick
// lines, ellipses, flood fills, colour-match masks and gradients.
#include "api/export_path.h"
#include "px6.h"

// ---- scan conversion, lines, polygon fills, thick lines ----



// ---- ellipses, flood fills, colour-match masks, gradients ----


