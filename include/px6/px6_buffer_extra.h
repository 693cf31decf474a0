/* more buffer exports: quarter turns, fills, numeric conversion, hull and shifts. */
#ifndef PX6_BUFFER_EXTRA_H
#define PX6_BUFFER_EXTRA_H

#include "px6_base.h"

PX6_BEGIN_DECLS

PX6_END_DECLS

#endif
