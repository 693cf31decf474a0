// The PCX writer: version 5 header, one run-length encoded line per row
// (one plane of 1 or 8 bits, or three planes of 8 bits), and the
// 256-colour trailer of 8-bit images when the file is finished.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/pcx/pcx_codec.h"

namespace px {

// Writes PCX files from rows of 1, 8 or 24 bits, for a whole image at once or a line at a time
// through a handle. StartWriter checks the arguments, writes the header and sizes the buffers;
// WriteLine then splits a row into padded planes in line, compresses them into encoded and writes
// the result; FinishFile adds the palette of 8-bit images. The steps must run in that order,
// because the output is only appended to. The palette is copied at the start, since it is needed
// again after the last row.
struct PXPcxLineWriter : FormatLineHandle {
    PXPcxLineWriter() : FormatLineHandle(kLineKindPcxWriter) {}
    uint32_t planeBytes = 0;   // bytes per line of one plane
    uint32_t lineBytes = 0;    // of all planes
    uint32_t ownBytes = 0;     // bytes of a caller's row that hold pixels (one plane)
    RGBQUAD palette[256] = {};
    uint8_t header[128] = {};
    bool bottomUp = false;
    bool bgr = false;
    std::vector<uint8_t> line;
    std::vector<uint8_t> encoded;
};

namespace {

// Appends one plane's bytes run-length encoded: runs of at most 63 equal
// bytes; a single byte below 0xC0 stays literal.
uint8_t* EncodePlane(const uint8_t* p, uint32_t n, uint8_t* out) {
    // Needs room for 2 * n bytes at out and returns the place after the last one written. A
    // hundred bytes of 07 become FF 07 E5 07, runs of 63 and 37.
    uint32_t i = 0;
    while (i < n) {
        const uint8_t v = p[i];
        uint32_t run = 1;
        while (run < 63 && i + run < n && p[i + run] == v) ++run;
        // A lone byte of 0xC0 or more would be read back as a count, so it is written as a run of
        // one: C8 becomes C1 C8.
        if (run == 1 && v < 0xC0) {
            *out++ = v;
        } else {
            *out++ = static_cast<uint8_t>(0xC0 | run);
            *out++ = v;
        }
        i += run;
    }
    return out;
}

// Gives 0 when there is no resolution, as in the line-by-line writer.
int16_t DpiField(const ResolutionInfo* resolution, bool x) {
    if (!resolution) return 0;
    const double v = x ? resolution->x : resolution->y;
    // Truncated; values outside the field's range are not stored.
    if (!(v > -32769.0 && v < 32768.0)) return 0;
    // The test above is open at -32769 because -32768.5 still truncates into range. A NaN fails
    // both comparisons and gives 0, so the cast only sees values that fit.
    return static_cast<int16_t>(v);
}

PXPcxLineWriter* StartWriter(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                             const RGBQUAD* palette, const ResolutionInfo* resolution, uint32_t flags,
                             OperationStatus& st) {
    // The header stores the last column and row in 16 bits.
    if ((bitsPerPixel != 24 && ((bitsPerPixel != 1 && bitsPerPixel != 8) || !palette)) || width == 0 ||
        height == 0 || width > 0xFFFF || height > 0xFFFF) {
        return px::FailNull(st, PX_ERR_BADARG);
    }
    std::unique_ptr<PXPcxLineWriter> w(new (std::nothrow) PXPcxLineWriter);
    if (!w) return FailNull(st, PX_ERR_OUTOFMEMORY);
    // Copies 256 entries at every depth, so the caller's array must be that long even for 1-bit
    // images.
    if (palette) std::memcpy(w->palette, palette, sizeof w->palette);
    w->io = &dest;
    w->width = width;
    w->height = height;
    w->bitsPerPixel = bitsPerPixel;
    w->bottomUp = (flags & kFormatFlagBottomUp) != 0;
    w->bgr = (flags & kFormatFlagDibRows) != 0;
    const uint32_t planes = bitsPerPixel == 24 ? 3 : 1;
    w->ownBytes = bitsPerPixel == 1 ? (width + 7) / 8 : width;
    // Rounds up to an even count: 17 pixels of 1 bit take 3 bytes and are stored as 4.
    w->planeBytes = (w->ownBytes + 1) & ~1u;
    w->lineBytes = planes * w->planeBytes;
    uint8_t* h = w->header;
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = bitsPerPixel == 1 ? 1 : 8;
    // The first column and row stay 0 from the cleared header, so a width of 640 is stored as last
    // column 639.
    StoreU16LE(h + 8, width - 1);
    StoreU16LE(h + 10, height - 1);
    StoreU16LE(h + 12, static_cast<uint16_t>(DpiField(resolution, true)));
    StoreU16LE(h + 14, static_cast<uint16_t>(DpiField(resolution, false)));
    h[65] = static_cast<uint8_t>(planes);
    StoreU16LE(h + 66, w->planeBytes);
    // The gray flag has no effect on 24-bit images.
    StoreU16LE(h + 68, bitsPerPixel != 24 && (flags & kPcxFlagGray) ? 2 : 1);
    // Goes out at the current position of dest, with no seek, so the caller must have placed it at
    // the start.
    if (!dest.WriteBytes(h, sizeof w->header)) return FailNull(st, PX_ERR_WRITE);
    try {
        w->line.resize(w->lineBytes);
        // Worst case: every byte a pair.
        w->encoded.resize(2 * static_cast<size_t>(w->lineBytes));
    } catch (const std::bad_alloc&) {
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    return w.release();
}

uint32_t WriteLine(PXPcxLineWriter& w, const uint8_t* row) {
    if (uint32_t e = w.CheckLineLeft()) return e;
    uint8_t* line = w.line.data();
    // Pad bytes after a plane's pixels go out as zero.
    std::memset(line, 0, w.lineBytes);
    if (w.bitsPerPixel == 24) {
        const uint32_t pb = w.planeBytes;
        // Offsets of red and blue in the caller's pixel; green is in the middle either way.
        const uint32_t r = w.bgr ? 2 : 0, b = w.bgr ? 0 : 2;
        for (uint32_t x = 0; x < w.width; ++x, row += 3) {
            line[x] = row[r];
            line[pb + x] = row[1];
            line[2 * pb + x] = row[b];
        }
    } else {
        // Copies only the bytes that hold pixels, so the caller's row need not include the pad
        // byte.
        std::memcpy(line, row, w.ownBytes);
    }
    uint8_t* out = w.encoded.data();
    const uint32_t planes = w.bitsPerPixel == 24 ? 3 : 1;
    // Each plane is encoded by its own call, so no run crosses from one plane into the next.
    for (uint32_t p = 0; p < planes; ++p) out = EncodePlane(line + p * w.planeBytes, w.planeBytes, out);
    if (!w.io->WriteBytes(w.encoded.data(), static_cast<uint32_t>(out - w.encoded.data()))) return PX_ERR_WRITE;
    ++w.linesDone;
    return 0;
}

// The 256-colour trailer of 8-bit images.
uint32_t FinishFile(PXPcxLineWriter& w) {
    // Has to come after the last line, because readers look for the palette 769 bytes before the
    // end of the file.
    if (w.bitsPerPixel != 8) return 0;
    uint8_t t[769];
    t[0] = 12;
    for (uint32_t i = 0; i < 256; ++i) {
        t[1 + 3 * i] = w.palette[i].rgbRed;
        t[2 + 3 * i] = w.palette[i].rgbGreen;
        t[3 + 3 * i] = w.palette[i].rgbBlue;
    }
    return w.io->WriteBytes(t, sizeof t) ? 0 : PX_ERR_WRITE;
}

}  // namespace

uint32_t WritePcx(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowBytes, const RGBQUAD* palette, const ResolutionInfo* resolution, uint32_t flags,
                  OperationStatus& st) {
    if (!pixels) return SetError(st, PX_ERR_BADARG);
    std::unique_ptr<PXPcxLineWriter> w(
        StartWriter(dest, width, height, bitsPerPixel, palette, resolution, flags, st));
    if (!w) return 0;
    for (uint32_t i = 0; i < height; ++i) {
        // Only this function turns bottom-up input around: with 3 rows it reads 2, 1, 0. The
        // line-by-line writer stores rows in the order it gets them.
        const uint32_t y = w->bottomUp ? height - 1 - i : i;
        if (!SetError(st, WriteLine(*w, pixels + static_cast<size_t>(y) * rowBytes))) return 0;
        // A nonzero code from ReportRow stops the writing, which leaves dest with the rows so far
        // and no palette.
        if (!SetError(st, ReportRow(i, height))) return 0;
    }
    if (!SetError(st, FinishFile(*w))) return 0;
    uint32_t size = 0;
    // The result is the full size of dest; 0 means failure, with the code in st.
    if (!dest.GetSize(&size)) return SetError(st, PX_ERR_WRITE);
    return size;
}

PXPcxLineWriter* InitWritePcxLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                   const RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    // No resolution can be given here, so both resolution fields of the header are 0.
    std::unique_ptr<PXPcxLineWriter> w(StartWriter(dest, width, height, bitsPerPixel, palette, nullptr, flags, st));
    if (!w) return nullptr;
    return HandOutLineHandle(std::move(w), st);
}

BOOL WriteNextPcxLine(const void* handle, const uint8_t* row, OperationStatus& st) {
    PXPcxLineWriter* w = FindLineHandleAs<PXPcxLineWriter>(handle, kLineKindPcxWriter);
    if (!w || !row) return SetError(st, PX_ERR_BADARG);
    return SetError(st, WriteLine(*w, row));
}

BOOL DestroyWritePcxLines(const void* handle, OperationStatus& st) {
    PXPcxLineWriter* w = FindLineHandleAs<PXPcxLineWriter>(handle, kLineKindPcxWriter);
    if (!w) return SetError(st, PX_ERR_BADARG);
    // The palette is written while the writer still exists. The handle is then destroyed even if
    // that write failed, so it must not be used again after an error reported here.
    const uint32_t e = FinishFile(*w);
    DestroyLineHandle(handle, kLineKindPcxWriter);
    return SetError(st, e);
}

}  // namespace px
