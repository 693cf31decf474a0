/*
 * Decodes the current TIFF page into a newly allocated block of 1-bit, 8-bit, 16-bit,
 * 32-bit-sample or true-colour pixels. Four of the readers share one path: load the image facts,
 * refuse layouts they cannot express, decode block by block into a TiffRaster, orient it, then
 * copy its rows into the result. The true-colour reader decodes RGBA into the result block itself
 * and reshapes it there. On the raster path a decode failure returns the pixels together with
 * PX_ERR_TIFFLIB, so a non-null result does not mean st.error is 0; the true-colour reader returns
 * null instead.
 */
#include "codecs/tiff/tiff_depth_readers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/tiff/tiff_glue.h"
#include "codecs/tiff/tiff_read_common.h"
#include "codecs/tiff/tiff_reader.h"
#include "codecs/tiff/tiff_rgba.h"
#include "core/checked_size.h"
#include "core/errors.h"
#include "core/out_buf_allocator.h"

using px::TiffBlock;
using px::TiffImageInfo;
using px::TiffRaster;

namespace {

// A result block of `size` bytes from the caller's allocator.
bool AllocResult(CPXOutBufAllocator& out, uint64_t size, OperationStatus& st) {
    // The limit is tested on the full 64-bit size, before the narrowing for Alloc: narrowing first
    // would turn 2^32 + 10 into 10. A size of 0, from an empty image, also ends as out of memory.
    if (size == 0 || size >= px::kGlobalAllocLimit || !out.Alloc(static_cast<uint32_t>(size))) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

// Copies the raster's rows into dst rows of dstRowBytes (the bytes beyond
// a raster row stay zero), top-down or in reverse order.
void EmitRows(const TiffRaster& r, uint8_t* dst, size_t dstRowBytes, bool reverse) {
    // The smaller length keeps the copy inside both rows. A 10-byte raster row going to a 12-byte
    // padded row copies 10 bytes.
    const size_t n = std::min(r.rowBytes, dstRowBytes);
    for (uint32_t y = 0; y < r.height; ++y) {
        // With 3 rows in reverse order, row 0 goes to 2, row 1 stays and row 2 goes to 0.
        const uint32_t to = reverse ? r.height - 1 - y : y;
        std::memcpy(dst + static_cast<size_t>(to) * dstRowBytes, r.Row(y), n);
    }
}

// Value of sample `index` of a row of samples of `bits` bits (1 to 8, most
// significant first).
inline uint32_t BitsAt(const uint8_t* row, size_t index, uint32_t bits) {
    size_t bit = index * bits;
    // For 1, 2, 4 and 8 bits a value lies within one byte. Sample 3 of 4 bits starts at bit 12:
    // byte 1, shift 8 - 4 - 4 = 0, mask 15, so the low half of that byte.
    if ((8 % bits) == 0) return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
    // 3, 5, 6 or 7 bits: a value may cross a byte boundary.
    uint32_t v = 0;
    // Gathers the value bit by bit. Sample 1 of 6 bits covers bits 6 to 11: two from byte 0, then
    // four from byte 1.
    for (uint32_t i = 0; i < bits; ++i, ++bit) v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
    return v;
}

// The end of a read: an error other than 20 frees the block.
HGLOBAL Finish(CPXOutBufAllocator& out, OperationStatus& st) {
    // PX_ERR_TIFFLIB keeps the block, so the caller still gets whatever rows were decoded along
    // with the error.
    if (st.error != 0 && st.error != PX_ERR_TIFFLIB) {
        out.Free();
        return nullptr;
    }
    return out.Handle();
}

uint32_t DecodeError(bool failed) { return failed ? PX_ERR_TIFFLIB : 0; }

}  // namespace

// A colour map wins whatever the photometric tag says; without one, the two gray photometrics get
// a ramp. For other images the entries stay zero and the result is still 0.
uint32_t BuildTiffPalette(TIFF* tif, RGBQUAD palette[256]) {
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    // TIFFGetField leaves its argument alone when the tag is absent, so a missing photometric
    // counts as 0, which is PHOTOMETRIC_MINISWHITE.
    uint16_t bps = 1, photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
        if (!r || !g || !b) return PX_ERR_TIFFLIB;
        // A colour map has 2^bps entries; more than 256 do not fit the result.
        if (bps > 8) return PX_ERR_BITDEPTH;
        const uint32_t n = 1u << bps;
        // Colour map entries are 16-bit by the standard, but some files store 0 to 255. Only when
        // every entry is below 256 are they taken as bytes; a single larger one makes the whole
        // map scale, and 32896 then becomes 128.
        bool bytes = true;
        for (uint32_t i = 0; i < n; ++i)
            if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256) bytes = false;
        for (uint32_t i = 0; i < n; ++i) {
            palette[i].rgbRed = static_cast<BYTE>(bytes ? r[i] : r[i] * 255u / 65535u);
            palette[i].rgbGreen = static_cast<BYTE>(bytes ? g[i] : g[i] * 255u / 65535u);
            palette[i].rgbBlue = static_cast<BYTE>(bytes ? b[i] : b[i] * 255u / 65535u);
        }
        return 0;
    }
    if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) {
        // Indices of 1, 2 and 4 bits are the raw samples: the ramp spans their
        // range. 8 and 16 bits give one byte per level.
        const uint32_t levels = (bps >= 1 && bps < 8) ? (1u << bps) : 256;
        for (uint32_t i = 0; i < levels; ++i) {
            // Two bits give 4 levels: 0, 85, 170, 255, or the same backwards when 0 is white.
            // levels is at least 2, so the divisor is never 0.
            uint32_t v = i * 255u / (levels - 1);
            if (photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(v);
        }
    }
    return 0;
}

