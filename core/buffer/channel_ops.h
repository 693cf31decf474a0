// Channel operations on typed buffers: the members of CPXImgUtilT
// (core/img_util.h) that move whole channels, and the checked SSSE3 entry
// of the RGBA split.
#pragma once

#include <cstdint>

#include "core/img_util.h"

// Splits a row of pixelCount RGBA pixels into RGB and alpha with the SSSE3
// kernel. Either output may be NULL, not both (error 5); error 71 when the
// SIMD path is switched off. True on success.
bool SplitRGBARowSSE(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount, OperationStatus& st);
