// GIF reading bodies: the dimension query, the first image as indices or as
// an 8-bit packed DIB, and the whole file into a frame list.
#include <cstring>

#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/gif/gif_codec.h"
#include "formats/gif/gif_reader.h"

namespace px {

namespace {

// Opens a GIF, walks its blocks to the first image and returns either that image's properties or
// its pixels in a newly allocated block; a third entry point reads all frames into a list. Each
// call builds its own PXGifReader on the source, and the steps follow the file order: header,
// blocks up to the image, local colour table, then pixel data. Failures are reported through the
// OperationStatus.
constexpr uint32_t kDibHeaderBytes = 40;
constexpr uint32_t kDibTableBytes = 256 * 4;

// Reads blocks up to the first image; the trailer is read past. 3 when the
// data ends first.
uint32_t FindFirstImage(PXGifReader& r) {
    for (;;) {
        PXGifReader::Block kind;
        if (uint32_t e = r.NextBlock(&kind)) return e;
        if (kind == PXGifReader::Block::Image) return 0;
        // A trailer does not end the search; only an image, an error or the end of the data does.
        if (kind == PXGifReader::Block::End) return PX_ERR_READ;
    }
}

}  // namespace

BOOL GetGifDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, uint32_t* backgroundIndex,
                int32_t* transparentIndex, RGBQUAD* palette, uint32_t* interlaced, uint32_t flags,
                OperationStatus& st) {
    PXGifReader r(source);
    if (uint32_t e = r.ReadHeader(PX_ERR_READ, PX_ERR_BADGIF)) return SetError(st, e);
    if (uint32_t e = FindFirstImage(r)) return SetError(st, e);
    GifColourTable local;
    if (uint32_t e = r.ReadLocalTable(&local)) return SetError(st, e);
    // The reported size is either the logical screen's or the first image's; the bit depth comes
    // from the screen flags in both cases, so low bits of 7 give 8.
    if (flags & kGifDimsScreen) {
        *width = r.screenWidth;
        *height = r.screenHeight;
    } else {
        *width = r.desc.width;
        *height = r.desc.height;
    }
    *bitsPerPixel = (r.screenFlags & 7u) + 1;
    *backgroundIndex = r.backgroundIndex;
    *transparentIndex = r.control.Transparent();
    *interlaced = r.desc.Interlaced() ? 1 : 0;
    // Without any colour table the palette comes out black here, whereas ReadGif fills in a gray
    // ramp.
    if (palette) {
        (r.desc.HasLocalTable() ? local : r.global).ToPalette(palette, 255, false);
        if (*transparentIndex >= 0) palette[*transparentIndex].rgbReserved = 0;
    }
    return TRUE;
}

HGLOBAL ReadGif(CPXIO& source, uint32_t* width, uint32_t* height, int32_t* transparentIndex, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st) {
    const bool dib = (flags & kFormatFlagDib) != 0;
    PXGifReader r(source);
    if (uint32_t e = r.ReadHeader(PX_ERR_BADGIF, PX_ERR_BADGIF)) return SetError(st, e), nullptr;
    if (uint32_t e = FindFirstImage(r)) return SetError(st, e), nullptr;
    const uint32_t w = r.desc.width, h = r.desc.height;
    uint32_t rowBytes = w;
    // Both padded layouts round a row up to 4 bytes, so width 5 takes 8; only the DIB form adds
    // the 1064 bytes of header and table and stores rows bottom-up.
    if (dib)
        rowBytes = static_cast<uint32_t>((static_cast<uint64_t>(w) * 8 + 31) / 32 * 4);
    else if (flags & kFormatFlagDibRows)
        rowBytes = (w + 3) & ~3u;
    const uint32_t headerBytes = dib ? kDibHeaderBytes + kDibTableBytes : 0;
    uint64_t rowsSize = 0;
    if (!FileSizeProduct(rowBytes, h, 1, &rowsSize) || !FitsResultBlock(rowsSize + headerBytes))
        return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    ResultBlock block;
    if (uint32_t e = block.Allocate(rowsSize + headerBytes))
        return SetError(st, e == PX_ERR_BADARG ? PX_ERR_OUTOFMEMORY : e), nullptr;
    GifColourTable local;
    // The local table lies between the descriptor and the pixel data, so it must be consumed
    // before Decode.
    if (uint32_t e = r.ReadLocalTable(&local)) return SetError(st, e), nullptr;

    GifRowTarget target;
    target.base = block.Data() + headerBytes;
    target.stride = rowBytes;
    target.width = w;
    target.height = h;
    target.interlaced = r.desc.Interlaced();
    target.bottomUp = dib;
    target.colourLimit = r.ColourLimit(local);
    // A decode error does not discard the image: the block is still returned and the code goes
    // into st.error, so callers must check both.
    const uint32_t e = r.Decode(target);

    const int32_t transparent = r.control.Transparent();
    RGBQUAD table[256];
    (r.desc.HasLocalTable() ? local : r.global).ToPalette(table, 255, true);
    if (transparent >= 0) table[transparent].rgbReserved = 0;
    if (dib) {
        uint8_t* p = block.Data();
        StoreU32LE(p, kDibHeaderBytes);
        StoreU32LE(p + 4, w);
        StoreU32LE(p + 8, h);
        StoreU16LE(p + 12, 1);
        StoreU16LE(p + 14, 8);
        StoreU32LE(p + 20, static_cast<uint32_t>(rowsSize));
        StoreU32LE(p + 32, 256);
        // DIB colour entries keep their fourth byte at 0, which removes the transparency mark;
        // only the palette output carries it.
        for (uint32_t i = 0; i < 256; ++i) table[i].rgbReserved = 0;
        std::memcpy(p + kDibHeaderBytes, table, kDibTableBytes);
    } else {
        std::memcpy(palette, table, sizeof table);
    }
    *width = w;
    *height = h;
    if (transparentIndex) *transparentIndex = transparent;
    st.error = e;
    return block.Release();
}

BOOL ReadMultiFrameGif(CPXIO& source, GifFrameList& list, OperationStatus& st) {
    // A known signature with an unknown version gets its own error code here, unlike in ReadGif.
    return SetError(st, ReadGifFrames(source, &list, PX_ERR_GIFVERSION));
}

}  // namespace px
