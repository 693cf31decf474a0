// The library's own pseudo-random generator, one per thread, with the rule
// of the target's C runtime: state = state * 214013 + 2531011, each value
// (state >> 16) & 0x7FFF. Every thread starts at seed 1; Srand on one thread
// leaves the others alone. Bodies that draw random numbers (noise, file
// identifiers, dithering) use these instead of the C library's rand, so
// their results are the same on every C library and thread.
#pragma once

#include <cstdint>

namespace px {

constexpr uint32_t kRandMax = 0x7FFF;

// Seeds the calling thread's generator.
void Srand(uint32_t seed);

// The next value of the calling thread's generator, 0 .. kRandMax.
uint32_t Rand();

}  // namespace px
