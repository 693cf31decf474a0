/* overlay exports. */
#ifndef PX6_OVERLAY_H
#define PX6_OVERLAY_H

#include "px6_base.h"

PX6_BEGIN_DECLS

PX6_END_DECLS

#endif
