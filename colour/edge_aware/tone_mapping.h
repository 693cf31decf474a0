// Tone mapping of 8- or 16-bit RGB into 8-bit RGB for display: the base-10
// log intensity is split into a base layer (the guided filter of the log
// intensity by itself) and the detail around it; the base's range is
// compressed to the target contrast, the detail added back, each pixel's
// colour rescaled by its new intensity, and the result normalised to the
// brightest base level, gamma-encoded (1 / 2.2) and stored as bytes.
#pragma once

#include <cstdint>

#include "core/img_buf.h"

namespace px {

// F = float or double: the precision of the work planes (the guided filter
// itself runs on double planes either way). S = unsigned char or unsigned
// short. 5 for channel counts other than 3, a contrast not above 0 or a
// negative radius; 1 when a work plane cannot be had; the destination is
// written only at the end, so a failure leaves it unchanged.
template <typename S, typename F>
bool ToneMapRGB(const CPXImgBufBase<S>& source, CPXImgBufBase<unsigned char>& destination, double contrast,
                int32_t radius, double epsilon, uint32_t& error);

}  // namespace px