namespace {

// The start shared by the 1-bit and 8-bit readers: a DIB takes no row
// padding and the plain form needs a palette to fill; then the image facts.
bool BeginPalettedRead(OperationStatus& st, TIFF* tif, const RGBQUAD* palette, uint32_t flags,
                       TiffImageInfo& info) {
    const bool dib = (flags & px::kTiffDib) != 0;
    // DIB rows are padded to 4 bytes anyway, and a DIB carries its colour table inside the block,
    // so only the plain form writes through palette.
    if ((dib && (flags & px::kTiffPadRows)) || (!dib && !palette)) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    if (!px::LoadTiffInfo(tif, info)) {
        st.error = PX_ERR_TIFFLIB;
        return false;
    }
    return true;
}

}  // namespace

HGLOBAL ReadTiff1Bit(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                     uint32_t flags) {
    const bool dib = (flags & px::kTiffDib) != 0;
    TiffImageInfo info;
    if (!BeginPalettedRead(st, tif, palette, flags, info)) return nullptr;
    if (info.bps != 1) return px::FailNull(st, PX_ERR_BITDEPTH);
    const uint32_t colour = info.ColorChannels();
    uint16_t photometric = info.photometric;
    if (!info.hasPhotometric) {
        // Without a photometric tag only a single-channel image can be guessed at.
        if (colour > 1) return px::FailNull(st, PX_ERR_BITDEPTH);
        // Fax coding conventionally stores white as 0, so the CCITT schemes default to
        // min-is-white and the others to min-is-black.
        const uint16_t c = info.compression;
        photometric = (c == COMPRESSION_CCITTRLE || c == COMPRESSION_CCITTFAX3 || c == COMPRESSION_CCITTFAX4 ||
                       c == COMPRESSION_CCITTRLEW)
                          ? PHOTOMETRIC_MINISWHITE
                          : PHOTOMETRIC_MINISBLACK;
    }
    // Only plane 0 is decoded below, which would lose the other colours of a planar image.
    if (info.planar == PLANARCONFIG_SEPARATE && colour > 1) return px::FailNull(st, PX_ERR_BITDEPTH);
    TiffRaster r;
    if (!px::AllocTiffRaster(r, info.width, info.height, 1)) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    // Distance in samples from one pixel's first sample to the next. Interleaved pixels of 2
    // samples give 2, so every second bit is taken.
    const uint32_t step = info.Separate() ? 1 : info.spp;
    bool failed = false;
    uint32_t e = px::ForEachTiffBlock(tif, info, 0, 1, &failed, [&](const TiffBlock& b) {
        for (uint32_t y = 0; y < b.rows; ++y) {
            const uint8_t* src = b.data + y * b.rowBytes;
            uint8_t* dst = r.Row(b.y + y);
            // With one sample per pixel and a block starting on a byte boundary, whole bytes can
            // be copied; 10 columns take 2 bytes. Otherwise each bit is placed on its own.
            if (step == 1 && (b.x & 7) == 0) {
                std::memcpy(dst + b.x / 8, src, (b.cols + 7) / 8);
            } else {
                for (uint32_t x = 0; x < b.cols; ++x) {
                    const uint32_t px = b.x + x;
                    // Pixel 10 is bit 0x80 >> 2 = 0x20 of byte 1. The bit is set or cleared
                    // explicitly, so the result does not depend on what the raster held.
                    const uint8_t mask = static_cast<uint8_t>(0x80u >> (px & 7));
                    if (BitsAt(src, static_cast<size_t>(x) * step, 1))
                        dst[px >> 3] |= mask;
                    else
                        dst[px >> 3] &= static_cast<uint8_t>(~mask);
                }
            }
        }
    });
    if (e != 0) return px::FailNull(st, e);
    // Turning the image can exchange its sides, so every size from here on comes from r and not
    // from info.
    e = px::OrientTiffRaster(r, (flags & px::kTiffIgnoreOrientation) ? 1 : info.orientation);
    if (e != 0) return px::FailNull(st, e);
    // 0 is white and 1 black in every result.
    if (photometric == PHOTOMETRIC_MINISBLACK)
        for (uint8_t& v : r.data) v = static_cast<uint8_t>(~v);
    const bool reverse = (flags & px::kTiffReverse1Bit) != 0;
    CPXOutBufAllocator out;
    const RGBQUAD white = {255, 255, 255, 0}, black = {0, 0, 0, 0};
    // The block is a 40-byte header, two 4-byte colour entries and then the rows, which therefore
    // start at 48. A row of 33 pixels needs 5 bytes and is stored as 8.
    if (dib) {
        size_t rowBytes = 0;
        px::RowBytesAligned4(r.width, 1, &rowBytes);
        const uint64_t image = static_cast<uint64_t>(rowBytes) * r.height;
        if (!AllocResult(out, 48 + image, st)) return nullptr;
        uint8_t* block = static_cast<uint8_t*>(out.Pointer());
        px::WriteTiffDibHeader(block, r.width, r.height, 1, 2, static_cast<uint32_t>(image), tif);
        std::memcpy(block + 40, &white, 4);
        std::memcpy(block + 44, &black, 4);
        // DIB rows normally run bottom-up, so the flag works the other way round here: without it
        // the rows are reversed, with it they stay top-down.
        EmitRows(r, block + 48, rowBytes, !reverse);
    } else {
        size_t rowBytes = (r.width + 7) / 8;
        if (flags & px::kTiffPadRows) rowBytes = RoundUp(static_cast<uint32_t>(rowBytes), 4);
        if (!AllocResult(out, static_cast<uint64_t>(rowBytes) * r.height, st)) return nullptr;
        EmitRows(r, static_cast<uint8_t*>(out.Pointer()), rowBytes, reverse);
        // Fixed entries, matching the inversion above that made 0 white. Only the first two
        // entries of the caller's palette are written.
        palette[0] = white;
        palette[1] = black;
    }
    *width = r.width;
    *height = r.height;
    // width and height are set only once a block exists; the earlier returns leave the caller's
    // values alone.
    st.error = DecodeError(failed);
    return Finish(out, st);
}

