// GIF writing bodies: a single palette image in one call, and animations
// made of a header call, one call per frame and a closing call.
#include <memory>
#include <vector>

#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/gif/gif_codec.h"
#include "formats/gif/gif_lzw_encoder.h"

namespace px {

// The animation handle: the destination, borrowed until the closing call.
struct GifAnimationWriter : FormatLineHandle {
    // The kind given here is the one AddGifFrame and DestroyMultiGif ask for when they look a
    // handle up, so all three must name the same constant.
    GifAnimationWriter() : FormatLineHandle(kLineKindGifAnimationWriter) {}
};

namespace {

// Sides and frame offsets go into the file as 16-bit words and AppendU16 drops the higher bits, so
// they are compared with this limit before anything is written.
constexpr uint32_t kMaxGifSide = 0xFFFF;

// Bits per pixel as written: 0 counts as 1.
uint32_t WriteDepth(uint32_t bits) { return bits == 0 ? 1 : bits; }

// The top bit announces a global colour table; the two 3-bit fields hold the colour resolution and
// the table size, each as depth less one. Depth 8 gives 0x80 | 0x70 | 0x07 = 0xF7, depth 1 gives
// 0x80. Depth 0 would wrap around in the subtraction, so callers pass it through WriteDepth first.
uint8_t ScreenPacked(uint32_t bits) {
    return static_cast<uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1));
}

bool Put(CPXIO& dest, const std::vector<uint8_t>& bytes) {
    return dest.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Low byte first, cut to 16 bits: 300 becomes 0x2C, 0x01.
void AppendU16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// 1 << bits entries as red, green, blue.
void AppendTable(std::vector<uint8_t>& b, const RGBQUAD* palette, uint32_t bits) {
    // The palette must hold 2^bits entries even if the image uses fewer: depth 8 reads 256, and
    // depth 0, written as 1, reads 2.
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        b.push_back(palette[i].rgbRed);
        b.push_back(palette[i].rgbGreen);
        b.push_back(palette[i].rgbBlue);
    }
}

// Signature, logical screen and global colour table.
void AppendHeader(std::vector<uint8_t>& b, bool gif89, uint32_t width, uint32_t height, uint32_t bits,
                  uint32_t backgroundIndex, const RGBQUAD* palette) {
    const char* sig = gif89 ? "GIF89a" : "GIF87a";
    b.insert(b.end(), sig, sig + 6);
    AppendU16(b, width);
    AppendU16(b, height);
    b.push_back(ScreenPacked(bits));
    b.push_back(static_cast<uint8_t>(backgroundIndex));
    b.push_back(0);
    AppendTable(b, palette, bits);
}

// Graphic control extension: a 4-byte block of packed flags, delay and transparent index, then the
// zero that ends it. It applies to the image that follows, so it has to come before the image
// descriptor.
void AppendControl(std::vector<uint8_t>& b, uint8_t packed, uint32_t delay, uint32_t index) {
    const uint8_t head[] = {0x21, 0xF9, 0x04, packed};
    b.insert(b.end(), head, head + 4);
    AppendU16(b, delay);
    b.push_back(static_cast<uint8_t>(index));
    b.push_back(0);
}

// The code size byte, the LZW data and the zero-length block. 0, 4 or 14.
uint32_t WriteImageData(CPXIO& dest, const GifPixelSource& src, uint32_t bits) {
    // GIF allows no code size below 2, even for two colours. The encoder starts one bit wider
    // because the clear and end codes come after the colour codes: depth 1 gives size 2 and 3-bit
    // codes, depth 8 gives size 8 and 9-bit codes.
    const uint8_t codeSize = static_cast<uint8_t>(bits < 2 ? 2 : bits);
    if (!dest.WriteBytes(&codeSize, 1)) return PX_ERR_WRITE;
    PXGifWriter writer(dest);
    const uint32_t e = writer.Encode(src, codeSize + 1u);
    // After a failed write nothing more is sent. Any other encoder code is held back until the
    // terminator is out, so the block structure is still closed.
    if (e == PX_ERR_WRITE) return e;
    const uint8_t zero = 0;
    if (!dest.WriteBytes(&zero, 1)) return PX_ERR_WRITE;
    return e;
}

