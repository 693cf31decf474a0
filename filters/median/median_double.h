// The window median of double samples: an ordered value-to-count map that
// slides along a serpentine path over the rows of a band (right along one
// row, down, left along the next), run in row bands on the worker pool.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"
#include "core/worker_pool.h"

// The job record of one band on the worker pool.
struct doubleMedianFilterStruct : CPXThreadData {
    const double* src = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t srcStride = 0;  // in samples
    double* dst = nullptr;
    uint32_t dstStride = 0;  // in samples
    uint32_t k = 0;
    double threshold = 0;  // not read
    double amount = 0;     // not read
    uint32_t flags = 0;
    const RECT* band = nullptr;
};

// The k x k window median (edges repeated, k made odd) of the channels that
// flags bits 0 to 7 select, interleaved in `channels` samples per pixel.
// The rows are split into bands on the pool when UseWorkerThreads(flags)
// allows and the image has more than five rows per job. threshold and
// amount are not read. False, with the code in st, on failure:
// PX_ERR_BADARG for a NULL pointer or a zero size, PX_ERR_OUTOFMEMORY for
// a window above kMaxMedianWindow, the pool's codes.
bool MedianFilterDouble(const double* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                        double* dst, uint32_t dstStride, uint32_t k, double threshold, double amount, uint32_t flags,
                        OperationStatus& st);

// The median over the rows of band (all rows when band is NULL), the code
// in *error. threshold and amount are not read.
bool MedianFilterPlanes(const double* src, uint32_t width, uint32_t height, double* dst, uint32_t channels,
                        uint32_t srcStride, uint32_t dstStride, uint32_t k, int32_t threshold, double amount,
                        uint32_t flags, const RECT* band, uint32_t* error);

// The pool procedure: MedianFilterPlanes with the record's fields and band.
void WINAPI MedianFilterDoubleThreadProc(CPXThreadData* data);