HGLOBAL ReadTiff8Bit(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                     uint32_t flags) {
    const bool dib = (flags & px::kTiffDib) != 0;
    TiffImageInfo info;
    if (!BeginPalettedRead(st, tif, palette, flags, info)) return nullptr;
    // The same default that BuildTiffPalette uses for a missing tag, so the samples and the
    // palette agree.
    const uint16_t p = info.hasPhotometric ? info.photometric : PHOTOMETRIC_MINISWHITE;
    // These layouts spread a colour over several samples, while the loops below keep only the
    // first sample of each pixel.
    if ((p == PHOTOMETRIC_RGB && info.bps >= 8) || p == PHOTOMETRIC_SEPARATED || p == PHOTOMETRIC_YCBCR ||
        p == PHOTOMETRIC_LOGLUV) {
        return px::FailNull(st, PX_ERR_BITDEPTH);
    }
    // 16-bit samples are accepted only as gray levels, which can be scaled to a byte; a 16-bit
    // palette index could not.
    const bool gray16 = info.bps == 16 && (p == PHOTOMETRIC_MINISWHITE || p == PHOTOMETRIC_MINISBLACK);
    if (!gray16 && (info.bps < 1 || info.bps > 8)) return px::FailNull(st, PX_ERR_BITDEPTH);
    // Built in a local array, so the caller's palette is untouched when a later step fails.
    RGBQUAD pal[256];
    uint32_t e = BuildTiffPalette(tif, pal);
    if (e != 0) return px::FailNull(st, e);
    TiffRaster r;
    if (!px::AllocTiffRaster(r, info.width, info.height, 8)) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    // The first sample of every pixel is the index or gray level; planes
    // hold it alone.
    const uint32_t step = info.Separate() ? 1 : info.spp;
    const uint32_t bps = info.bps;
    bool failed = false;
    e = px::ForEachTiffBlock(tif, info, 0, 1, &failed, [&](const TiffBlock& b) {
        for (uint32_t y = 0; y < b.rows; ++y) {
            const uint8_t* src = b.data + y * b.rowBytes;
            uint8_t* dst = r.Row(b.y + y) + b.x;
            // Levels are scaled but never inverted, even when 0 is white: the ramp in the palette
            // takes care of that.
            if (gray16) {
                const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
                // Maps 0..65535 to 0..255, rounding down: 65535 gives 255 and 32768 gives 127.
                for (uint32_t x = 0; x < b.cols; ++x)
                    dst[x] = static_cast<uint8_t>(s[static_cast<size_t>(x) * step] * 255u / 65535u);
            } else if (bps == 8) {
                for (uint32_t x = 0; x < b.cols; ++x) dst[x] = src[static_cast<size_t>(x) * step];
            } else {
                // The raw value is kept, not stretched to 0..255. A 4-bit image yields indices 0
                // to 15, which is why its gray ramp has just 16 entries.
                for (uint32_t x = 0; x < b.cols; ++x)
                    dst[x] = static_cast<uint8_t>(BitsAt(src, static_cast<size_t>(x) * step, bps));
            }
        }
    });
    if (e != 0) return px::FailNull(st, e);
    e = px::OrientTiffRaster(r, (flags & px::kTiffIgnoreOrientation) ? 1 : info.orientation);
    if (e != 0) return px::FailNull(st, e);
    CPXOutBufAllocator out;
    // The header takes 40 bytes and the full table 256 * 4 = 1024, so the rows start at 1064,
    // whatever the number of colours used.
    if (dib) {
        size_t rowBytes = 0;
        px::RowBytesAligned4(r.width, 8, &rowBytes);
        const uint64_t image = static_cast<uint64_t>(rowBytes) * r.height;
        if (!AllocResult(out, 1064 + image, st)) return nullptr;
        uint8_t* block = static_cast<uint8_t*>(out.Pointer());
        px::WriteTiffDibHeader(block, r.width, r.height, 8, 256, static_cast<uint32_t>(image), tif);
        std::memcpy(block + 40, pal, sizeof pal);
        EmitRows(r, block + 1064, rowBytes, true);
    } else {
        size_t rowBytes = r.width;
        if (flags & px::kTiffPadRows) rowBytes = RoundUp(static_cast<uint32_t>(rowBytes), 4);
        if (!AllocResult(out, static_cast<uint64_t>(rowBytes) * r.height, st)) return nullptr;
        EmitRows(r, static_cast<uint8_t*>(out.Pointer()), rowBytes, false);
        // Copies all 256 entries, so the caller's array must have room for that many even for
        // images of few bits.
        std::memcpy(palette, pal, sizeof pal);
    }
    *width = r.width;
    *height = r.height;
    st.error = DecodeError(failed);
    return Finish(out, st);
}

