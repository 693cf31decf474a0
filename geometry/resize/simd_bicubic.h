// The single-precision bicubic resize of 8-bit images of 1, 3 and 4
// channels (method 17 when CanUseSimdBicubic allows it), with SSE3 workers
// for 1, 3 and 4 channels and AVX2 workers for 3 and 4. The taps are those
// of the double-precision bicubic; weights and sums are f32 in each
// worker's own order, so its bytes may differ from the double resize by
// one. The 1-channel worker rounds to nearest (halves to even), the others
// truncate; all clamp to 0..255. Bands of rows, on the pool when the
// destination is wider than five columns per job; no progress reports.
//
// Each worker has a scalar model doing the same f32 operations in the same
// order, which the tests hold the vector workers to byte for byte.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/img_buf.h"
#include "core/operation_status.h"

namespace px {

struct SimdBicubicTables {
    PXArray<uint32_t> o0, o1, o2, o3;  // byte offsets of the four taps
    PXArray<float> weights;            // w0..w3 of each column, four floats a column
};

// 0, or 1 when an array cannot be allocated.
uint32_t BuildSimdBicubicTables(uint32_t srcWidth, uint32_t dstWidth, uint32_t channels, SimdBicubicTables* tables);

enum class SimdBicubicWorker { kSse1, kSse3, kSse4, kAvx2_3, kAvx2_4 };

// The worker for a channel count under the given features, or false (5)
// for a count without one.
bool PickSimdBicubicWorker(uint32_t channels, bool sse3, bool avx2, SimdBicubicWorker* worker);

// The whole resize: 5 for different channel counts or missing data, 71
// when the processor lacks the features (read once, at the start), 1 when
// the tables cannot be made.
bool ResizeBicubicSimd(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, uint32_t flags,
                       OperationStatus& st);

// One band of destination rows [top, bottom) by a worker (vector or, with
// model, its scalar model); the error code.
uint32_t RunSimdBicubicBand(SimdBicubicWorker worker, bool model, const CPXImgBufBase<unsigned char>* src,
                            CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& tables, uint32_t top,
                            uint32_t bottom);

// What a band worker needs of one destination row: the four source rows
// and their weights.
struct SimdBicubicRow {
    const uint8_t* rows[4];
    float wy[4];
};

// The row taps and weights of destination row y (avx2: the weights in
// single precision, else in double rounded once).
SimdBicubicRow SimdBicubicRowAt(const CPXImgBufBase<unsigned char>* src, uint32_t y, double sy, bool avx2);

// The vector workers, one file per instruction set.
void SimdBicubicRowsSse3(SimdBicubicWorker worker, const CPXImgBufBase<unsigned char>* src,
                         CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& tables, uint32_t top,
                         uint32_t bottom);
void SimdBicubicRowsAvx2(SimdBicubicWorker worker, const CPXImgBufBase<unsigned char>* src,
                         CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& tables, uint32_t top,
                         uint32_t bottom);

}  // namespace px
