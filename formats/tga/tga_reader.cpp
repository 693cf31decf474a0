// The TGA reader: header, ID field and colour map, then the pixels through
// a run-length-aware row reader (packets may run across rows), converted
// by one row function picked before the loop, then the footer and the
// extension area.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/tga/tga_codec.h"

namespace px {

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kFooterBytes = 26;
constexpr uint32_t kExtensionBytes = 495;
// 17 characters and the closing zero; the zero is part of the comparison in ReadFooter.
constexpr char kFooterSignature[18] = "TRUEVISION-XFILE.";

// The header fields the reader uses; bytes 8 to 11 of the file header, the image origin, are not
// kept.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;

    bool HasMap() const { return mapType != 0; }
    // The plain comparison is enough because ReadHeader lets through only types 1, 2, 3, 9, 10 and
    // 11.
    bool Rle() const { return imageType >= 9; }
    bool TopDown() const { return (descriptor & 0x20) != 0; }
    // Rounds up to whole bytes: depth 15 gives 22 / 8 = 2, depth 24 gives 3.
    uint32_t PixelBytes() const { return (depth + 7u) / 8u; }
    // Types whose pixels are indices into the map when it is present.
    bool IndexType() const { return imageType == 1 || imageType == 9 || imageType == 11; }
};

uint32_t ReadHeader(CheckedReader& in, TgaHeader& h) {
    uint8_t b[kHeaderBytes];
    if (!in.ReadExact(b, sizeof b)) return PX_ERR_READ;
    h.idLength = b[0];
    h.mapType = b[1];
    h.imageType = b[2];
    h.mapFirst = LoadU16LE(b + 3);
    h.mapLength = LoadU16LE(b + 5);
    h.mapEntryBits = b[7];
    h.width = LoadU16LE(b + 12);
    h.height = LoadU16LE(b + 14);
    h.depth = b[16];
    h.descriptor = b[17];
    const uint8_t t = h.imageType;
    // The depth limit keeps a pixel within 4 bytes, the size of last_ in TgaPixelReader and the
    // widest case of ConvertRow.
    if ((t != 1 && t != 2 && t != 3 && t != 9 && t != 10 && t != 11) || h.depth > 32) return PX_ERR_BADTGA;
    return 0;
}

// One colour-map entry or pixel value of 1 to 4 bytes as a colour.
RGBQUAD DecodeColour(const uint8_t* p, uint32_t bytes) {
    switch (bytes) {
        case 1: return RGBQUAD{p[0], p[0], p[0], 255};
        case 2: {
            const uint32_t v = LoadU16LE(p);
            // Five bits per channel, blue lowest, each moved to the top of its byte. 0x7C00 gives
            // red 31 << 3 = 248 with green and blue 0. Bit 15 is ignored and alpha is 255.
            return RGBQUAD{static_cast<BYTE>((v & 31) << 3), static_cast<BYTE>(((v >> 5) & 31) << 3),
                           static_cast<BYTE>(((v >> 10) & 31) << 3), 255};
        }
        case 3: return RGBQUAD{p[0], p[1], p[2], 255};
        // Only four-byte values bring their own alpha; the shorter forms are opaque.
        default: return RGBQUAD{p[0], p[1], p[2], p[3]};
    }
}

// The ID field (skipped) and the colour map: entries first to
// first + length - 1; those at 256 or beyond are read and dropped.
// *stored is one past the last entry kept (at most 256).
uint32_t ReadIdAndMap(CheckedReader& in, const TgaHeader& h, RGBQUAD* map, uint32_t* stored) {
    if (!in.Skip(h.idLength)) return PX_ERR_READ;
    *stored = 0;
    // Without a map *stored stays 0 and the stream already stands at the pixels.
    if (!h.HasMap()) return 0;
    const uint32_t eb = h.mapEntryBits;
    if (eb != 8 && eb != 15 && eb != 16 && eb != 24 && eb != 32) return PX_ERR_BADTGA;
    const uint32_t entryBytes = (eb + 7) / 8;
    uint8_t chunk[256 * 4];
    uint32_t left = h.mapLength;
    uint32_t index = h.mapFirst;
    // The map is read to its end, whatever the image type, because the pixels follow it. With
    // mapFirst 250 and mapLength 10, entries 250 to 255 are kept, 256 to 259 are dropped and
    // *stored becomes 256.
    while (left) {
        const uint32_t n = std::min<uint32_t>(left, 256);
        if (!in.ReadExact(chunk, n * entryBytes)) return PX_ERR_READ;
        for (uint32_t i = 0; i < n; ++i, ++index)
            if (index < 256) map[index] = DecodeColour(chunk + i * entryBytes, entryBytes);
        left -= n;
    }
    *stored = std::min<uint32_t>(static_cast<uint32_t>(h.mapFirst) + h.mapLength, 256);
    return 0;
}