namespace {

// Decodes every plane of an image of whole-byte samples into an interleaved
// raster (plane p becomes sample p of each pixel).
uint32_t DecodeInterleaved(TIFF* tif, const TiffImageInfo& info, TiffRaster& r, bool* failed) {
    // Needs a bit depth that is a multiple of 8; the callers let only 16 and 32 through.
    const uint32_t sampleBytes = info.bps / 8;
    const size_t pixelBytes = static_cast<size_t>(sampleBytes) * info.spp;
    if (!info.Separate()) {
        return px::ForEachTiffBlock(tif, info, 0, 1, failed, [&](const TiffBlock& b) {
            // Bounded by the block's own row length, so a short block row is not read past its
            // end.
            const size_t n = std::min(static_cast<size_t>(b.cols) * pixelBytes, b.rowBytes);
            for (uint32_t y = 0; y < b.rows; ++y)
                std::memcpy(r.Row(b.y + y) + b.x * pixelBytes, b.data + y * b.rowBytes, n);
        });
    }
    // Each plane fills its own slot in every pixel. In 16-bit RGB a pixel is 6 bytes, so sample x
    // of plane 1 lands at byte 6x + 2 of the row.
    for (uint16_t plane = 0; plane < info.spp; ++plane) {
        const uint32_t e = px::ForEachTiffBlock(tif, info, plane, info.spp, failed, [&](const TiffBlock& b) {
            const uint32_t cols = static_cast<uint32_t>(std::min<size_t>(b.cols, b.rowBytes / sampleBytes));
            for (uint32_t y = 0; y < b.rows; ++y) {
                const uint8_t* src = b.data + y * b.rowBytes;
                uint8_t* dst = r.Row(b.y + y) + b.x * pixelBytes + static_cast<size_t>(plane) * sampleBytes;
                for (uint32_t x = 0; x < cols; ++x)
                    std::memcpy(dst + x * pixelBytes, src + static_cast<size_t>(x) * sampleBytes, sampleBytes);
            }
        });
        if (e != 0) return e;
    }
    return 0;
}

// Needs at least 3 samples per pixel, as it touches index 2 of each. T only has to match the
// sample's size, because values are moved and never computed with.
template <typename T>
void SwapFirstAndThird(TiffRaster& r, uint32_t samples) {
    for (uint32_t y = 0; y < r.height; ++y) {
        T* row = reinterpret_cast<T*>(r.Row(y));
        for (uint32_t x = 0; x < r.width; ++x) std::swap(row[x * samples], row[x * samples + 2]);
    }
}

}  // namespace

