// Seam carving: the width of an 8-bit image of 3 or 4 bytes a pixel changed
// by removing or inserting vertical seams, each a path of one pixel per row,
// 8-connected from row to row, of least cumulative energy.
//
// Planes, all one channel of the image's current width and height:
//   E  energy (u16): the Sobel colour magnitude at the start, then after each
//      seam the pixels next to it recomputed with ComputeSeamPixelEnergy;
//   P  priority (int) from the optional mask: (mask - 128) * 255, so 128 is
//      neutral, above it protects and below it draws seams in; no data means
//      0 everywhere;
//   M  cumulative energy (int): M(x, 0) = E + P, below it E + P plus the least
//      of the up to three M above; the sums saturate at the int32 limits.
// For insertion the planes and the working image have room for width + n
// columns from the start (their stride), so that they can grow in place.
//
// M is computed on the calling thread or, by default, on two threads of its
// own per seam, a left half (columns 0 .. w/2 - 1) and a right half (w/2 ..
// w - 1), handed over row by row through one mutex per row and half: each
// thread owns its half's row mutexes while it computes, releases row y once
// its part of row y is done, and waits for the other's row y - 1 before the
// column next to the boundary. A thread that ends early leaves its mutexes
// abandoned, so that the other's wait comes back and both end with
// PX_ERR_TIMEOUT; no wait ends on time alone.
//
// A row takes well under a microsecond, a kernel wait and release many
// times that, so the rows are handed over through each half's count of
// finished rows: a thread publishes the count after every row and the other
// reads it and goes on without a kernel call. Only when the count lags for a
// while does the reader wait on the row mutex as above. The releases are
// made in groups of rows, and always before a thread waits, so that a
// thread never blocks while the other waits for a row it has finished.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/containers.h"
#include "core/img_buf.h"
#include "core/operation_status.h"

// Flags of px6_SeamCarve: the cumulative energy on the calling thread.
constexpr uint32_t kSeamCarveOneThread = 1u;

constexpr uint32_t kSeamHalfReady = 1u, kSeamHalfFinished = 2u;

// The block one of the two threads works on. The planes are shared; each
// thread writes only M's columns firstColumn .. endColumn - 1. The record is
// aligned to a cache line and its row count sits on a line of its own, so
// that the other half's reads of it share a line with nothing else.
struct alignas(64) SeamHalfJob {
    const CPXImgBuf<unsigned short>* energy = nullptr;
    const CPXImgBuf<int>* priority = nullptr;
    CPXImgBuf<int>* cumulative = nullptr;
    std::vector<HANDLE>* leftMutexes = nullptr;
    std::vector<HANDLE>* rightMutexes = nullptr;
    HANDLE ready = nullptr;  // set by the thread once it owns its row mutexes
    HANDLE start = nullptr;  // set by the caller: compute (or give up when abort is set)
    uint32_t firstColumn = 0;
    uint32_t endColumn = 0;
    uint32_t error = 0;
    uint8_t abort = 0;  // written before start is set, when the caller gives up
    // Set by the caller just before start: a thread watches it for a while
    // before it blocks on the event.
    std::atomic<uint32_t> go{0};
    // The other half's record, whose row count this thread reads; without
    // one every row is waited for on the row mutex.
    const SeamHalfJob* peer = nullptr;
    // Rows of this half finished (published with release order after each
    // row); 0 before the thread starts.
    alignas(64) std::atomic<uint32_t> rowsDone{0};
    // 1 while this thread blocks on the other half's row mutex: the other
    // half then hands back each row as soon as it is done.
    std::atomic<uint32_t> waiting{0};
    // kSeamHalfReady once the thread owns its row mutexes (ready is set
    // too), | kSeamHalfFinished once error holds its outcome; the caller
    // watches it before it blocks on the event or the thread.
    std::atomic<uint32_t> stage{0};
};

// The state of one px6_SeamCarve call.
class SeamCarveContext {
public:
    explicit SeamCarveContext(bool oneThreadOnly) : oneThread(oneThreadOnly ? 1 : 0) {}
    ~SeamCarveContext();
    SeamCarveContext(const SeamCarveContext&) = delete;
    SeamCarveContext& operator=(const SeamCarveContext&) = delete;

