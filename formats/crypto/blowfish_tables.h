// The initial Blowfish key-schedule tables (read-only).
#pragma once

#include <cstdint>

namespace px {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace px
