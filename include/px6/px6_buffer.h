/* Buffer exports: channel operations, byte and 1-bit buffers, bit packing, pixel-format conversions. */
#ifndef PX6_BUFFER_H
#define PX6_BUFFER_H

#include "px6_base.h"

PX6_BEGIN_DECLS

PX6_END_DECLS

#endif