namespace {

// Decodes an image of whole-byte samples of type Sample into the caller's
// layout: oriented unless keepStored, first and third samples exchanged when
// swap, rows padded to 4 bytes when pad, bottom-up when reverse.
template <typename Sample>
HGLOBAL ReadDeepSamples(OperationStatus& st, TIFF* tif, const TiffImageInfo& info, uint32_t depth, bool keepStored,
                        bool swap, bool pad, bool reverse, uint32_t* width, uint32_t* height) {
    TiffRaster r;
    // depth is bits per pixel and must equal bps * spp, since DecodeInterleaved places pixels by
    // that size. Both callers check it first.
    if (!px::AllocTiffRaster(r, info.width, info.height, depth)) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    bool failed = false;
    uint32_t e = DecodeInterleaved(tif, info, r, &failed);
    if (e == 0) e = px::OrientTiffRaster(r, keepStored ? 1 : info.orientation);
    if (e != 0) return px::FailNull(st, e);
    if (swap) SwapFirstAndThird<Sample>(r, info.spp);
    // Read after the orientation step, which may have changed the row length along with the width.
    size_t rowBytes = r.rowBytes;
    if (pad) rowBytes = RoundUp(static_cast<uint32_t>(rowBytes), 4);
    CPXOutBufAllocator out;
    if (!AllocResult(out, static_cast<uint64_t>(rowBytes) * r.height, st)) return nullptr;
    EmitRows(r, static_cast<uint8_t*>(out.Pointer()), rowBytes, reverse);
    *width = r.width;
    *height = r.height;
    st.error = DecodeError(failed);
    return Finish(out, st);
}

}  // namespace

