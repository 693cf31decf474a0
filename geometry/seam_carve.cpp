#include "geometry/seam_carve.h"

#if defined(_WIN32) && !defined(PX6_WIN32_STANDIN)
#include <process.h>  // _beginthreadex
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>

#include "core/buffer/row_ops.h"
#include "core/errors.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/thread_state.h"
#include "filters/edges/sobel_filter.h"
#include "px6/px6_errors.h"

namespace {

using EnergyPlane = CPXImgBuf<unsigned short>;
using IntPlane = CPXImgBuf<int>;

// a + b held to the int32 range, in 32-bit arithmetic so that the row loop
// below vectorises: the wrapped sum overflowed when a and b share a sign
// that the sum does not, and then takes the limit on a's side.
inline int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    const int32_t limit = (a >> 31) ^ INT32_MAX;  // INT32_MIN for a < 0, else INT32_MAX
    return ((a ^ s) & (b ^ s)) < 0 ? limit : s;
}

// Cell x of M below row up: E + P plus the least of the three cells above.
template <bool kPriority>
inline int32_t InnerCell(const uint16_t* e, const int32_t* p, const int32_t* up, ptrdiff_t x) {
    int32_t own = e[x];
    if constexpr (kPriority) own += p[x];
    const int32_t l = up[x - 1], c = up[x], r = up[x + 1];
    const int32_t m = l < c ? l : c;
    return SaturatingAdd(m < r ? m : r, own);
}

// The rows a loop reads and writes never overlap: lets the compiler leave
// out its alias checks.
#if defined(__clang__)
#define PX_SEAM_ROWS_APART _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define PX_SEAM_ROWS_APART _Pragma("GCC ivdep")
#else
#define PX_SEAM_ROWS_APART
#endif

// kBlock inner cells from out[0] on; a fixed count with unaliased rows,
// which the compiler turns into vector code whole.
constexpr uint32_t kBlock = 16;

template <bool kPriority>
inline void InnerBlock(const uint16_t* __restrict e, const int32_t* __restrict p, const int32_t* __restrict up,
                       int32_t* __restrict out) {
    PX_SEAM_ROWS_APART
    for (ptrdiff_t k = 0; k < ptrdiff_t{kBlock}; ++k) out[k] = InnerCell<kPriority>(e, p, up, k);
}

// Cells [x0, x1) of row y of M in a plane w columns wide (w >= 3).
template <bool kPriority>
void CumulativeCells(const uint16_t* e, const int32_t* p, const int32_t* up, int32_t* out, uint32_t x0, uint32_t x1,
                     uint32_t w) {
    auto own = [&](uint32_t x) {
        int32_t v = e[x];
        if constexpr (kPriority) v += p[x];
        return v;
    };
    if (!up) {  // row 0
        for (uint32_t x = x0; x < x1; ++x) out[x] = own(x);
        return;
    }
    if (x0 >= x1) return;
    if (x0 == 0) out[0] = SaturatingAdd(std::min(up[0], up[1]), own(0));
    const uint32_t lo = std::max(x0, 1u), hi = std::min(x1, w - 1);
    uint32_t x = lo;
    for (; x + kBlock <= hi; x += kBlock) InnerBlock<kPriority>(e + x, kPriority ? p + x : nullptr, up + x, out + x);
    for (; x < hi; ++x) out[x] = InnerCell<kPriority>(e, p, up, x);
    if (x1 == w) out[w - 1] = SaturatingAdd(std::min(up[w - 2], up[w - 1]), own(w - 1));
}

// Cells [x0, x1) of row y of M from E, P (no data: 0) and row y - 1.
void CumulativeRange(const EnergyPlane& energy, const IntPlane& priority, IntPlane& cumulative, uint32_t y,
                     uint32_t x0, uint32_t x1) {
    const uint32_t w = energy.width;
    const uint16_t* e = energy.ConstRow(y);
    int32_t* out = cumulative.Row(y);
    const int32_t* up = y ? cumulative.ConstRow(y - 1) : nullptr;
    if (priority.ConstData())
        CumulativeCells<true>(e, priority.ConstRow(y), up, out, x0, x1, w);
    else
        CumulativeCells<false>(e, nullptr, up, out, x0, x1, w);
}

