// The PCX reader: header, palette (the 256-colour trailer, the header's
// 16-colour map or the gray ramp), run-length decoding of one line of all
// planes, and the conversion of that line to 1-bit, 8-bit or 24-bit rows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/pcx/pcx_codec.h"

namespace px {

namespace {

// Decodes PCX images either a line at a time through a handle or whole into one memory block. Both
// ways begin in StartReader, which checks the header, picks a layout, builds the palette and sizes
// the buffers. NextLine then makes each row: DecodeLine expands the run-length data of all planes
// into raw, and ConvertLine turns raw into the requested depth. The read position only moves
// forward, so lines come in file order, and the source must stay alive and unmoved by others
// between calls. The dimension and palette queries work from the header without a line reader.
constexpr uint32_t kHeaderBytes = 128;
// A marker byte and 256 colours of three bytes each: 1 + 768.
constexpr uint32_t kTrailerBytes = 769;
constexpr uint32_t kInputBufferBytes = 64 * 1024;

struct PcxHeader {
    // Kept whole because BuildPalette later takes the 16-colour map from offset 16.
    uint8_t raw[kHeaderBytes] = {};
    uint32_t version = 0;
    uint32_t bitsPerPlane = 0;
    uint32_t planes = 0;
    uint32_t bytesPerLine = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int16_t hdpi = 0;
    int16_t vdpi = 0;

    // Bits of one pixel over all planes: 4 planes of 1 bit give 4, 3 planes of 8 bits give 24.
    uint32_t Bits() const { return planes * bitsPerPlane; }
};

// Rewinds the source and reads the header; 0 or PX_ERR_PCXHEADER.
uint32_t ReadPcxHeader(CPXIO& io, PcxHeader& h) {
    if (!io.Rewind() || !io.ReadExact(h.raw, kHeaderBytes)) return PX_ERR_PCXHEADER;
    const uint8_t* b = h.raw;
    h.version = b[1];
    if (b[0] != 10 || (h.version != 0 && h.version != 2 && h.version != 3 && h.version != 5))
        return PX_ERR_PCXHEADER;
    h.bitsPerPlane = b[3];
    const int16_t xmin = static_cast<int16_t>(LoadU16LE(b + 4)), ymin = static_cast<int16_t>(LoadU16LE(b + 6));
    const int16_t xmax = static_cast<int16_t>(LoadU16LE(b + 8)), ymax = static_cast<int16_t>(LoadU16LE(b + 10));
    // The corners are inclusive, so columns 0 to 639 give 640. The cast wraps to 16 bits: a last
    // column stored as 0xFFFE reads as -2, and -2 - 0 + 1 = -1 becomes 65535. A result of 0 passes
    // here and is refused in StartReader.
    h.width = static_cast<uint16_t>(xmax - xmin + 1);
    h.height = static_cast<uint16_t>(ymax - ymin + 1);
    h.hdpi = static_cast<int16_t>(LoadU16LE(b + 12));
    h.vdpi = static_cast<int16_t>(LoadU16LE(b + 14));
    h.planes = b[65];
    h.bytesPerLine = LoadU16LE(b + 66);
    return 0;
}

// What the line conversion can make of the planes.
enum class PcxLayout { kUnsupported, kPacked, kRgbPlanes };

// Decides by the split into planes, not by the bit total alone: 8 bits may be one plane of 8 or
// eight planes of 1, but two planes of 4 are unsupported.
PcxLayout LayoutOf(const PcxHeader& h) {
    if (h.planes == 1 && (h.bitsPerPlane == 1 || h.bitsPerPlane == 2 || h.bitsPerPlane == 4 || h.bitsPerPlane == 8))
        return PcxLayout::kPacked;
    if (h.planes > 1 && h.planes <= 8 && h.bitsPerPlane == 1) return PcxLayout::kPacked;
    if (h.planes == 3 && h.bitsPerPlane == 8) return PcxLayout::kRgbPlanes;
    return PcxLayout::kUnsupported;
}

// Goes by total bits, so eight 1-bit planes qualify as well as one 8-bit plane.
bool HasTrailerPalette(const PcxHeader& h) { return h.version == 5 && h.Bits() == 8; }

// The palette of the image (Palette query and line reader).
void BuildPalette(CPXIO& io, const PcxHeader& h, RGBQUAD* pal) {
    // Fills all 256 entries whatever the depth. The source is left at an unspecified place, which
    // is why DecodeLine seeks before its first read.
    bool fromTrailer = false;
    uint32_t size = 0;
    // The size test keeps the trailer from overlapping the header: the file needs at least 128 +
    // 769 = 897 bytes.
    if (HasTrailerPalette(h) && io.GetSize(&size) && size >= kHeaderBytes + kTrailerBytes &&
        io.Seek(static_cast<int32_t>(size - kTrailerBytes), CPXIO::kSeekStart)) {
        uint8_t t[kTrailerBytes];
        // Without the marker byte 12 the last 769 bytes are taken for image data, and the gray
        // ramp is used instead.
        if (io.ReadExact(t, kTrailerBytes) && t[0] == 12) {
            // The file stores red, green, blue, while RGBQUAD starts with blue, hence the reversed
            // offsets.
            for (uint32_t i = 0; i < 256; ++i) pal[i] = RGBQUAD{t[1 + 3 * i + 2], t[1 + 3 * i + 1], t[1 + 3 * i], 0};
            fromTrailer = true;
        }
    }
    if (!fromTrailer)
        for (uint32_t i = 0; i < 256; ++i) {
            const BYTE v = static_cast<BYTE>(i);
            pal[i] = RGBQUAD{v, v, v, 0};
        }
    const uint32_t bits = h.Bits();
    if (bits >= 8) return;
    // One-bit images in a single plane are black and white here; the header's map is not
    // consulted.
    if (h.planes == 1 && bits == 1) {
        pal[0] = RGBQUAD{0, 0, 0, 0};
        pal[1] = RGBQUAD{255, 255, 255, 0};
    } else {
        // The header holds 16 colours at most, so 5 to 7 planes, with 32 to 128 possible values,
        // still read only 16.
        const uint32_t n = std::min<uint32_t>(1u << bits, 16);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* c = h.raw + 16 + 3 * i;
            pal[i] = RGBQUAD{c[2], c[1], c[0], 0};
        }
    }
    // Entries the image's map does not reach repeat entry 0, so every 8-bit index has a defined
    // colour. With 2 bits, entries 4 to 255 are copies.
    const uint32_t first = h.planes == 1 && bits == 1 ? 2 : std::min<uint32_t>(1u << bits, 16);
    for (uint32_t i = first; i < 256; ++i) pal[i] = pal[0];
}

}  // namespace

