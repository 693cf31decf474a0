/* bitmap exports. */
#ifndef PX6_BITMAP_H
#define PX6_BITMAP_H

#include "px6_base.h"

PX6_BEGIN_DECLS

PX6_END_DECLS

#endif