bool SameSize(const EnergyPlane& energy, const IntPlane& cumulative) {
    return cumulative.ConstData() && cumulative.width == energy.width && cumulative.height == energy.height;
}

// Waits for the other half's row mutex and hands it back at once. False
// when the other thread ended without releasing it (abandoned) or the wait
// failed.
bool PassRow(HANDLE mutex) {
    const DWORD r = WaitForSingleObject(mutex, INFINITE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(mutex);
    return r == WAIT_OBJECT_0;
}

// Takes every mutex of the list with zero-timeout waits, as many at once as
// one wait allows. A mutex an ended thread abandoned is taken all the same.
bool TakeAllNow(const std::vector<HANDLE>& mutexes, uint32_t count) {
    for (uint32_t y = 0; y < count; y += MAXIMUM_WAIT_OBJECTS) {
        const DWORD n = std::min<uint32_t>(count - y, MAXIMUM_WAIT_OBJECTS);
        const DWORD r = WaitForMultipleObjects(n, &mutexes[y], TRUE, 0);
        if (r >= WAIT_OBJECT_0 + n && (r < WAIT_ABANDONED || r >= WAIT_ABANDONED + n)) return false;
    }
    return true;
}

// Rows a thread hands back at a time while the other half is not waiting.
constexpr uint32_t kReleaseGroup = 32;
// How long a thread watches for the other's row (or the caller for the
// threads) before it blocks in a kernel wait: a blocked thread waits for a
// scheduler wake-up, which on a busy machine costs more than the whole
// computation. While it watches it gives the processor away every few tens
// of microseconds, so that a descheduled peer can run.
constexpr auto kSpinTime = std::chrono::microseconds(2000);
constexpr uint32_t kRoundsPerYield = 16;

inline void CpuRelax() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_ia32_pause();
#endif
}

