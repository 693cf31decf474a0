/*
 * Steps a per-thread generator modulo 2^32; from seed 1 the first value is 41.
 */
#include "core/random.h"

namespace px {

namespace {

thread_local uint32_t randState = 1;

}  // namespace

void Srand(uint32_t seed) { randState = seed; }

uint32_t Rand() {
    randState = randState * 214013u + 2531011u;
    return (randState >> 16) & kRandMax;
}

}  // namespace px