HGLOBAL ReadTiff16Bit(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth,
                      uint32_t flags) {
    TiffImageInfo info;
    if (!px::LoadTiffInfo(tif, info)) return px::FailNull(st, PX_ERR_TIFFLIB);
    // The requested depth must match the file exactly: 16 for one sample, 48 for three, 64 for
    // four. Nothing is converted.
    if (info.bps != 16 || (info.spp != 1 && info.spp != 3 && info.spp != 4) || depth != 16u * info.spp) {
        return px::FailNull(st, PX_ERR_BITDEPTH);
    }
    // Any of the three flags turns orientation off, so asking for padded or reversed rows also
    // gives the pixels as stored.
    const bool keepStored = (flags & (px::kTiffIgnoreOrientation | px::kTiffReverseDeep | px::kTiffPadRows)) != 0;
    return ReadDeepSamples<uint16_t>(st, tif, info, depth, keepStored, (flags & px::kTiffBgr) && info.spp >= 3,
                                     (flags & px::kTiffPadRows) != 0, (flags & px::kTiffReverseDeep) != 0, width,
                                     height);
}

HGLOBAL ReadTiffFloat(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth,
                      uint32_t flags) {
    TiffImageInfo info;
    if (!px::LoadTiffInfo(tif, info)) return px::FailNull(st, PX_ERR_TIFFLIB);
    if (info.bps != 32 || info.spp != 3 || depth != 32u * info.spp) return px::FailNull(st, PX_ERR_BITDEPTH);
    const bool keepStored = (flags & (px::kTiffIgnoreOrientation | px::kTiffReverseDeep)) != 0;
    // The samples travel as uint32_t so that their bits are moved unchanged. First and third are
    // always exchanged, with no flag for it, and padding is never needed because a pixel is 12
    // bytes.
    return ReadDeepSamples<uint32_t>(st, tif, info, depth, keepStored, true, false,
                                     (flags & px::kTiffReverseDeep) != 0, width, height);
}

namespace {

// Turns the raster at the start of the pixel area (top-down R, G, B, A
// pixels) into the final rows there: 24 or 32 bits, blue first when asked,
// bottom-up for a DIB, rows rowBytes apart. Every output row lies at or
// before the raster row it comes from, so one forward pass does it; the
// bottom-up order then costs one exchange of rows.
void FinishRasterInPlace(uint8_t* pixels, uint32_t width, uint32_t height, size_t rowBytes, uint32_t outBytes,
                         bool bgr, bool bottomUp) {
    // Source positions of the first and third output bytes: blue-first output takes byte 2 first
    // and byte 0 last.
    const int i0 = bgr ? 2 : 0, i2 = bgr ? 0 : 2;
    const size_t rasterRow = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        // The forward pass relies on rowBytes being no more than 4 * width. At width 5 in 24 bits,
        // raster rows start every 20 bytes and padded output rows every 16, so row 1 is read at 20
        // and written at 16.
        const uint8_t* s = pixels + y * rasterRow;
        uint8_t* d = pixels + y * rowBytes;
        if (outBytes == 4) {
            // In 32 bits both row lengths are equal, so unswapped rows are already in place.
            if (!bgr) continue;
            for (uint32_t x = 0; x < width; ++x, d += 4) std::swap(d[0], d[2]);
        } else {
            for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
                // All three bytes are read before any is written, because source and destination
                // overlap; at the first pixel they are the same address.
                const uint8_t r = s[i0], g = s[1], b = s[i2];
                d[0] = r;
                d[1] = g;
                d[2] = b;
            }
            // Padding bytes of the row.
            for (size_t p = static_cast<size_t>(width) * 3; p < rowBytes; ++p) pixels[y * rowBytes + p] = 0;
        }
    }
    if (bottomUp) {
        std::vector<uint8_t> tmp(rowBytes);
        // Works inwards from both ends through one spare row, and the middle row of an odd height
        // stays put. The test on height keeps 0 - 1 from wrapping to a huge index.
        for (uint32_t a = 0, b = height ? height - 1 : 0; a < b; ++a, --b) {
            std::memcpy(tmp.data(), pixels + a * rowBytes, rowBytes);
            std::memcpy(pixels + a * rowBytes, pixels + b * rowBytes, rowBytes);
            std::memcpy(pixels + b * rowBytes, tmp.data(), rowBytes);
        }
    }
}

}  // namespace