// Watches a condition for up to kSpinTime; true once it holds.
template <typename Condition>
bool SpinUntil(Condition holds) {
    if (holds()) return true;
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (uint32_t round = 1;; ++round) {
        for (int i = 0; i < 64; ++i) {
            CpuRelax();
            if (holds()) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        if (round % kRoundsPerYield == 0) Sleep(0);
    }
}

// One half's row hand-over: its own rows handed back in groups, the other
// half's rows awaited on their count and, when that lags, on their mutexes.
// A reader about to block says so in its record (waiting) and reads the
// count once more; a writer publishes its count and then reads that flag,
// handing back every finished row while it is set. Both in sequential
// order, so that either the reader sees the new count or the writer sees
// the flag: a reader never blocks on a row that is finished but kept.
class RowHandOver {
public:
    RowHandOver(SeamHalfJob& job, std::vector<HANDLE>& own, std::vector<HANDLE>& other)
        : job_(job), own_(own), other_(other) {}

    // Row y of this half is done.
    void Finished(uint32_t y) {
        job_.rowsDone.store(y + 1, std::memory_order_seq_cst);
        if (y + 1 - released_ >= kReleaseGroup || !job_.peer ||
            job_.peer->waiting.load(std::memory_order_seq_cst))
            ReleaseUpTo(y + 1);
    }
    // Every finished row's mutex handed back (before ending or blocking).
    void ReleaseFinished() { ReleaseUpTo(job_.rowsDone.load(std::memory_order_relaxed)); }

    // Waits until the other half has finished row y; false when it ended
    // without doing so.
    bool Await(uint32_t y) {
        if (job_.peer && SpinUntil([&] { return Done(y); })) return true;
        // Blocking: the other half may itself be waiting for one of ours.
        ReleaseFinished();
        job_.waiting.store(1, std::memory_order_seq_cst);
        const bool ok = (job_.peer && job_.peer->rowsDone.load(std::memory_order_seq_cst) > y) || PassRow(other_[y]);
        job_.waiting.store(0, std::memory_order_relaxed);
        return ok;
    }

private:
    bool Done(uint32_t y) const { return job_.peer->rowsDone.load(std::memory_order_acquire) > y; }
    void ReleaseUpTo(uint32_t rows) {
        for (; released_ < rows; ++released_) ReleaseMutex(own_[released_]);
    }

    SeamHalfJob& job_;
    std::vector<HANDLE>& own_;
    std::vector<HANDLE>& other_;
    uint32_t released_ = 0;
};

// One half of the two-thread computation. On a failure the thread ends
// still owning the row mutexes of the rows it has not finished; they come
// back abandoned to the other thread, which then ends too.
uint32_t RunHalf(SeamHalfJob& job, bool isLeft) {
    std::vector<HANDLE>& own = isLeft ? *job.leftMutexes : *job.rightMutexes;
    std::vector<HANDLE>& other = isLeft ? *job.rightMutexes : *job.leftMutexes;
    const EnergyPlane& energy = *job.energy;
    const IntPlane& priority = *job.priority;
    IntPlane& cumulative = *job.cumulative;
    const uint32_t h = energy.height;
    // All free at this point (or left abandoned by an earlier thread, which
    // makes this one their owner just the same).
    if (own.size() < h || other.size() < h || !TakeAllNow(own, h)) return PX_ERR_TIMEOUT;
    job.stage.store(kSeamHalfReady, std::memory_order_release);
    SetEvent(job.ready);
    if (!SpinUntil([&] { return job.go.load(std::memory_order_acquire) != 0; }) &&
        WaitForSingleObject(job.start, INFINITE) != WAIT_OBJECT_0) {
        if (isLeft) DebugPrint("Left wait fail\n");
        return PX_ERR_TIMEOUT;
    }
    if (job.abort) return PX_ERR_TIMEOUT;

    const uint32_t a = job.firstColumn, b = job.endColumn;
    RowHandOver rows(job, own, other);
    CumulativeRange(energy, priority, cumulative, 0, a, b);
    rows.Finished(0);
    // The left half's column next to the boundary reads M(b, y - 1) of the
    // right half; the right half's first column reads M(a - 1, y - 1).
    const uint32_t boundary = b == 1 ? 1 : b - 1;
    for (uint32_t y = 1; y < h; ++y) {
        if (isLeft) {
            CumulativeRange(energy, priority, cumulative, y, 0, boundary);
            if (!rows.Await(y - 1)) break;
            CumulativeRange(energy, priority, cumulative, y, boundary, boundary + 1);
        } else {
            if (!rows.Await(y - 1)) break;
            CumulativeRange(energy, priority, cumulative, y, a, b);
        }
        rows.Finished(y);
    }
    rows.ReleaseFinished();
    return job.rowsDone.load(std::memory_order_relaxed) == h ? 0 : PX_ERR_TIMEOUT;
}

HANDLE StartThread(unsigned(WINAPI* proc)(void*), SeamHalfJob& job) {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, &job, 0, nullptr));
}

