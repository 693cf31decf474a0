// The cube colour quantiser and palette mapper.
//
// Quantize counts the pixels of a 24- or 32-bit image into a five-level
// tree of colour cubes (8, 64, 512, 4096 and 32768 cubes under one root,
// the finest keyed by the top five bits of each channel), keeps the occupied
// cubes in a 1-based min-heap on their subtree pixel count and merges the
// least populated cube into its parent until no more cubes remain than
// colours were asked for; each remaining cube's rounded mean becomes a
// palette entry.
//
// MapImage maps 3-byte pixels onto a palette of at most 256 entries: the
// nearest entry of each 15-bit key of the adjusted colour is searched once
// (a cache of 32768 entries), and the quantisation error, limited to
// +-ditherLimit per channel, is diffused along serpentine rows: Floyd-
// Steinberg in sixteenths when `dither` is non-zero, else half of the
// left and upper neighbours' errors.
//
// The object raises the thread's operation depth for its lifetime, so its
// progress reaches the callback only when it is the outermost operation.
// Each operation leaves its code in `error` (0, PX_ERR_BADARG,
// PX_ERR_OUTOFMEMORY, PX_ERR_CANCELLED).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"
#include "core/operation_status.h"
#include "core/thread_state.h"

class CPXColorQuantizer {
public:
    CPXColorQuantizer();
    ~CPXColorQuantizer();
    CPXColorQuantizer(const CPXColorQuantizer&) = delete;
    CPXColorQuantizer& operator=(const CPXColorQuantizer&) = delete;

    void SetDitherLimit(uint8_t limit) { ditherLimit_ = limit; }

    // Flags: bit 0 pixels stored B, G, R; bit 1 four bytes per pixel (the
    // fourth ignored). Writes `colors` entries (at most 256): the colours
    // found, then (0, 0, 0); rgbReserved is never written. Returns the number
    // of colours found, 0 on failure. colors 0 is refused with PX_ERR_BADARG.
    uint32_t Quantize(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t colors,
                      RGBQUAD* palette, uint32_t flags);

    // 3-byte pixels (flags bit 0: stored B, G, R) to palette indices; count
    // at most 256 (more is PX_ERR_BADARG). Progress after each row.
    bool MapImage(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t srcStride,
                  uint32_t dstStride, uint32_t count, const RGBQUAD* palette, uint32_t flags);

    uint32_t error = 0;
    uint32_t dither = 0;

private:
    struct Cube {
        uint64_t sum[3];   // sums of pixel bytes 0, 1, 2 (64-bit: no overflow on large images)
        uint32_t pixels;   // pixels of this cube itself (its own or merged into it)
        uint32_t total;    // pixels of the whole subtree: the heap key
        uint8_t childMask;
        uint8_t paletteIndex;
    };
    struct HeapEntry {
        uint8_t level;
        uint16_t cube;
    };
    static constexpr uint32_t kLevels = 6;

    void InitTables();
    bool AllocLevels();
    bool BuildHistogram(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                        uint32_t bytesPerPixel);
    void SiftDown(uint32_t position);
    void ReduceCubes(uint32_t colors);
    void AssignPalette(uint32_t cubeIndex, uint32_t level);
    void FreeTables();
    bool MapPixels(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t srcStride,
                   uint32_t dstStride, uint32_t count, const uint8_t* const planes[3], OperationStatus& st);
    uint32_t FindClosestPaletteEntry(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t count,
                                     const uint8_t* const planes[3]) const;
    uint32_t QuantizeBody(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t colors,
                          RGBQUAD* palette, uint32_t flags, OperationStatus& st);
    Cube& CubeAt(uint32_t level, uint32_t index) { return levels_[level][index]; }

    OperationScope depth_;
    uint8_t planes_[3][256];
    PXArray<Cube> levels_[kLevels];
    uint16_t interleave_[3][256];
    int32_t squares_[511];
    const int32_t* squareOf_;  // squareOf_[d] = d * d for d = -255..255
    uint32_t heapCount_ = 0;
    uint32_t paletteCount_ = 0;
    PXArray<HeapEntry> heap_;
    uint8_t ditherLimit_ = 20;
};