// depth is to be 24 or 32: FinishRasterInPlace writes 3-byte pixels for every size other than 4.
HGLOBAL ReadTiffTrueColor(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth,
                          uint32_t flags) {
    if (!px::TiffRgbaImageOK(tif)) return px::FailNull(st, PX_ERR_TIFFLIB);
    TiffImageInfo info;
    if (!px::LoadTiffInfo(tif, info)) return px::FailNull(st, PX_ERR_TIFFLIB);
    uint32_t orientation = (flags & px::kTiffIgnoreOrientation) ? 1 : info.orientation;
    // An orientation outside 1 to 8 is treated as upright, so the tests below need handle only
    // defined values.
    if (orientation < 1 || orientation > 8) orientation = 1;
    // Orientations 5 to 8 exchange rows and columns: a stored 640 x 480 image comes out as 480 x
    // 640.
    const bool swapsSides = orientation >= 5;
    const uint32_t outW = swapsSides ? info.height : info.width;
    const uint32_t outH = swapsSides ? info.width : info.height;
    const bool dib = (flags & px::kTiffDib) != 0;
    const bool bgr = dib || (flags & px::kTiffBgr);
    const uint32_t outBytes = depth / 8;
    size_t rasterBytes = 0, rowBytes = 0;
    if (!px::CheckedProduct(outW, outH, 4, &rasterBytes) || !px::RowBytes(outW, depth, &rowBytes)) {
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    // Rows of 32-bit pixels are multiples of 4 already, so only 24-bit output depends on the
    // padding flag.
    if (dib || (depth == 24 && (flags & px::kTiffPadRows))) rowBytes = RoundUp(static_cast<uint32_t>(rowBytes), 4);
    const uint64_t image = static_cast<uint64_t>(rowBytes) * outH;
    const uint32_t header = dib ? 40 : 0;
    // The raster is decoded straight into the result block, which is large
    // enough for it and for the final rows.
    CPXOutBufAllocator out;
    // Sized for the larger of the two uses. For 5 x 2 pixels in padded 24-bit rows the raster
    // needs 40 bytes and the final image 32, so 40 are taken and the rest is given back at the
    // end.
    if (!AllocResult(out, header + std::max<uint64_t>(rasterBytes, image), st)) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(out.Pointer());
    // The relay is attached to the handle for this decode only, and each path after this point
    // detaches it again. Clearing cancelCode keeps an earlier cancellation from being reported for
    // this read.
    TiffHandleExtras* extras = GetTiffExtras(tif);
    extras->progressProc = px::TiffProgressRelay;
    extras->progressUser = 0;
    extras->cancelCode = 0;
    int result;
    TiffRaster turned;
    if (orientation == 1) {
        result = px::TiffReadRgbaStored(tif, reinterpret_cast<uint32_t*>(block + header));
    } else {
        // Other orientations go through a scratch raster.
        if (!px::AllocTiffRaster(turned, info.width, info.height, 32)) {
            extras->progressProc = nullptr;
            out.Free();
            return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        }
        result = px::TiffReadRgbaStored(tif, reinterpret_cast<uint32_t*>(turned.data.data()));
    }
    extras->progressProc = nullptr;
    // A failed or cancelled decode gives no partial image here. A cancel code takes precedence
    // over the general libtiff error.
    if (result != 1) {
        st.error = extras->cancelCode ? extras->cancelCode : PX_ERR_TIFFLIB;
        out.Free();
        return nullptr;
    }
    if (orientation != 1) {
        const uint32_t e = px::OrientTiffRaster(turned, orientation);
        if (e != 0) {
            st.error = e;
            out.Free();
            return nullptr;
        }
        // Turning keeps the pixel count, so the turned raster is exactly rasterBytes long.
        std::memcpy(block + header, turned.data.data(), rasterBytes);
        // Frees the scratch raster now, so it does not add to the memory in use during the steps
        // that follow.
        turned = TiffRaster();
    }
    FinishRasterInPlace(block + header, outW, outH, rowBytes, outBytes, bgr, dib);
    if (dib) px::WriteTiffDibHeader(block, outW, outH, depth, 0, static_cast<uint32_t>(image), tif);
    // Shrinking must wait until the rows are finished, as the raster filled the tail being cut
    // off. The block may move, so block is not used afterwards and the handle is fetched last.
    if (header + image < header + static_cast<uint64_t>(rasterBytes) &&
        !out.Realloc(static_cast<uint32_t>(header + image))) {
        out.Free();
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    *width = outW;
    *height = outH;
    return out.Handle();
}