// Sends a started thread that waits for its start signal away, and waits
// for its end.
void ReleaseWaitingThread(SeamHalfJob& job, HANDLE thread) {
    job.abort = 1;
    job.go.store(1, std::memory_order_release);
    SetEvent(job.start);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// Waits until the thread is ready or has ended; true when it is ready.
bool WaitUntilReady(const SeamHalfJob& job, HANDLE thread) {
    if (SpinUntil([&] { return (job.stage.load(std::memory_order_acquire) & kSeamHalfReady) != 0; })) return true;
    HANDLE handles[2] = {job.ready, thread};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool HalfFinished(const SeamHalfJob& job) {
    return (job.stage.load(std::memory_order_acquire) & kSeamHalfFinished) != 0;
}

// P = (mask - 128) * 255 in a plane of the given stride; without a mask, or
// when the plane cannot be had, P stays empty (the mask is ignored).
void MakePriority(IntPlane& priority, const uint8_t* mask, uint32_t maskStride, uint32_t width, uint32_t height,
                  uint32_t stride) {
    if (!mask) return;
    if (!priority.Allocate(width, height, 1, stride) || !priority.Data()) {
        priority.Release();
        return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* m = mask + size_t(maskStride) * y;
        int32_t* p = priority.Row(y);
        for (uint32_t x = 0; x < width; ++x) p[x] = (int32_t{m[x]} - 128) * 255;
    }
}

// Rows of rowBytes copied; all rows but the last take min(srcStride,
// dstStride) bytes as CopyBuffer does, the last only its pixels, so that
// neither block is touched past its last pixel.
bool CopyRows(const uint8_t* src, uint32_t srcStride, uint32_t rows, uint32_t rowBytes, uint32_t dstStride, uint8_t* dst,
              OperationStatus& st) {
    if (rows == 0) return true;
    if (!CopyBuffer(src, srcStride, rows - 1, dstStride, dst, st)) return false;
    std::memmove(dst + size_t(dstStride) * (rows - 1), src + size_t(srcStride) * (rows - 1), rowBytes);
    return true;
}

// The planes of one call; `columns` is the room of each row (width for
// removal, width + n for insertion).
struct SeamPlanes {
    EnergyPlane energy;
    IntPlane priority;
    IntPlane cumulative;
    PXArray<uint32_t> seam;
    CPXImgBuf<unsigned char> image;
};

uint32_t SetUpPlanes(SeamPlanes& planes, const uint8_t* source, uint32_t width, uint32_t height,
                     uint32_t bytesPerPixel, uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride,
                     uint32_t columns) {
    uint32_t imageStride;
    if (!px::CheckedMul(columns, bytesPerPixel, &imageStride)) return PX_ERR_OUTOFMEMORY;
    if (!planes.energy.Allocate(width, height, 1, columns) || !planes.energy.Data()) return PX_ERR_OUTOFMEMORY;
    CPXSobelFilter<unsigned char, unsigned short, int> sobel;
    if (!sobel.Apply(source, width, height, bytesPerPixel, sourceStride, planes.energy.Data(), planes.energy.stride,
                     kSobelColour))
        return sobel.error;
    MakePriority(planes.priority, mask, maskStride, width, height, columns);
    if (!planes.cumulative.Allocate(width, height, 1, columns) || !planes.cumulative.Data())
        return PX_ERR_OUTOFMEMORY;
    if (!planes.seam.Resize(height)) return PX_ERR_OUTOFMEMORY;
    if (!planes.image.Allocate(width, height, bytesPerPixel, imageStride) || !planes.image.Data())
        return PX_ERR_OUTOFMEMORY;
    // Only the pixels of each source row: the room after them is written
    // before it is read.
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(planes.image.Row(y), source + size_t(sourceStride) * y, rowBytes);
    return 0;
}

// The result rows of the working image into the destination.
uint32_t CopyResult(CPXImgBuf<unsigned char>& image, uint8_t* destination, uint32_t destinationStride) {
    OperationStatus st;
    CopyRows(image.Data(), image.stride, image.height, image.width * image.channels, destinationStride, destination,
             st);
    return st.error;
}

}  // namespace

// ---- pixel operations ----

template <typename T>
void RemovePixel(CPXImgBufBase<T>& plane, uint32_t x, uint32_t y, bool blend) {
    const uint32_t c = plane.channels, w = plane.width;
    if ((c != 1 && c != 3 && c != 4) || x >= w) return;
    T* row = plane.Row(y);
    T removed[4];
    for (uint32_t k = 0; k < c; ++k) removed[k] = row[size_t(x) * c + k];
    std::memmove(row + size_t(x) * c, row + size_t(x + 1) * c, size_t(w - 1 - x) * c * sizeof(T));
    if (blend && x < w - 1)
        for (uint32_t k = 0; k < c; ++k)
            row[size_t(x) * c + k] = static_cast<T>((int64_t{removed[k]} + row[size_t(x) * c + k]) / 2);
}

template <typename T>
void InsertPixel(CPXImgBufBase<T>& plane, uint32_t x, uint32_t y) {
    const uint32_t c = plane.channels, w = plane.width;
    if ((c != 1 && c != 3 && c != 4) || x >= w || uint64_t{w + 1ull} * c > plane.stride) return;
    T* row = plane.Row(y);
    T seamPixel[4], left[4];
    for (uint32_t k = 0; k < c; ++k) {
        seamPixel[k] = row[size_t(x) * c + k];
        left[k] = x ? row[size_t(x - 1) * c + k] : seamPixel[k];
    }
    std::memmove(row + size_t(x + 1) * c, row + size_t(x) * c, size_t(w - x) * c * sizeof(T));
    // trunc((left + seam) * 0.5): integer division truncates toward zero too.
    for (uint32_t k = 0; k < c; ++k)
        row[size_t(x) * c + k] = static_cast<T>((int64_t{left[k]} + seamPixel[k]) / 2);
}

template void RemovePixel<unsigned char>(CPXImgBufBase<unsigned char>&, uint32_t, uint32_t, bool);
template void RemovePixel<unsigned short>(CPXImgBufBase<unsigned short>&, uint32_t, uint32_t, bool);
template void RemovePixel<int>(CPXImgBufBase<int>&, uint32_t, uint32_t, bool);
template void InsertPixel<unsigned char>(CPXImgBufBase<unsigned char>&, uint32_t, uint32_t);
template void InsertPixel<unsigned short>(CPXImgBufBase<unsigned short>&, uint32_t, uint32_t);
template void InsertPixel<int>(CPXImgBufBase<int>&, uint32_t, uint32_t);

int ComputeSeamPixelEnergy(const CPXImgBufBase<unsigned char>& image, uint32_t x, uint32_t y) {
    const uint32_t w = image.width, h = image.height, c = image.channels;
    if (w == 0 || h == 0 || x > w - 1 || y > h - 1) return 0;
    const size_t xl = size_t(x ? x - 1 : x) * c, xm = size_t(x) * c, xr = size_t(x + 1 < w ? x + 1 : x) * c;
    const uint8_t* up = image.ConstRow(y ? y - 1 : y);
    const uint8_t* cur = image.ConstRow(y);
    const uint8_t* down = image.ConstRow(y + 1 < h ? y + 1 : y);
    int sum = 0;
    for (uint32_t k = 0; k < 3; ++k) {
        const int ul = up[xl + k], um = up[xm + k], ur = up[xr + k];
        const int cl = cur[xl + k], cr = cur[xr + k];
        const int dl = down[xl + k], dm = down[xm + k], dr = down[xr + k];
        const int gx = (ul + 2 * cl + dl) - (ur + 2 * cr + dr);
        const int gy = (ul + 2 * um + ur) - (dl + 2 * dm + dr);
        sum += std::min((gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy), 65535);
    }
    return sum / 3;
}

// ---- seams ----

void RemoveSeam(CPXImgBuf<unsigned char>& image, CPXImgBuf<unsigned short>& energy, CPXImgBuf<int>& priority,
                const PXArray<uint32_t>& seam) {
    const uint32_t h = image.height;
    const bool hasPriority = priority.Data() != nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t x = seam[y];
        RemovePixel(image, x, y, true);
        RemovePixel(energy, x, y, true);
        if (hasPriority) RemovePixel(priority, x, y, false);
    }
    --image.width;
    --energy.width;
    if (hasPriority) --priority.width;
    // The two pixels that now meet at x; column x - 1 and the last column
    // keep their energies.
    const uint32_t w = image.width;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t x = seam[y];
        unsigned short* e = energy.Row(y);
        if (x + 1 < w) e[x] = static_cast<unsigned short>(ComputeSeamPixelEnergy(image, x, y));
        if (x + 2 < w) e[x + 1] = static_cast<unsigned short>(ComputeSeamPixelEnergy(image, x + 1, y));
    }
}

