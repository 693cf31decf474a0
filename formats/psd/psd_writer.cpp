/*
 * Writes a flat, uncompressed PSD strictly front to back. WritePsd checks the caller's buffer and
 * derives channels, depth and mode from the bits per pixel; WritePsdHeader then writes the
 * sections up to and including the compression word, and the planes follow directly. The resource
 * section comes from the calling thread's state, so its content has to be set on that thread
 * before the write. The resource copy uses the same integer and section helpers.
 */
#include "formats/psd/psd_writer.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/checked_size.h"
#include "core/io/cpxio.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "formats/format_frame.h"
#include "formats/psd/psd_header.h"
#include "px6/px6_errors.h"

namespace px {

bool WritePsdU32(CPXIO& destination, uint32_t value) {
    // Shifting makes the order big-endian on any machine: 768 goes out as 00 00 03 00.
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return destination.WriteBytes(b, 4) != FALSE;
}

bool WritePsdU16(CPXIO& destination, uint32_t value) {
    // The upper 16 bits are dropped, so callers must stay within 65535; 65537 would be stored as
    // 1.
    const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return destination.WriteBytes(b, 2) != FALSE;
}

bool WritePsdResourceSection(CPXIO& destination, uint32_t* error) {
    ThreadState* ts = GetThreadState();
    // Without a thread state the length is 0, the same as for an empty block. A nonzero n
    // therefore implies a valid ts, which the write below relies on.
    const uint32_t n = ts ? ts->psdOutputResources.Count() : 0;
    if (!WritePsdU32(destination, n) || (n && !destination.WriteBytes(ts->psdOutputResources.Data(), n))) {
        *error = PX_ERR_WRITE;
        return false;
    }
    return true;
}

bool WritePsdHeader(CPXIO& destination, uint32_t width, uint32_t height, uint32_t channels, uint32_t depth,
                    uint32_t mode, const RGBQUAD* palette, uint32_t* error) {
    static const uint8_t kStart[12] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    // Height precedes width in the file. The fields add 14 bytes to the 12 of kStart, which makes
    // the 26-byte header, and the chain stops at the first failed write.
    bool ok = destination.WriteBytes(kStart, sizeof kStart) && WritePsdU16(destination, channels) &&
              WritePsdU32(destination, height) && WritePsdU32(destination, width) &&
              WritePsdU16(destination, depth) && WritePsdU16(destination, mode);
    if (ok && palette) {
        // The table is stored by component, not by entry: entry 5 has its red at 5, green at 261
        // and blue at 517.
        uint8_t table[768];
        for (int i = 0; i < 256; ++i) {
            table[i] = palette[i].rgbRed;
            table[256 + i] = palette[i].rgbGreen;
            table[512 + i] = palette[i].rgbBlue;
        }
        ok = WritePsdU32(destination, 768) && destination.WriteBytes(table, sizeof table);
    } else if (ok) {
        // The length field is required even when there is no table; without it a reader would take
        // the next section's length for this one.
        ok = WritePsdU32(destination, 0);
    }
    if (!ok) {
        *error = PX_ERR_WRITE;
        return false;
    }
    if (!WritePsdResourceSection(destination, error)) return false;
    // A zero length stands for an empty layer and mask section, and the zero word after it selects
    // raw rows. Plane data must follow immediately.
    if (!WritePsdU32(destination, 0) || !WritePsdU16(destination, 0)) {
        *error = PX_ERR_WRITE;
        return false;
    }
    return true;
}

namespace {

bool Fail(OperationStatus& st, uint32_t code) {
    st.error = code;
    return false;
}

// Writes `planes` planes of T samples; plane p takes sample order[p] of
// every pixel of samplesPerPixel samples. 16-bit samples go out big-endian.
template <typename T>
bool WritePlanes(CPXIO& destination, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                 uint32_t samplesPerPixel, const uint32_t* order, uint32_t planes, bool bottomUp,
                 OperationStatus& st) {
    std::vector<uint8_t> row;
    try {
        // The buffer grows with the caller's width, so running out of memory is reported as a code
        // instead of an exception leaving the writer.
        row.resize(static_cast<size_t>(width) * sizeof(T));
    } catch (const std::bad_alloc&) {
        return Fail(st, PX_ERR_OUTOFMEMORY);
    }
    RowProgress progress(height * planes);
    for (uint32_t p = 0; p < planes; ++p) {
        const uint32_t s = order[p];
        for (uint32_t i = 0; i < height; ++i) {
            // The file is stored top row first; for a bottom-up image of height 3 the rows are
            // taken as 2, 1, 0.
            const uint32_t y = bottomUp ? height - 1 - i : i;
            // src starts at sample s of the row's first pixel, and stepping by whole pixels then
            // picks out one channel.
            const uint8_t* src = pixels + static_cast<size_t>(y) * rowStride + s * sizeof(T);
            uint8_t* d = row.data();
            if constexpr (sizeof(T) == 1) {
                for (uint32_t x = 0; x < width; ++x) d[x] = src[static_cast<size_t>(x) * samplesPerPixel];
            } else {
                // Rows of the caller may lie at any address: samples are
                // loaded bytewise in native order.
                const size_t step = 2 * static_cast<size_t>(samplesPerPixel);
                for (uint32_t x = 0; x < width; ++x) {
                    uint16_t v;
                    std::memcpy(&v, src + x * step, 2);
                    // Taking the high byte by shift gives big-endian output whatever the machine's
                    // own order.
                    d[2 * x] = static_cast<uint8_t>(v >> 8);
                    d[2 * x + 1] = static_cast<uint8_t>(v);
                }
            }
            if (!destination.WriteBytes(row.data(), static_cast<uint32_t>(row.size()))) return Fail(st, PX_ERR_WRITE);
        }
        // Progress is counted in rows but reported once per plane, so a stop takes effect between
        // planes.
        if (!progress.Continue(height * (p + 1), st)) return false;
    }
    return true;
}

}  // namespace

uint32_t WritePsd(CPXIO& destination, const uint8_t* pixels, uint32_t width, uint32_t height,
                  uint32_t bitsPerPixel, uint32_t rowStride, const RGBQUAD* palette, uint32_t flags,
                  OperationStatus& st) {
    PsdOperationScope scope;
    if (!pixels || width == 0 || height == 0) return Fail(st, PX_ERR_BADARG), 0;
    uint32_t channels = 0, depth = 8, mode = 0;
    // Four-channel pixels are written as CMYK, not as RGB with alpha, and their values go out
    // without inversion or conversion.
    switch (bitsPerPixel) {
        case 8:
            channels = 1;
            mode = palette ? kPsdModeIndexed : kPsdModeGray;
            break;
        case 24:
        case 48:
            channels = 3;
            mode = kPsdModeRgb;
            break;
        case 32:
        case 64:
            channels = 4;
            mode = kPsdModeCmyk;
            break;
        default:
            return Fail(st, PX_ERR_BADARG), 0;
    }
    if (bitsPerPixel > 32) depth = 16;
    // The caller's rows must hold their pixels; the last row ends inside the
    // buffer that rowStride and height describe.
    size_t rowBytes = 0, total = 0;
    // The last row needs rowBytes, not a full stride: with stride 32, height 4 and 30 bytes per
    // row the extent is 32 * 3 + 30 = 126. total itself is not used further; the call is there to
    // reject layouts whose extent overflows size_t.
    if (!RowBytes(width, bitsPerPixel, &rowBytes) || rowStride < rowBytes ||
        !CheckedMulAdd<size_t>(rowStride, height - 1, rowBytes, &total) || rowBytes > 0x7FFFFFFFu)
        return Fail(st, PX_ERR_BADARG), 0;

    uint32_t error = 0;
    if (!WritePsdHeader(destination, width, height, channels, depth, mode,
                        mode == kPsdModeIndexed ? palette : nullptr, &error))
        return Fail(st, error), 0;
    const bool bottomUp = (flags & kFormatFlagBottomUp) != 0;
    // DIB rows hold blue first, so plane 0, the red, takes sample 2. The three-channel condition
    // also keeps the index within the three entries of kBgr.
    const bool bgr = (flags & kFormatFlagDibRows) != 0 && channels == 3;
    static const uint32_t kRgb[4] = {0, 1, 2, 3};
    static const uint32_t kBgr[3] = {2, 1, 0};
    const uint32_t* order = bgr ? kBgr : kRgb;
    if (bitsPerPixel == 8) {
        // Each caller row unchanged, one progress report at the end.
        for (uint32_t i = 0; i < height; ++i) {
            const uint32_t y = bottomUp ? height - 1 - i : i;
            // Writes width bytes and not rowStride, which keeps the caller's row padding out of
            // the file.
            if (!destination.WriteBytes(pixels + static_cast<size_t>(y) * rowStride, width))
                return Fail(st, PX_ERR_WRITE), 0;
        }
        if (!ReportProgress(height, height, st)) return 0;
    } else if (depth == 8) {
        if (!WritePlanes<uint8_t>(destination, pixels, width, height, rowStride, channels, order, channels,
                                  bottomUp, st))
            return 0;
    } else {
        if (!WritePlanes<uint16_t>(destination, pixels, width, height, rowStride, channels, order, channels,
                                   bottomUp, st))
            return 0;
    }
    uint32_t size = 0;
    // The return value is the size of the whole destination after the last write; 0 is the failure
    // value.
    if (!destination.GetSize(&size)) return Fail(st, PX_ERR_WRITE), 0;
    return size;
}

}  // namespace px