bool SidesFit(uint32_t a, uint32_t b) { return a <= kMaxGifSide && b <= kMaxGifSide; }

}  // namespace

// Collects everything before the pixel data in one buffer, writes it in a single call, then
// streams the image and the trailer. The comma expressions set the error and yield 0, the failure
// result.
uint32_t WriteGif(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                  uint32_t backgroundIndex, int32_t transparentIndex, uint32_t bitsPerPixel, const RGBQUAD* palette,
                  uint32_t flags, OperationStatus& st) {
    if (!pixels || !palette || bitsPerPixel > 8 || width == 0 || height == 0 || !SidesFit(width, height))
        return SetError(st, PX_ERR_BADARG), 0;
    const uint32_t bits = WriteDepth(bitsPerPixel);
    const bool interlaced = (flags & kGifWriteInterlaced) != 0;
    std::vector<uint8_t> head;
    // The control extension belongs to GIF89a, so the signature depends on whether there is a
    // transparent index to store.
    AppendHeader(head, transparentIndex >= 0, width, height, bits, backgroundIndex, palette);
    if (transparentIndex >= 0) AppendControl(head, 0x01, 0, static_cast<uint32_t>(transparentIndex));
    head.push_back(0x2C);
    AppendU16(head, 0);
    AppendU16(head, 0);
    AppendU16(head, width);
    AppendU16(head, height);
    // The image covers the whole screen from 0,0, and with no local table bit set here its indexes
    // refer to the global table.
    head.push_back(interlaced ? 0x40 : 0);
    if (!Put(dest, head)) return SetError(st, PX_ERR_WRITE), 0;

    GifPixelSource src;
    src.pixels = pixels;
    src.width = width;
    src.height = height;
    src.rowBytes = rowBytes;
    src.bottomUp = (flags & kFormatFlagBottomUp) != 0;
    src.interlaced = interlaced;
    // Covers the index bits that exist at this depth: 0x0F for 4 bits, 0xFF for 8.
    src.mask = static_cast<uint8_t>((1u << bits) - 1);
    const uint32_t e = WriteImageData(dest, src, bits);
    // A write failure returns before the trailer; another encoder code returns after it, so the
    // file is still ended properly.
    if (e == PX_ERR_WRITE) return SetError(st, e), 0;
    const uint8_t trailer = 0x3B;
    if (!dest.WriteBytes(&trailer, 1)) return SetError(st, PX_ERR_WRITE), 0;
    if (e) return SetError(st, e), 0;
    uint32_t size = 0;
    if (!dest.GetSize(&size)) return SetError(st, PX_ERR_WRITE), 0;
    return size;
}