struct PXPcxLineReader : FormatLineHandle {
    PXPcxLineReader() : FormatLineHandle(kLineKindPcxReader) {}
    uint32_t depth = 0;  // requested: 1, 8 or 24
    RGBQUAD palette[256] = {};
    // Keeps the low bits of a shifted byte, one pixel's worth: 15 for 4-bit pixels.
    uint32_t pixelMask = 0;
    uint32_t pixelsPerByte = 0;
    PcxHeader header;
    PcxLayout layout = PcxLayout::kUnsupported;
    uint32_t lineBytes = 0;  // planes * bytes per line
    // One decoded line, the planes one after another, each bytesPerLine long including its
    // padding.
    std::vector<uint8_t> raw;
    // One index a pixel, put together from the planes; empty for single-plane images.
    std::vector<uint8_t> merged;
    // Buffered input: the decoder takes bytes one by one.
    std::vector<uint8_t> in;
    uint32_t inPos = 0;
    uint32_t inEnd = 0;
    bool positioned = false;  // the source is at the first line

    // The next input byte, false when the source has no more.
    bool NextByte(uint8_t* b) {
        // Refills only when the buffer is used up, so the source is usually ahead of the decoder
        // by the unread part. Seeking it elsewhere between lines would make a later refill read
        // the wrong bytes.
        if (inPos == inEnd) {
            inEnd = io->Read(in.data(), static_cast<uint32_t>(in.size()));
            inPos = 0;
            if (inEnd == 0) return false;
        }
        *b = in[inPos++];
        return true;
    }