// Pixel values of the file, row by row, through run-length packets that may
// cross rows.
class TgaPixelReader {
public:
    // Keeps a reference to the stream, which must outlive this object and stand at the first
    // pixel.
    TgaPixelReader(CheckedReader& in, const TgaHeader& h) : in_(in), bytes_(h.PixelBytes()), rle_(h.Rle()) {}

    // Fills raw with width values of PixelBytes() bytes; 0 or PX_ERR_READ.
    uint32_t ReadRow(uint8_t* raw, uint32_t width) {
        if (!rle_) return in_.ReadExact(raw, width * bytes_) ? 0 : PX_ERR_READ;
        uint32_t x = 0;
        // Each pass takes the part of the current packet that fits the row. With width 10, a
        // packet of 15 gives 10 pixels here and leaves runLeft_ at 5 for the next call.
        while (x < width) {
            if (runLeft_ == 0) {
                uint8_t head;
                if (!in_.ReadU8(&head)) return PX_ERR_READ;
                // The low seven bits hold the count less one, the top bit the kind: 0x82 repeats
                // one value 3 times, 0x02 announces 3 separate values.
                runLeft_ = (head & 0x7Fu) + 1;
                repeat_ = head >= 0x80;
                // The repeated value is stored once in the file, so it is kept in last_ for the
                // rows the packet still reaches.
                if (repeat_ && !in_.ReadExact(last_, bytes_)) return PX_ERR_READ;
            }
            const uint32_t n = std::min(runLeft_, width - x);
            uint8_t* out = raw + static_cast<size_t>(x) * bytes_;
            if (repeat_) {
                for (uint32_t i = 0; i < n; ++i) std::memcpy(out + i * bytes_, last_, bytes_);
            } else if (!in_.ReadExact(out, n * bytes_)) {
                return PX_ERR_READ;
            }
            runLeft_ -= n;
            x += n;
        }
        return 0;
    }

private:
    CheckedReader& in_;
    const uint32_t bytes_;
    const bool rle_;
    // Packet state lasts from one ReadRow to the next, so one reader must serve the whole image,
    // with rows taken in file order.
    uint32_t runLeft_ = 0;
    bool repeat_ = false;
    uint8_t last_[4] = {};
};

// Converts one row of raw values to output pixels.
struct RowConv {
    const RGBQUAD* map;  // index lookup, or NULL
    uint32_t mapCount;   // indices at or past this give entry 0
    bool bgr;            // output B, G, R(, A)
    bool alpha;          // 4 output bytes
};

// The template arguments are compile-time constants, so the tests inside the loop cost nothing per
// pixel. Only the map and its count are taken from c; the byte order and alpha were settled when
// the function was picked.
template <uint32_t InBytes, bool Mapped, bool Alpha, bool Bgr>
void ConvertRow(const RowConv& c, const uint8_t* raw, uint8_t* out, uint32_t width) {
    constexpr uint32_t kOut = Alpha ? 4 : 3;
    for (uint32_t x = 0; x < width; ++x, raw += InBytes, out += kOut) {
        RGBQUAD q;
        if (Mapped) {
            // The index is little-endian over all input bytes: 0x2C, 0x01 is 300, which is past
            // any map of up to 256 entries and so selects entry 0.
            uint32_t index = raw[0];
            if (InBytes >= 2) index |= static_cast<uint32_t>(raw[1]) << 8;
            if (InBytes >= 3) index |= static_cast<uint32_t>(raw[2]) << 16;
            if (InBytes >= 4) index |= static_cast<uint32_t>(raw[3]) << 24;
            q = c.map[index < c.mapCount ? index : 0];
        } else {
            q = DecodeColour(raw, InBytes);
        }
        out[0] = Bgr ? q.rgbBlue : q.rgbRed;
        out[1] = q.rgbGreen;
        out[2] = Bgr ? q.rgbRed : q.rgbBlue;
        if (Alpha) out[3] = q.rgbReserved;
    }
}

using RowFn = void (*)(const RowConv&, const uint8_t*, uint8_t*, uint32_t);

// The three pickers turn run-time values into template arguments one step at a time, reaching 4 x
// 2 x 2 x 2 = 32 versions of ConvertRow.
template <uint32_t InBytes, bool Mapped>
RowFn PickForOutput(bool alpha, bool bgr) {
    if (alpha) return bgr ? ConvertRow<InBytes, Mapped, true, true> : ConvertRow<InBytes, Mapped, true, false>;
    return bgr ? ConvertRow<InBytes, Mapped, false, true> : ConvertRow<InBytes, Mapped, false, false>;
}

template <uint32_t InBytes>
RowFn PickForMapping(bool mapped, bool alpha, bool bgr) {
    return mapped ? PickForOutput<InBytes, true>(alpha, bgr) : PickForOutput<InBytes, false>(alpha, bgr);
}