void InsertSeam(CPXImgBuf<unsigned char>& image, CPXImgBuf<unsigned short>& energy, CPXImgBuf<int>& priority,
                const PXArray<uint32_t>& seam, uint32_t insertPenalty) {
    const uint32_t h = image.height;
    const bool hasPriority = priority.Data() != nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t x = seam[y];
        InsertPixel(image, x, y);
        InsertPixel(energy, x, y);
        if (hasPriority) InsertPixel(priority, x, y);
    }
    ++image.width;
    ++energy.width;
    if (hasPriority) ++priority.width;
    // The penalty keeps later seams away from the one just put in.
    const int q = static_cast<int>(insertPenalty & 0xFFFFu);
    const uint32_t w = image.width;
    auto penalised = [&](uint32_t x, uint32_t y) {
        return static_cast<unsigned short>(std::min(ComputeSeamPixelEnergy(image, x, y) + q, 65535));
    };
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t x = seam[y];
        unsigned short* e = energy.Row(y);
        e[x] = penalised(x, y);
        if (x > 0) e[x - 1] = penalised(x - 1, y);
        if (x + 1 < w) e[x + 1] = penalised(x + 1, y);
    }
}

uint32_t ComputeSeamEnergy(const CPXImgBuf<unsigned short>& energy, const CPXImgBuf<int>& priority,
                           CPXImgBuf<int>& cumulative) {
    const uint32_t w = energy.width, h = energy.height;
    if (w < 3 || h < 3 || !SameSize(energy, cumulative)) return PX_ERR_BADARG;
    for (uint32_t y = 0; y < h; ++y) CumulativeRange(energy, priority, cumulative, y, 0, w);
    return 0;
}