    // Remove or insert n seams into the destination (width - n or width + n
    // pixels wide); false with the code in error. The destination is written
    // only on success.
    bool RemoveSeams(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                     uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride, uint8_t* destination,
                     uint32_t destinationStride, uint32_t n);
    bool InsertSeams(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                     uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride, uint8_t* destination,
                     uint32_t destinationStride, uint32_t n, uint32_t insertPenalty);

    // M from E and P (one thread or two), then the seam; 0 or a code.
    uint32_t NextSeam(const CPXImgBuf<unsigned short>& energy, const CPXImgBuf<int>& priority, PXArray<uint32_t>& seam,
                      CPXImgBuf<int>& cumulative, bool oneThreadOnly);
    // M on two threads of the context's own; widths below 4, at which the
    // halves would share a column, take the one-thread computation.
    uint32_t ComputeSeamEnergyTwoThreads(const CPXImgBuf<unsigned short>& energy, const CPXImgBuf<int>& priority,
                                         CPXImgBuf<int>& cumulative);
    // Creates the row mutexes of both halves (unowned) when there are none
    // yet; false when one cannot be made.
    bool CreateRowMutexes(uint32_t height);

    uint8_t oneThread;
    uint32_t error = 0;
    std::vector<HANDLE> rightMutexes;
    std::vector<HANDLE> leftMutexes;
    SeamHalfJob left;
    SeamHalfJob right;

private:
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
    void CloseEvents();
};

// The body of px6_SeamCarve: delta > 0 inserts delta seams, delta < 0
// removes -delta, 0 copies the source. Flags bit 0: one thread.
BOOL SeamCarveInternal(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride, uint8_t* destination,
                       uint32_t destinationStride, int32_t delta, uint32_t insertPenalty, uint32_t flags,
                       OperationStatus& st);

// M on the calling thread; PX_ERR_BADARG for planes below 3 x 3.
uint32_t ComputeSeamEnergy(const CPXImgBuf<unsigned short>& energy, const CPXImgBuf<int>& priority,
                           CPXImgBuf<int>& cumulative);

// The thread procedures of the two halves (argument: their SeamHalfJob).
unsigned WINAPI ComputeSeamEnergyLeft(void* argument);
unsigned WINAPI ComputeSeamEnergyRight(void* argument);

// The seam of least M, from the leftmost least of the last row upwards; ties
// between the three cells above take one bit of the calling thread's
// px::Rand (a three-way tie never goes straight up).
void FindSeam(const CPXImgBuf<int>& cumulative, PXArray<uint32_t>& seam);

// The update energy of one pixel of the working image: per channel of the
// first three the Sobel sums |gx| + |gy| (capped at 65535), their mean
// truncated; edge neighbours repeat the pixel; 0 outside the image.
int ComputeSeamPixelEnergy(const CPXImgBufBase<unsigned char>& image, uint32_t x, uint32_t y);

// The seam taken out of (put into) the working image, E and P, and E
// recomputed beside it. Widths change by one; insertion needs room in the
// stride.
void RemoveSeam(CPXImgBuf<unsigned char>& image, CPXImgBuf<unsigned short>& energy, CPXImgBuf<int>& priority,
                const PXArray<uint32_t>& seam);
void InsertSeam(CPXImgBuf<unsigned char>& image, CPXImgBuf<unsigned short>& energy, CPXImgBuf<int>& priority,
                const PXArray<uint32_t>& seam, uint32_t insertPenalty);

// Pixel x of row y taken out: the pixels after it move one place left, and
// with blend (and a right neighbour) the pixel now at x becomes the mean of
// the removed one and itself. Planes of 1, 3 or 4 channels; the width is
// not changed here.
template <typename T>
void RemovePixel(CPXImgBufBase<T>& plane, uint32_t x, uint32_t y, bool blend);
// A pixel put in at x: pixels x .. width - 1 move one place right and the
// new one is the mean of the old pixel x and its left neighbour (itself in
// column 0), truncated. Needs a stride of at least width + 1 pixels.
template <typename T>
void InsertPixel(CPXImgBufBase<T>& plane, uint32_t x, uint32_t y);