    // One line of all planes; PX_ERR_READ when the data ends early. A run
    // that passes the end of the line is cut there.
    uint32_t DecodeLine() {
        if (!positioned) {
            // The palette lookup moved the source; the lines start after the header.
            if (!io->Seek(static_cast<int32_t>(kHeaderBytes), CPXIO::kSeekStart)) return PX_ERR_READ;
            positioned = true;
        }
        uint8_t* out = raw.data();
        // Counts over all planes together, so a run may cross from one plane into the next but not
        // into the next line.
        uint32_t filled = 0;
        while (filled < lineBytes) {
            uint8_t b;
            if (!NextByte(&b)) return PX_ERR_READ;
            // Bytes below 0xC0 stand for themselves. Others hold a count in their low six bits and
            // are followed by the value: C5 07 gives five bytes of 07.
            if (b < 0xC0) {
                out[filled++] = b;
                continue;
            }
            const uint32_t count = b & 0x3Fu;
            uint8_t v;
            if (!NextByte(&v)) return PX_ERR_READ;
            // The cut keeps memset inside raw. A count of 0 (byte C0) uses up its value byte and
            // writes nothing.
            const uint32_t n = std::min(count, lineBytes - filled);
            std::memset(out + filled, v, n);
            filled += n;
        }
        return 0;
    }