unsigned WINAPI ComputeSeamEnergyLeft(void* argument) {
    auto* job = static_cast<SeamHalfJob*>(argument);
    job->error = 0;
    job->error = RunHalf(*job, true);
    job->stage.fetch_or(kSeamHalfFinished, std::memory_order_release);
    return 0;
}

unsigned WINAPI ComputeSeamEnergyRight(void* argument) {
    auto* job = static_cast<SeamHalfJob*>(argument);
    job->error = 0;
    job->error = RunHalf(*job, false);
    job->stage.fetch_or(kSeamHalfFinished, std::memory_order_release);
    return 0;
}

void FindSeam(const CPXImgBuf<int>& cumulative, PXArray<uint32_t>& seam) {
    const uint32_t w = cumulative.width, h = cumulative.height;
    if (w == 0 || h == 0 || seam.Count() < h) return;
    const int32_t* last = cumulative.ConstRow(h - 1);
    uint32_t best = 0;
    int32_t least = 0x7FFFFFFF;
    for (uint32_t x = 0; x < w; ++x) {
        if (last[x] < least) {
            least = last[x];
            best = x;
        }
    }
    seam[h - 1] = best;
    for (uint32_t y = h - 1; y-- > 0;) {
        const int32_t* row = cumulative.ConstRow(y);
        const int64_t x = seam[y + 1];
        const int32_t l = x == 0 ? 0x7FFFFFFF : row[x - 1];
        const int32_t c = row[x];
        const int32_t r = x == int64_t{w} - 1 ? 0x7FFFFFFF : row[x + 1];
        int64_t next;
        if (l < c && l < r) {
            next = x - 1;
        } else if (c < l && c < r) {
            next = x;
        } else if (r < l && r < c) {
            next = x + 1;
        } else {
            const bool bit = (px::Rand() & 1u) != 0;
            if (l == c && c < r)
                next = bit ? x - 1 : x;
            else if (c == r && r < l)
                next = bit ? x : x + 1;
            else  // l == r < c, or all three equal: never straight up
                next = bit ? x - 1 : x + 1;
        }
        seam[y] = static_cast<uint32_t>(std::clamp<int64_t>(next, 0, int64_t{w} - 1));
    }
}

// ---- the context ----

SeamCarveContext::~SeamCarveContext() {
    for (HANDLE m : leftMutexes)
        if (m) CloseHandle(m);
    for (HANDLE m : rightMutexes)
        if (m) CloseHandle(m);
    CloseEvents();
}

void SeamCarveContext::CloseEvents() {
    for (HANDLE* h : {&left.ready, &left.start, &right.ready, &right.start}) {
        if (*h) CloseHandle(*h);
        *h = nullptr;
    }
}

