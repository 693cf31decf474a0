/*
 * Maps kind numbers to processor feature tests; unlisted kinds count as unavailable.
 */
#include "core/simd.h"

#include "core/settings.h"

bool IsSimdPathAvailable(uint32_t kind) {
    if (kind <= 3) return px::HasCpuFeature(kCpuSse41);
    if (kind == 4) return px::HasCpuFeature(kCpuSse2);
    return false;
}
