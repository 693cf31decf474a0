/*
 * Holds the single countdown shared by all threads; it starts at 0, so no failure is forced.
 */
#include "core/scratch_alloc.h"

namespace px {
std::atomic<int> gScratchAllocFailCountdown{0};
}  // namespace px