bool SeamCarveContext::CreateRowMutexes(uint32_t height) {
    if (leftMutexes.size() >= height && rightMutexes.size() >= height) return true;
    for (std::vector<HANDLE>* v : {&leftMutexes, &rightMutexes}) {
        for (HANDLE m : *v)
            if (m) CloseHandle(m);
        v->clear();
        v->reserve(height);
        for (uint32_t y = 0; y < height; ++y) {
            HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
            if (!m) return false;
            v->push_back(m);
        }
    }
    return true;
}

uint32_t SeamCarveContext::ComputeSeamEnergyTwoThreads(const CPXImgBuf<unsigned short>& energy,
                                                       const CPXImgBuf<int>& priority, CPXImgBuf<int>& cumulative) {
    const uint32_t w = energy.width, h = energy.height;
    if (w < 3 || h < 3 || !SameSize(energy, cumulative)) return PX_ERR_BADARG;
    // At width 3 both halves would write column 1.
    if (w < 4) return ComputeSeamEnergy(energy, priority, cumulative);
    if (!CreateRowMutexes(h)) return PX_ERR_UNSUPPORTED;

    for (SeamHalfJob* job : {&left, &right}) {
        job->energy = &energy;
        job->priority = &priority;
        job->cumulative = &cumulative;
        job->leftMutexes = &leftMutexes;
        job->rightMutexes = &rightMutexes;
        job->error = 0;
        job->abort = 0;
        job->rowsDone.store(0, std::memory_order_relaxed);
        job->waiting.store(0, std::memory_order_relaxed);
        job->stage.store(0, std::memory_order_relaxed);
        job->go.store(0, std::memory_order_relaxed);
    }
    left.peer = &right;
    right.peer = &left;
    left.firstColumn = 0;
    left.endColumn = w / 2;
    right.firstColumn = w / 2;
    right.endColumn = w;
    CloseEvents();
    for (HANDLE* h : {&left.ready, &left.start, &right.ready, &right.start}) {
        *h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!*h) {
            CloseEvents();
            return PX_ERR_UNSUPPORTED;
        }
    }

    HANDLE rightThread = StartThread(&ComputeSeamEnergyRight, right);
    if (!rightThread) {
        CloseEvents();
        return PX_ERR_UNSUPPORTED;
    }
    HANDLE leftThread = StartThread(&ComputeSeamEnergyLeft, left);
    if (!leftThread) {
        ReleaseWaitingThread(right, rightThread);
        CloseEvents();
        return PX_ERR_UNSUPPORTED;
    }
    // A thread that ends before it is ready failed to take its rows.
    const char* failure = nullptr;
    if (!WaitUntilReady(left, leftThread))
        failure = "Failed to init left thread\n";
    else if (!WaitUntilReady(right, rightThread))
        failure = "Failed to init right thread\n";
    if (failure) {
        DebugPrint("%s", failure);
        ReleaseWaitingThread(left, leftThread);
        ReleaseWaitingThread(right, rightThread);
        CloseEvents();
        return PX_ERR_TIMEOUT;
    }

    left.go.store(1, std::memory_order_release);
    SetEvent(left.start);
    right.go.store(1, std::memory_order_release);
    SetEvent(right.start);
    HANDLE threads[2] = {leftThread, rightThread};
    SpinUntil([&] { return HalfFinished(left) && HalfFinished(right); });
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(leftThread);
    CloseHandle(rightThread);
    CloseEvents();
    return right.error ? right.error : left.error;
}

uint32_t SeamCarveContext::NextSeam(const CPXImgBuf<unsigned short>& energy, const CPXImgBuf<int>& priority,
                                    PXArray<uint32_t>& seam, CPXImgBuf<int>& cumulative, bool oneThreadOnly) {
    const uint32_t code = oneThreadOnly ? ComputeSeamEnergy(energy, priority, cumulative)
                                        : ComputeSeamEnergyTwoThreads(energy, priority, cumulative);
    if (code) return code;
    FindSeam(cumulative, seam);
    return 0;
}