    // The decoded line as a row of the requested depth.
    void ConvertLine(uint8_t* row) {
        const uint32_t w = width;
        const uint8_t* line = raw.data();
        const uint32_t bpl = header.bytesPerLine;
        // Only reached at depth 24, since StartReader refuses a depth below the image's own bits.
        if (layout == PcxLayout::kRgbPlanes) {
            const uint8_t *r = line, *g = line + bpl, *b = line + 2 * bpl;
            for (uint32_t x = 0; x < w; ++x, row += 3) {
                row[0] = r[x];
                row[1] = g[x];
                row[2] = b[x];
            }
            return;
        }
        // The image is then one plane of 1 bit and already packed as the caller wants it, so
        // unused bits of the last byte are passed on as stored.
        if (depth == 1) {
            std::memcpy(row, line, (w + 7) / 8);
            return;
        }
        const uint8_t* packed = line;
        if (header.planes > 1) {
            // One plane per bit: bit p of each pixel from plane p.
            uint8_t* m = merged.data();
            // Bit 7 of a byte is its leftmost pixel. Pixel 10 is in byte 1 at shift 5; if only
            // planes 0 and 2 have that bit set, the index is 1 + 4 = 5.
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t v = 0;
                for (uint32_t p = 0; p < header.planes; ++p)
                    v |= static_cast<uint32_t>((line[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                m[x] = static_cast<uint8_t>(v);
            }
            if (depth == 8) {
                std::memcpy(row, m, w);
            } else {
                for (uint32_t x = 0; x < w; ++x, row += 3) {
                    // The index can't leave the palette: at most eight planes give at most 255.
                    const RGBQUAD& q = palette[m[x]];
                    row[0] = q.rgbRed;
                    row[1] = q.rgbGreen;
                    row[2] = q.rgbBlue;
                }
            }
            return;
        }
        const uint32_t bits = header.bitsPerPlane;
        if (bits == 8) {
            if (depth == 8) {
                std::memcpy(row, packed, w);
            } else {
                for (uint32_t x = 0; x < w; ++x, row += 3) {
                    const RGBQUAD& q = palette[packed[x]];
                    row[0] = q.rgbRed;
                    row[1] = q.rgbGreen;
                    row[2] = q.rgbBlue;
                }
            }
            return;
        }
        // Pixels of 1, 2 or 4 bits, the leftmost in the high bits. They never straddle bytes: at 2
        // bits pixel 5 starts at bit 10, so it is byte 1 shifted right by 8 - 2 - 2 = 4.
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t bitPos = x * bits;
            const uint32_t v = (packed[bitPos >> 3] >> (8 - bits - (bitPos & 7))) & pixelMask;
            if (depth == 8) {
                row[x] = static_cast<uint8_t>(v);
            } else {
                const RGBQUAD& q = palette[v];
                row[3 * x] = q.rgbRed;
                row[3 * x + 1] = q.rgbGreen;
                row[3 * x + 2] = q.rgbBlue;
            }
        }
    }
};

namespace {

// The line reader at the requested depth (1, 8 or 24); the palette goes to
// the caller for depths up to 8.
PXPcxLineReader* StartReader(CPXIO& source, uint32_t depth, RGBQUAD* palette, OperationStatus& st) {
    // Owned here until the end, so each early return frees the half-built reader. The caller's
    // palette is written only after all header and depth checks pass.
    std::unique_ptr<PXPcxLineReader> r(new (std::nothrow) PXPcxLineReader);
    if (!r) return FailNull(st, PX_ERR_OUTOFMEMORY);
    PcxHeader& h = r->header;
    if (uint32_t e = ReadPcxHeader(source, h)) return FailNull(st, e);
    const uint32_t bits = h.Bits();
    if (bits < 1 || bits > 32 || h.width == 0 || h.height == 0) return FailNull(st, PX_ERR_PCXHEADER);
    // Each plane's stored line must hold the width's pixels.
    if (static_cast<uint64_t>(h.width) * h.bitsPerPlane > 8ull * h.bytesPerLine) return FailNull(st, PX_ERR_PCXHEADER);
    if (depth != 1 && depth != 8 && depth != 24) return FailNull(st, PX_ERR_BADARG);
    // Depth may grow but not shrink: a 4-bit image can be read at 8 or 24, a 24-bit one only at
    // 24.
    if (bits > depth) return FailNull(st, PX_ERR_BITDEPTH);
    r->layout = LayoutOf(h);
    if (r->layout == PcxLayout::kUnsupported) return FailNull(st, PX_ERR_BITDEPTH);
    r->io = &source;
    r->width = h.width;
    r->height = h.height;
    r->bitsPerPixel = bits;
    r->depth = depth;
    r->pixelMask = bits >= 8 ? 0xFFu : (1u << bits) - 1;
    r->pixelsPerByte = bits >= 8 ? 1 : 8 / bits;
    r->lineBytes = h.planes * h.bytesPerLine;
    // Built even for 24-bit output, where ConvertLine looks colours up in it.
    if (bits <= 8) BuildPalette(source, h, r->palette);
    // Copies all 256 entries, so the caller's array must have room for them even at depth 1.
    if (palette && depth <= 8) std::memcpy(palette, r->palette, sizeof r->palette);
    try {
        r->raw.resize(r->lineBytes);
        r->merged.resize(h.planes > 1 ? r->width : 0);
        r->in.resize(kInputBufferBytes);
    } catch (const std::bad_alloc&) {
        return FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    return r.release();
}

// One line into row, counted; 0 or the code.
uint32_t NextLine(PXPcxLineReader& r, uint8_t* row) {
    // The count moves only after a line has been decoded and converted, so a failed line is not
    // counted.
    if (uint32_t e = r.CheckLineLeft()) return e;
    if (uint32_t e = r.DecodeLine()) return e;
    r.ConvertLine(row);
    ++r.linesDone;
    return 0;
}

}  // namespace

BOOL GetPcxDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                ResolutionInfo* resolution, OperationStatus& st) {
    PcxHeader h;
    // Checks no more than the header's marker and version, so it can report sizes and depths that
    // StartReader refuses. On failure the outputs are untouched.
    if (uint32_t e = ReadPcxHeader(source, h)) return SetError(st, e);
    *width = h.width;
    *height = h.height;
    *bitsPerPixel = h.Bits();
    if (resolution) {
        resolution->x = h.hdpi;
        resolution->y = h.vdpi;
        resolution->unit = 0;
    }
    return TRUE;
}

BOOL GetPcxPalette(CPXIO& source, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st) {
    PcxHeader h;
    if (uint32_t e = ReadPcxHeader(source, h)) return SetError(st, e);
    // Deeper images have no palette to give. For the rest the caller's array must hold 256
    // entries.
    if (h.Bits() > 8) return SetError(st, PX_ERR_BITDEPTH);
    BuildPalette(source, h, palette);
    *colourCount = 256;
    return TRUE;
}

PXPcxLineReader* InitReadPcxLines(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                                  OperationStatus& st) {
    // A palette pointer asks for 8-bit index rows, null for 24-bit rows. A 24-bit image opened
    // with a palette therefore fails with PX_ERR_BITDEPTH.
    std::unique_ptr<PXPcxLineReader> r(StartReader(source, palette ? 8 : 24, palette, st));
    if (!r) return nullptr;
    return HandOutLineReader(std::move(r), width, height, st);
}

BOOL ReadNextPcxLine(const void* handle, uint8_t* row, uint32_t* lineIndex, OperationStatus& st) {
    PXPcxLineReader* r = FindLineHandleAs<PXPcxLineReader>(handle, kLineKindPcxReader);
    if (!r || !row) return SetError(st, PX_ERR_BADARG);
    // Taken before NextLine raises the count, so the first line is reported as 0.
    const uint32_t index = r->linesDone;
    if (!SetError(st, NextLine(*r, row))) return FALSE;
    if (lineIndex) *lineIndex = index;
    return TRUE;
}

BOOL DestroyReadPcxLines(const void* handle, OperationStatus& st) {
    if (!DestroyLineHandle(handle, kLineKindPcxReader)) return SetError(st, PX_ERR_BADARG);
    return TRUE;
}

HGLOBAL ReadPcx(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st) {
    auto fail = [&](uint32_t code) -> HGLOBAL {
        return px::FailNull(st, code);
    };
    const bool dib = (flags & kFormatFlagDib) != 0;
    // One flag asks for a whole DIB, the other only for rows in DIB form, so they exclude each
    // other.
    if (dib && (flags & kFormatFlagDibRows)) return fail(PX_ERR_BADARG);
    uint32_t depth = bitsPerPixel;
    // The caller's bitsPerPixel and palette are ignored for a DIB; the header is read here to
    // choose the depth, and StartReader rewinds and reads it again.
    if (dib) {
        PcxHeader h;
        if (uint32_t e = ReadPcxHeader(source, h)) return fail(e);
        const uint32_t bits = h.Bits();
        // A DIB at the image's own depth: 1, 4 and 8 bits, or 24.
        if (bits == 1) {
            depth = 1;
        } else if (bits == 4 || bits == 8) {
            // ConvertLine makes no 4-bit rows, so 4-bit images become 8-bit DIBs with one index a
            // byte.
            depth = 8;
        } else if (bits == 24) {
            depth = 24;
        } else {
            return fail(bits < 1 || bits > 32 ? PX_ERR_PCXHEADER : PX_ERR_BITDEPTH);
        }
    } else if ((depth != 1 && depth != 8 && depth != 24) || (depth <= 8 && !palette)) {
        return fail(PX_ERR_BADARG);
    }
    RGBQUAD pal[256];
    std::unique_ptr<PXPcxLineReader> r(StartReader(source, depth, dib ? pal : palette, st));
    if (!r) return nullptr;
    const uint32_t w = r->width, h = r->height;
    uint32_t rowBytes = 0;
    if (!OutputRowBytes(w, depth, dib ? kFormatFlagDibRows : flags, &rowBytes)) return fail(PX_ERR_PCXHEADER);
    // The colour table has four bytes an entry: 2 entries take 8 bytes, 256 take 1024. The copy
    // below uses the same sizes, as 4 << 1 and 4 << 8.
    const uint64_t headBytes = dib ? kDibHeaderBytes + (depth == 1 ? 8u : depth == 8 ? 1024u : 0u) : 0;
    uint64_t pixelBytes = 0;
    if (!FileSizeProduct(rowBytes, h, 1, &pixelBytes) || !FitsResultBlock(pixelBytes + headBytes))
        return fail(PX_ERR_PCXHEADER);
    ResultBlock block;
    if ((st.error = block.Allocate(pixelBytes + headBytes))) return nullptr;
    uint8_t* rows = block.Data() + headBytes;
    if (dib) {
        WriteDibInfoHeader(block.Data(), w, h, depth, static_cast<DWORD>(pixelBytes), depth == 24 ? 0 : 1u << depth);
        if (depth <= 8) std::memcpy(block.Data() + kDibHeaderBytes, pal, sizeof(RGBQUAD) << depth);
    }
    *width = w;
    *height = h;
    // ConvertLine writes red first, but DIB rows have blue first.
    const bool swap = depth == 24 && (dib || (flags & kFormatFlagDibRows));
    for (uint32_t y = 0; y < h; ++y) {
        // DIB rows run bottom-up: with 3 rows, the first decoded line goes to row 2.
        uint8_t* row = rows + static_cast<size_t>(dib ? h - 1 - y : y) * rowBytes;
        // An error ends the loop but the block is still returned with the rows made so far, so the
        // caller must look at st.error and not only at the handle.
        if ((st.error = NextLine(*r, row))) break;
        if (swap)
            for (uint32_t x = 0; x < w; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        if ((st.error = ReportRow(y, h))) break;
    }
    return block.Release();
}

}  // namespace px