RowFn PickRowFn(uint32_t inBytes, bool mapped, bool alpha, bool bgr) {
    switch (inBytes) {
        case 1: return PickForMapping<1>(mapped, alpha, bgr);
        case 2: return PickForMapping<2>(mapped, alpha, bgr);
        case 3: return PickForMapping<3>(mapped, alpha, bgr);
        // Stands for 4 bytes; ReadTga has refused depths below 8 before it comes here, and
        // ReadHeader those above 32.
        default: return PickForMapping<4>(mapped, alpha, bgr);
    }
}

// The footer, and the extension area it points to. A file without a footer
// (also one shorter than the footer) is complete; a footer that points to
// an extension area that cannot be read is 3.
uint32_t ReadFooter(CPXIO& io) {
    uint32_t size = 0;
    if (!io.GetSize(&size) || size < kFooterBytes) return 0;
    uint8_t footer[kFooterBytes];
    // The footer is the last 26 bytes, so a file of 1000 bytes is read from 974.
    if (!io.Seek(static_cast<int32_t>(size - kFooterBytes), CPXIO::kSeekStart) ||
        !io.ReadExact(footer, kFooterBytes))
        return 0;
    if (std::memcmp(footer + 8, kFooterSignature, sizeof kFooterSignature) != 0) return 0;
    const uint32_t offset = LoadU32LE(footer);
    // Offset 0 means that the file has a footer but no extension area.
    if (offset == 0) return 0;
    uint8_t extension[kExtensionBytes];
    // The limit of 0x7FFFFFFF keeps the cast to a signed seek position from turning negative. The
    // extension bytes are read only to show that they are there; their contents are not used.
    if (offset > size || offset > 0x7FFFFFFFu || !io.Seek(static_cast<int32_t>(offset), CPXIO::kSeekStart) ||
        !io.ReadExact(extension, kExtensionBytes))
        return PX_ERR_READ;
    return 0;
}

void PutDibHeader(uint8_t* base, uint32_t width, uint32_t height, uint32_t bits, uint32_t imageBytes,
                  uint32_t colours) {
    WriteDibInfoHeader(base, width, height, bits, imageBytes, colours);
}

}  // namespace

// The outputs are written only on success, and the depth is the file's own, so a 16-bit image
// reports 16.
BOOL GetTgaDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, OperationStatus& st) {
    CheckedReader in(source);
    TgaHeader h;
    if (uint32_t e = ReadHeader(in, h)) return SetError(st, e);
    *width = h.width;
    *height = h.height;
    *bitsPerPixel = h.depth;
    return TRUE;
}

BOOL GetTgaPalette(CPXIO& source, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st) {
    CheckedReader in(source);
    TgaHeader h;
    if (uint32_t e = ReadHeader(in, h)) return SetError(st, e);
    // Checked before the map is read, so a deeper image is refused even when it carries a colour
    // map.
    if (h.depth > 8) return SetError(st, PX_ERR_BITDEPTH);
    if (!h.HasMap()) return SetError(st, PX_ERR_BADTGA);
    RGBQUAD map[256] = {};
    uint32_t stored = 0;
    if (uint32_t e = ReadIdAndMap(in, h, map, &stored)) return SetError(st, e);
    // Entries past the stored ones repeat entry 0, the same colour ConvertRow gives an index out
    // of range. The caller's palette must hold 256 entries.
    for (uint32_t i = stored; i < 256; ++i) map[i] = map[0];
    std::memcpy(palette, map, sizeof map);
    *colourCount = stored;
    return TRUE;
}