bool SeamCarveContext::RemoveSeams(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                   uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride,
                                   uint8_t* destination, uint32_t destinationStride, uint32_t n) {
    // A second level over the caller's: the per-seam report below reaches a
    // caller only when this runs outside any other operation.
    OperationScope depth;
    error = 0;
    px::RowProgress progress(n);
    SeamPlanes planes;
    if (uint32_t e = SetUpPlanes(planes, source, width, height, bytesPerPixel, sourceStride, mask, maskStride, width))
        return Fail(e);
    if (!oneThread && !CreateRowMutexes(height)) return Fail(PX_ERR_UNSUPPORTED);
    for (uint32_t k = 0; k < n; ++k) {
        if (uint32_t e = NextSeam(planes.energy, planes.priority, planes.seam, planes.cumulative, oneThread != 0))
            return Fail(e);
        RemoveSeam(planes.image, planes.energy, planes.priority, planes.seam);
        --planes.cumulative.width;
        OperationStatus st;
        if (!progress.Continue(k, st)) return Fail(st.error);
    }
    if (uint32_t e = CopyResult(planes.image, destination, destinationStride)) return Fail(e);
    return true;
}

bool SeamCarveContext::InsertSeams(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                   uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride,
                                   uint8_t* destination, uint32_t destinationStride, uint32_t n,
                                   uint32_t insertPenalty) {
    error = 0;
    px::RowProgress progress(n);
    uint32_t columns;
    if (!px::CheckedAdd(width, n, &columns)) return Fail(PX_ERR_OUTOFMEMORY);
    SeamPlanes planes;
    if (uint32_t e =
            SetUpPlanes(planes, source, width, height, bytesPerPixel, sourceStride, mask, maskStride, columns))
        return Fail(e);
    if (!oneThread && !CreateRowMutexes(height)) return Fail(PX_ERR_UNSUPPORTED);
    for (uint32_t k = 0; k < n; ++k) {
        if (uint32_t e = NextSeam(planes.energy, planes.priority, planes.seam, planes.cumulative, oneThread != 0))
            return Fail(e);
        InsertSeam(planes.image, planes.energy, planes.priority, planes.seam, insertPenalty);
        ++planes.cumulative.width;
        OperationStatus st;
        if (!progress.Continue(k, st)) return Fail(st.error);
    }
    if (uint32_t e = CopyResult(planes.image, destination, destinationStride)) return Fail(e);
    return true;
}

// ---- the body of the export ----

BOOL SeamCarveInternal(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t sourceStride, const uint8_t* mask, uint32_t maskStride, uint8_t* destination,
                       uint32_t destinationStride, int32_t delta, uint32_t insertPenalty, uint32_t flags,
                       OperationStatus& st) {
    if (!source || !destination || (bytesPerPixel != 3 && bytesPerPixel != 4) || width < 3 || height < 3)
        return px::SetError(st, PX_ERR_BADARG);
    // Rows shorter than their pixels cannot be an image.
    const uint64_t rowBytes = uint64_t{width} * bytesPerPixel;
    if (sourceStride < rowBytes) return px::SetError(st, PX_ERR_BADARG);
    if (delta == 0) {
        if (destinationStride < rowBytes) return px::SetError(st, PX_ERR_BADARG);
        return CopyRows(source, sourceStride, height, static_cast<uint32_t>(rowBytes), destinationStride,
                        destination, st)
                   ? TRUE
                   : FALSE;
    }
    const int64_t finalWidth = int64_t{width} + delta;
    if (finalWidth <= 3) return px::SetError(st, PX_ERR_BADARG);
    if (static_cast<uint64_t>(finalWidth) * bytesPerPixel > destinationStride || (mask && maskStride < width))
        return px::SetError(st, PX_ERR_BADARG);

    OperationScope depth;
    SeamCarveContext context((flags & kSeamCarveOneThread) != 0);
    const bool ok = delta > 0 ? context.InsertSeams(source, width, height, bytesPerPixel, sourceStride, mask,
                                                    maskStride, destination, destinationStride,
                                                    static_cast<uint32_t>(delta), insertPenalty)
                              : context.RemoveSeams(source, width, height, bytesPerPixel, sourceStride, mask,
                                                    maskStride, destination, destinationStride,
                                                    static_cast<uint32_t>(-int64_t{delta}));
    px::SetError(st, context.error);
    return ok ? TRUE : FALSE;
}
