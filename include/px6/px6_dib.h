/* dib exports. */
#ifndef PX6_DIB_H
#define PX6_DIB_H

#include "px6_base.h"

PX6_BEGIN_DECLS

PX6_END_DECLS

#endif
