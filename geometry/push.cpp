/*
 * Copies the source image to the destination, then redraws up to four rectangles around a centre
 * point so that the content at a second point appears pulled to the centre. PushImage checks the
 * arguments, makes the copy and fills one job record per quadrant; WarpQuadrant then handles each
 * record, on the worker pool or in turn on the calling thread. ForQuadrantPixels works out the
 * source position of a destination pixel and hands it to a linear or cubic sampler. The samplers
 * read the source while the destination is being written, so the two buffers must not overlap.
 */
#include "geometry/push.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "geometry/bicubic_eval.h"
#include "px6/px6_errors.h"

namespace {

// The source point of destination (x0 + i, y0 + j): the bilinear patch at
// (i / W, j / H), clamped to the image.
struct PatchPoint {
    double x, y;
};

// Interpolates the position by u along the top edge (a) and the bottom edge (b), then by v between
// the two. u and v start at 0 and stay below 1, so the first pixel lands exactly on corner c[0].
template <typename Pixel>
void ForQuadrantPixels(const CPXPushImage::CPXPushQuadrantStruct& q, Pixel&& pixel) {
    const int64_t w = q.x1 - q.x0, h = q.y1 - q.y0;
    // A quadrant clipped away by the image has a zero or negative size. Leaving here also keeps an
    // empty image from reaching the clamp with an upper bound of -1.
    if (w < 1 || h < 1) return;
    const double maxX = q.width - 1.0, maxY = q.height - 1.0;
    for (int64_t j = 0; j < h; ++j) {
        const double v = static_cast<double>(j) / h;
        uint8_t* row = q.destination + q.stride * static_cast<size_t>(q.y0 + j);
        for (int64_t i = 0; i < w; ++i) {
            const double u = static_cast<double>(i) / w;
            const double ax = q.c[0][0] + (q.c[1][0] - q.c[0][0]) * u, ay = q.c[0][1] + (q.c[1][1] - q.c[0][1]) * u;
            const double bx = q.c[2][0] + (q.c[3][0] - q.c[2][0]) * u, by = q.c[2][1] + (q.c[3][1] - q.c[2][1]) * u;
            PatchPoint s{ax + (bx - ax) * v, ay + (by - ay) * v};
            // The moved corner may lie outside the image; after the clamp, truncating s gives a
            // valid column and row.
            s.x = std::clamp(s.x, 0.0, maxX);
            s.y = std::clamp(s.y, 0.0, maxY);
            pixel(row + static_cast<size_t>(q.x0 + i) * q.bytesPerPixel, s);
        }
    }
}

// Block indices of a clamped coordinate s over n pixels.
void CubicIndices(double s, uint32_t n, size_t idx[4]) {
    // Near an end an index repeats: with n = 5, s = 2.5 gives 1, 2, 3, 3 and s = 0 gives 0, 0, 1,
    // 2.
    const auto t = static_cast<size_t>(s);
    idx[0] = s >= 1 ? t - 1 : 0;
    idx[1] = s < n - 1.0 ? t : n - 1;
    idx[2] = s < n - 2.0 ? t + 1 : idx[1];
    idx[3] = s < n - 3.0 ? t + 2 : idx[2];
}

void WINAPI PushQuadrantThreadProc(CPXThreadData* data) {
    if (!data) return;
    // The cast holds because PushImage queues only CPXPushQuadrantStruct records with this
    // procedure.
    auto& q = *static_cast<CPXPushImage::CPXPushQuadrantStruct*>(data);
    WarpQuadrant(q);
    q.result = 0;
}

}  // namespace

// The linear path blends two horizontal neighbours within row trunc(s.y). For s.x = 2.25, pixels 2
// and 3 weigh 0.75 and 0.25.
void WarpQuadrant(CPXPushImage::CPXPushQuadrantStruct& q) {
    if (q.bicubic) {
        WarpQuadrantBicubic(q);
        return;
    }
    const double maxX = q.width - 1.0;
    const uint32_t n = q.bytesPerPixel;
    const uint32_t channels = (n == 4 && q.keepAlpha) ? 3 : n;
    ForQuadrantPixels(q, [&](uint8_t* out, const PatchPoint& s) {
        const auto ix0 = static_cast<size_t>(s.x);
        // In the last column ix1 equals ix0, so the blend reads no pixel past the row.
        const auto ix1 = static_cast<size_t>(std::min(s.x + 1, maxX));
        const double w0 = 1 - (s.x - static_cast<double>(ix0)), w1 = 1 - w0;
        const uint8_t* row = q.source + q.stride * static_cast<size_t>(s.y);
        const uint8_t* a = row + ix0 * n;
        const uint8_t* b = row + ix1 * n;
        if (n == 1) {
            uint32_t index = 0;
            if (q.hasPalette) {
                // Palette indices cannot be averaged, so the two colours are blended and the
                // result is matched back to an entry. The array has 256 entries, so a byte cannot
                // index past it.
                const RGBQUAD& e0 = q.palette[*a];
                const RGBQUAD& e1 = q.palette[*b];
                index = q.match.FindClosestColor(static_cast<uint32_t>(w0 * e0.rgbRed + w1 * e1.rgbRed),
                                                 static_cast<uint32_t>(w0 * e0.rgbGreen + w1 * e1.rgbGreen),
                                                 static_cast<uint32_t>(w0 * e0.rgbBlue + w1 * e1.rgbBlue));
            }
            *out = static_cast<uint8_t>(index);
            return;
        }
        for (uint32_t k = 0; k < channels; ++k) out[k] = static_cast<uint8_t>(w0 * a[k] + w1 * b[k]);
    });
}

