/*
 * Holds the single definition of a process-wide atomic counter, constant-initialised to zero.
 */
#include "compose/overlay_alloc.h"

namespace px {
std::atomic<int> gOverlayAllocFailCountdown{0};
}  // namespace px