GifAnimationWriter* InitWriteMultiframeGif(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                           const RGBQUAD* palette, uint32_t backgroundIndex, int32_t transparentIndex,
                                           uint32_t loopCount, int32_t loopSwitch, OperationStatus& st) {
    if (!palette || bitsPerPixel > 8 || width == 0 || height == 0 || !SidesFit(width, height))
        return SetError(st, PX_ERR_BADARG), nullptr;
    const uint32_t bits = WriteDepth(bitsPerPixel);
    auto handle = std::make_unique<GifAnimationWriter>();
    handle->io = &dest;
    handle->width = width;
    handle->height = height;
    handle->bitsPerPixel = bits;
    std::vector<uint8_t> head;
    // Animations are GIF89a whatever the arguments, since each frame brings its own control
    // extension.
    AppendHeader(head, true, width, height, bits, backgroundIndex, palette);
    if (transparentIndex >= 0) AppendControl(head, 0x01, 0, static_cast<uint32_t>(transparentIndex));
    // A negative switch leaves the loop block out. Otherwise the array ends with the sub-block
    // length 3 and its id 1, which the two count bytes and the closing zero complete.
    if (loopSwitch >= 0) {
        const uint8_t app[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
        head.insert(head.end(), app, app + sizeof app);
        AppendU16(head, loopCount);
        head.push_back(0);
    }
    if (!Put(dest, head)) return SetError(st, PX_ERR_WRITE), nullptr;
    // Until this point the unique_ptr frees the handle if writing the header fails; here ownership
    // moves on.
    return HandOutLineHandle(std::move(handle), st);
}

BOOL AddGifFrame(const void* handle, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                 uint32_t left, uint32_t top, uint32_t delay, int32_t transparentIndex, uint32_t bitsPerPixel,
                 const RGBQUAD* palette, uint32_t disposal, uint32_t flags, OperationStatus& st) {
    GifAnimationWriter* w = FindLineHandleAs<GifAnimationWriter>(handle, kLineKindGifAnimationWriter);
    if (!w || !pixels) return SetError(st, PX_ERR_BADARG);
    const bool localTable = (flags & kGifWriteLocalTable) != 0;
    if ((localTable && !palette) || width == 0 || height == 0 || !SidesFit(width, height) || !SidesFit(left, top))
        return SetError(st, PX_ERR_BADARG);
    // The caller owns the destination and may have let it go between two frames, so the stored
    // pointer is checked before it is dereferenced.
    if (!IsRegisteredValidIO(w->io)) return SetError(st, PX_ERR_INVALIDIO);
    CPXIO& dest = *w->io;
    // Depth is clamped here, not refused as in WriteGif: 0 becomes 1 and 24 becomes 8.
    const uint32_t bits = bitsPerPixel < 2 ? 1 : (bitsPerPixel > 8 ? 8 : bitsPerPixel);
    const bool interlaced = (flags & kGifWriteInterlaced) != 0;
    std::vector<uint8_t> head;
    // Bit 0 marks a transparent index, bit 1 user input, and bits 2 to 4 the disposal method.
    // Disposal 2 with transparency gives 1 | 8 = 0x09.
    const uint8_t packed = static_cast<uint8_t>((transparentIndex != -1 ? 1 : 0) |
                                                ((flags & kGifWriteUserInput) ? 2 : 0) | ((disposal & 7) << 2));
    AppendControl(head, packed, delay, transparentIndex == -1 ? 0 : static_cast<uint32_t>(transparentIndex));
    head.push_back(0x2C);
    AppendU16(head, left);
    AppendU16(head, top);
    AppendU16(head, width);
    AppendU16(head, height);
    // An interlaced frame with a local table of 256 colours gives 0x40 | 0x80 | 7 = 0xC7. Without
    // a local table the size bits stay 0 and the palette argument is not read.
    head.push_back(static_cast<uint8_t>((interlaced ? 0x40 : 0) | (localTable ? 0x80 | ((bits - 1) & 7) : 0)));
    if (localTable) AppendTable(head, palette, bits);
    if (!Put(dest, head)) return SetError(st, PX_ERR_WRITE);

    GifPixelSource src;
    src.pixels = pixels;
    src.width = width;
    src.height = height;
    src.rowBytes = rowBytes;
    src.bottomUp = (flags & kFormatFlagBottomUp) != 0;
    src.interlaced = interlaced;
    src.mask = static_cast<uint8_t>((1u << bits) - 1);
    return SetError(st, WriteImageData(dest, src, bits));
}

BOOL DestroyMultiGif(const void* handle, OperationStatus& st) {
    GifAnimationWriter* w = FindLineHandleAs<GifAnimationWriter>(handle, kLineKindGifAnimationWriter);
    if (!w) return SetError(st, PX_ERR_BADARG);
    // The destination is copied out first because w must not be used once the handle is destroyed.
    // The handle goes even if the trailer then cannot be written.
    CPXIO* dest = w->io;
    DestroyLineHandle(handle, kLineKindGifAnimationWriter);
    if (!IsRegisteredValidIO(dest)) return SetError(st, PX_ERR_INVALIDIO);
    const uint8_t trailer = 0x3B;
    if (!dest->WriteBytes(&trailer, 1)) return SetError(st, PX_ERR_WRITE);
    return TRUE;
}

}  // namespace px