// Checks the request and the header first, then sizes and allocates the result, then reads rows
// straight into it. With kFormatFlagDib the result is a packed DIB whose depth follows the file,
// and bitsPerPixel and palette are not used.
HGLOBAL ReadTga(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st) {
    const bool dib = (flags & kFormatFlagDib) != 0;
    auto fail = [&](uint32_t code) -> HGLOBAL {
        return px::FailNull(st, code);
    };
    if (dib && (flags & kFormatFlagDibRows)) return fail(PX_ERR_BADARG);
    if (!dib && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return fail(PX_ERR_BADARG);
    if (!dib && bitsPerPixel == 8 && !palette) return fail(PX_ERR_BADARG);

    CheckedReader in(source);
    TgaHeader h;
    if (uint32_t e = ReadHeader(in, h)) return fail(e);
    RGBQUAD map[256] = {};
    uint32_t stored = 0;
    if (uint32_t e = ReadIdAndMap(in, h, map, &stored)) return fail(e);

    // The depth delivered: 8-bit indices or gray levels, else 24 or 32.
    uint32_t outBits = bitsPerPixel;
    // Chooses the nearest DIB depth that holds the pixels: 4 gives 8, 16 gives 24, and 32 stays 32
    // to keep its alpha.
    if (dib) outBits = h.depth <= 8 ? 8 : (h.depth == 32 ? 32 : 24);
    if (outBits == 8) {
        // 8-bit output copies file bytes unconverted, so the pixels must be one byte wide, and all
        // but type 3 need a map to give them colours.
        if (h.depth == 0 || h.depth > 8 || (h.imageType != 1 && h.imageType != 3 && h.imageType != 9)) return fail(PX_ERR_BITDEPTH);
        if (!h.HasMap() && h.imageType != 3) return fail(PX_ERR_BADTGA);
    } else if (h.depth < 8) {
        return fail(PX_ERR_BADTGA);
    }
    if (h.width == 0 || h.height == 0) return fail(PX_ERR_BADTGA);

    const uint32_t w = h.width, hgt = h.height;
    uint32_t rowBytes = 0;
    if (!OutputRowBytes(w, outBits, dib ? kFormatFlagDibRows : flags, &rowBytes)) return fail(PX_ERR_BADTGA);
    // An 8-bit DIB carries 256 palette entries of 4 bytes between its header and its rows.
    const uint64_t headBytes = dib ? kDibHeaderBytes + (outBits == 8 ? 1024u : 0u) : 0;
    uint64_t pixelBytes = 0;
    // Sizes are worked out in 64 bits and checked before allocation and before the narrowing to 32
    // bits for the DIB header.
    if (!FileSizeProduct(rowBytes, hgt, 1, &pixelBytes) || !FitsResultBlock(pixelBytes + headBytes))
        return fail(PX_ERR_BADTGA);

    // The palette of 8-bit results: the map, or the gray ramp of a gray file.
    RGBQUAD outPalette[256] = {};
    if (outBits == 8) {
        if (h.HasMap()) {
            std::memcpy(outPalette, map, sizeof map);
        } else {
            // Without a map only type 3 gets this far, so each byte is a gray level and the ramp
            // maps it to itself.
            for (uint32_t i = 0; i < 256; ++i) {
                const BYTE v = static_cast<BYTE>(i);
                outPalette[i] = RGBQUAD{v, v, v, 255};
            }
        }
    }
    ResultBlock block;
    if ((st.error = block.Allocate(pixelBytes + headBytes))) return nullptr;
    uint8_t* rows = block.Data() + headBytes;
    if (dib) {
        PutDibHeader(block.Data(), w, hgt, outBits, static_cast<uint32_t>(pixelBytes), outBits == 8 ? 256 : 0);
        if (outBits == 8) std::memcpy(block.Data() + kDibHeaderBytes, outPalette, sizeof outPalette);
    } else if (outBits == 8) {
        std::memcpy(palette, outPalette, sizeof outPalette);
    }
    *width = w;
    *height = hgt;

    const uint32_t inBytes = h.PixelBytes();
    std::vector<uint8_t> raw;
    RowFn conv = nullptr;
    // rc points at the local map. stored is the lookup limit, and blue comes first for DIBs and
    // DIB-style rows.
    RowConv rc{map, stored, dib || (flags & kFormatFlagDibRows) != 0, outBits == 32};
    if (outBits != 8) {
        try {
            raw.resize(static_cast<size_t>(w) * inBytes);
        } catch (const std::bad_alloc&) {
            return fail(PX_ERR_OUTOFMEMORY);
        }
        // A map in a true-colour file was read only to get past it; its pixels are decoded
        // directly.
        conv = PickRowFn(inBytes, h.HasMap() && h.IndexType(), outBits == 32, rc.bgr);
    }
    // File rows run bottom-up unless the descriptor says top-down; a DIB
    // runs the other way.
    const bool fromTop = h.TopDown() != dib;
    TgaPixelReader pixels(in, h);
    for (uint32_t k = 0; k < hgt; ++k) {
        uint8_t* row = rows + static_cast<size_t>(fromTop ? k : hgt - 1 - k) * rowBytes;
        if (outBits == 8) {
            // One-byte pixels go directly into the result, so raw stays empty; any padding at the
            // end of the row is not written here.
            if ((st.error = pixels.ReadRow(row, w))) break;
        } else {
            if ((st.error = pixels.ReadRow(raw.data(), w))) break;
            conv(rc, raw.data(), row, w);
        }
        // A nonzero code from ReportRow ends the loop like a read error.
        if ((st.error = ReportRow(k, hgt))) break;
    }
    // ReadFooter moves the source position, so it waits until all rows are in, and it is left out
    // after an error so that the first code stands.
    if (!st.error) st.error = ReadFooter(source);
    // The block is returned even when st.error was set in the loop or by the footer, so a caller
    // must look at the status as well as the handle, and free the block in either case.
    return block.Release();
}

}  // namespace px
