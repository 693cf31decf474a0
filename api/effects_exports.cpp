// Exports of the effects family.
#include "api/export_path.h"
#include "px6.h"

// ---- tonal, cell and layer-style effects ----



// ---- coloured noise and segmented colourisation ----



// ---- blur-and-blend and texture effects ----


