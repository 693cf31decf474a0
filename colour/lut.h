// Lookup tables applied in place: per-channel tables (8-bit tables of 256
// bytes, 16-bit tables of 65536 entries), one table on a single channel, a
// table on the mean of R, G, B or on the HSL lightness, and three channel
// tables followed by a 3 x 4 colour matrix. Strides count samples and must
// cover width * channels (width * pixel size for the brightness forms).
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// Every sample of channel c passes through tables[c]; NULL entries leave
// their channel as it is, an all-NULL list touches nothing. Progress after
// each row. PX_ERR_BADARG on NULL pixels or a NULL list.
template <typename T>
bool ApplyChannelLuts(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      T* const* tables, OperationStatus& st);

// One table on one channel; a channel index past the pixel changes nothing.
template <typename T>
bool ApplyLutToChannel(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       const T* table, uint32_t channel, OperationStatus& st);

// m = (s0 + s1 + s2) / 3, d = m - table[m]; each colour sample becomes
// clamp(s - d, 0, 255). Channels 3 or 4 (the fourth untouched). Progress
// after each row.
bool ApplyMeanBrightnessLut(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                            const uint8_t* table, OperationStatus& st);

// The HSL lightness of every pixel (samples 0, 1, 2 as R, G, B) replaced by
// table[trunc(L * 255)] / 255. pixelBytes 3 or 4.
bool ApplyLightnessLut(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pixelBytes, uint32_t stride,
                       const uint8_t* table, OperationStatus& st);

// 3-byte pixels: x = tables (768 bytes, NULL = identity) of the samples,
// then sample r = trunc(clamp(m[4r] x0 + m[4r+1] x1 + m[4r+2] x2 + m[4r+3],
// 0, 255)). PX_ERR_BADARG on NULL pixels or a NULL matrix.
bool ApplyLutAndCrossoverMatrix(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                const uint8_t* tables, const double* matrix, OperationStatus& st);

}  // namespace px