void WarpQuadrantBicubic(CPXPushImage::CPXPushQuadrantStruct& q) {
    const uint32_t n = q.bytesPerPixel;
    const uint32_t channels = (n == 4 && q.keepAlpha) ? 3 : n;
    ForQuadrantPixels(q, [&](uint8_t* out, const PatchPoint& s) {
        size_t cols[4], rows[4];
        CubicIndices(s.x, q.width, cols);
        CubicIndices(s.y, q.height, rows);
        // One channel of the 4 x 4 neighbourhood, row by row; it is gathered again for each
        // channel.
        uint8_t block[16];
        for (uint32_t k = 0; k < channels; ++k) {
            for (int r = 0; r < 4; ++r) {
                const uint8_t* row = q.source + q.stride * rows[r];
                for (int c = 0; c < 4; ++c) block[4 * r + c] = row[cols[c] * n + k];
            }
            out[k] = BiCubicInterpolateByte(s.x, s.y, block);
        }
    });
}

bool PushImage(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
               uint8_t* destination, const RGBQUAD* palette, uint32_t paletteCount, const POINT* centre,
               const POINT* from, uint32_t flags, OperationStatus& st) {
    if (!source || !destination || !centre || !from) return px::SetError(st, PX_ERR_BADARG);
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return px::SetError(st, PX_ERR_BADARG);
    // The quadrants read whole rows of width pixels.
    if (uint64_t{stride} < uint64_t{width} * bytesPerPixel) return px::SetError(st, PX_ERR_BADARG);
    // Palette indices cannot be interpolated by the cubic.
    const bool bicubic = (flags & kPushBicubic) != 0;
    if (bicubic && bytesPerPixel == 1 && palette) return px::SetError(st, PX_ERR_BADARG);
    // Must come before the warp: pixels outside the quadrants, and a kept fourth byte, are not
    // written again.
    std::memcpy(destination, source, static_cast<size_t>(uint64_t{height} * stride));

    const int64_t px0 = centre->x, py0 = centre->y, qx = from->x, qy = from->y;
    const double dx = static_cast<double>(qx - px0), dy = static_cast<double>(qy - py0);
    // For P = (10, 10) and Q = (13, 14) the distance is 5 and r is 10.
    const int64_t r = 2 * static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
    if ((px0 == qx && py0 == qy) || r == 0) return true;

    const int64_t w = width, h = height;
    CPXPushImage::CPXPushQuadrantStruct quads[4];
    for (int k = 0; k < 4; ++k) {
        auto& q = quads[k];
        const bool right = k == 1 || k == 3, below = k >= 2;
        // The half-open ranges meet at P without overlapping, so the four jobs can write at the
        // same time.
        q.x0 = right ? std::max<int64_t>(px0, 0) : std::max<int64_t>(px0 - r, 0);
        q.x1 = right ? std::min(px0 + r, w) : std::min(px0, w);
        q.y0 = below ? std::max<int64_t>(py0, 0) : std::max<int64_t>(py0 - r, 0);
        q.y1 = below ? std::min(py0 + r, h) : std::min(py0, h);
        const int64_t corners[4][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x0, q.y1}, {q.x1, q.y1}};
        std::memcpy(q.c, corners, sizeof(corners));
        // The corner at P (bottom-right of quadrant 1 ... top-left of 4) moves to Q.
        const int atP = 3 - k;
        q.c[atP][0] = qx;
        q.c[atP][1] = qy;
        q.source = source;
        q.destination = destination;
        q.width = width;
        q.height = height;
        q.bytesPerPixel = bytesPerPixel;
        q.stride = stride;
        q.keepAlpha = (flags & kPushKeepAlpha) ? 1 : 0;
        q.bicubic = bicubic ? 1 : 0;
        if (bytesPerPixel == 1 && palette && paletteCount) {
            q.hasPalette = true;
            std::memcpy(q.palette, palette, sizeof(RGBQUAD) * std::min<uint32_t>(paletteCount, 256));
            q.match.SetPalette(palette, paletteCount);
        }
    }
    if (UseWorkerThreads(flags)) {
        PXArray<CPXThreadData*> jobs;
        if (!px::ScratchResize(jobs, 4)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
        // The jobs point into quads on this stack frame, so the pool must be done with them before
        // this function returns.
        for (int k = 0; k < 4; ++k) jobs[k] = &quads[k];
        return px::SetError(st, GetWorkerPool().RunJobs(PushQuadrantThreadProc, &jobs));
    }
    for (auto& q : quads) WarpQuadrant(q);
    return true;
}
