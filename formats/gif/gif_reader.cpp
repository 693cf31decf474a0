// The file level of GIF reading: header, logical screen, colour tables,
// extensions and the block loop, and the reading of every image into a
// frame list.
#include "formats/gif/gif_reader.h"

#include <cstring>

#include "core/errors.h"

namespace px {

// Parses a GIF from front to back, keeping the screen, the global table, the last descriptor and
// the extension values as reader state. For each image the caller runs NextBlock, ReadLocalTable
// and Decode in that order, since each one leaves the input where the next must start.
// ReadGifFrames drives this loop for the whole file and copies the state into one record per image
// before going on. Input that ends between blocks counts as a normal end, while a short colour
// table is an error.
void GifColourTable::ToPalette(RGBQUAD* out, uint8_t fourth, bool noTableGray) const {
    for (uint32_t i = 0; i < 256; ++i) {
        if (count == 0 && noTableGray) {
            out[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), fourth};
        } else if (i < count) {
            out[i] = {blue[i], green[i], red[i], fourth};
        } else {
            out[i] = {0, 0, 0, fourth};
        }
    }
}

bool PXGifReader::ReadTable(GifColourTable* table, uint32_t count) {
    uint8_t raw[768];
    // Counts come from 2u << (0 to 7), so the largest, 256, fills raw exactly. On a short read the
    // table and its count stay unchanged.
    if (!in_.ReadExact(raw, 3 * count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        table->red[i] = raw[3 * i];
        table->green[i] = raw[3 * i + 1];
        table->blue[i] = raw[3 * i + 2];
    }
    table->count = count;
    return true;
}

uint32_t PXGifReader::ReadHeader(uint32_t shortHeader, uint32_t badVersion) {
    uint8_t h[6];
    if (!in_.ReadExact(h, sizeof h)) return shortHeader;
    if (std::memcmp(h, "GIF", 3) != 0) return PX_ERR_BADGIF;
    if (std::memcmp(h + 3, "87a", 3) != 0 && std::memcmp(h + 3, "89a", 3) != 0) return badVersion;
    uint8_t s[7];
    if (!in_.ReadExact(s, sizeof s)) return shortHeader;
    screenWidth = LoadU16LE(s);
    screenHeight = LoadU16LE(s + 2);
    screenFlags = s[4];
    backgroundIndex = s[5];
    if (screenWidth == 0 || screenHeight == 0) return PX_ERR_BADGIF;
    // The low three flag bits give the size: 0 means 2 entries, 7 means 256. A short table is a
    // bad GIF, not a short header.
    if ((screenFlags & 0x80) && !ReadTable(&global, 2u << (screenFlags & 7))) return PX_ERR_BADGIF;
    return 0;
}

uint32_t PXGifReader::ReadSubBlock() {
    uint8_t n = 0;
    // Zero stands for both the terminator and the end of the data, so loops that run until 0 also
    // stop on a truncated file. A length is at most 255 and fits buf_.
    if (!in_.ReadU8(&n) || n == 0) return 0;
    return in_.ReadSome(buf_, n);
}

void PXGifReader::ParseExtension(uint8_t label) {
    uint32_t n = ReadSubBlock();
    if (label == 0xF9 && n >= 4) {
        // For example, a packed byte of 0x09 gives disposal 2, no user input and a transparent
        // index.
        const uint8_t packed = buf_[0];
        control.disposal = (packed >> 2) & 7;
        control.userInput = (packed >> 1) & 1;
        control.delay = LoadU16LE(buf_ + 1);
        control.hasTransparency = (packed & 1) != 0;
        if (control.hasTransparency) control.transparentIndex = buf_[3];
    } else if (label == 0xFF && n >= 11 && std::memcmp(buf_, "NETSCAPE2.0", 11) == 0) {
        // n must take the new length: if this sub-block is already the terminator, the skipping
        // loop below must not run and eat the next block.
        n = ReadSubBlock();
        if (n >= 3) loopCount = LoadU16LE(buf_ + 1);
    }
    while (n > 0) n = ReadSubBlock();
}

uint32_t PXGifReader::NextBlock(Block* kind) {
    // Clearing waits until the next call so that the caller can still use the control values after
    // Image is returned. Several extensions before one image all act on the same values.
    if (imageStarted_) {
        control = GifControl{};
        imageStarted_ = false;
    }
    for (;;) {
        uint8_t b = 0;
        if (!in_.ReadU8(&b)) {
            *kind = Block::End;
            return 0;
        }
        if (b == 0x3B) {
            *kind = Block::Trailer;
            return 0;
        }
        if (b == 0x21) {
            uint8_t label = 0;
            if (!in_.ReadU8(&label)) {
                *kind = Block::End;
                return 0;
            }
            ParseExtension(label);
            continue;
        }
        // Unknown bytes are passed over one at a time. An image's data must therefore be consumed
        // by Decode first, or its bytes would be taken for block markers.
        if (b != 0x2C) continue;  // stray byte
        uint8_t d[9];
        // A truncated descriptor counts as the end of the data, so the frames before it are kept.
        if (!in_.ReadExact(d, sizeof d)) {
            *kind = Block::End;
            return 0;
        }
        desc.left = LoadU16LE(d);
        desc.top = LoadU16LE(d + 2);
        desc.width = LoadU16LE(d + 4);
        desc.height = LoadU16LE(d + 6);
        desc.flags = d[8];
        imageStarted_ = true;
        *kind = Block::Image;
        return desc.width == 0 || desc.height == 0 ? PX_ERR_BADGIF : 0;
    }
}

uint32_t PXGifReader::ReadLocalTable(GifColourTable* table) {
    // Without a local table nothing is read and the caller's table stays as it was.
    if (!desc.HasLocalTable()) return 0;
    return ReadTable(table, desc.LocalCount()) ? 0 : PX_ERR_BADGIF;
}

uint32_t PXGifReader::ColourLimit(const GifColourTable& local) const {
    // A local table of 4 entries limits indices to 0 to 3, even if the global table is larger.
    if (desc.HasLocalTable()) return local.count;
    return global.count ? global.count : 256;
}

namespace {

// A block that GlobalFree releases unless it is handed on.
struct OwnedGlobal {
    HGLOBAL h = nullptr;
    ~OwnedGlobal() {
        if (h) GlobalFree(h);
    }
    HGLOBAL Release() {
        HGLOBAL r = h;
        h = nullptr;
        return r;
    }
};

}  // namespace

uint32_t ReadGifFrames(CPXIO& source, GifFrameList* list, uint32_t badVersion) {
    PXGifReader r(source);
    if (uint32_t e = r.ReadHeader(PX_ERR_BADGIF, badVersion)) return e;
    for (;;) {
        PXGifReader::Block kind;
        if (uint32_t e = r.NextBlock(&kind)) return e;
        if (kind != PXGifReader::Block::Image) break;
        uint64_t size = 0;
        if (!FileSizeProduct(r.desc.width, r.desc.height, 1, &size)) return PX_ERR_OUTOFMEMORY;
        OwnedGlobal block;
        // Zeroed memory matters because the decoder may stop early without an error; rows it does
        // not reach then hold index 0.
        block.h = AllocGlobalZeroed(size);
        if (!block.h) return PX_ERR_OUTOFMEMORY;
        GifColourTable local;
        if (uint32_t e = r.ReadLocalTable(&local)) return e;
        GifRowTarget target;
        target.base = static_cast<uint8_t*>(GlobalLock(block.h));
        target.stride = r.desc.width;
        target.width = r.desc.width;
        target.height = r.desc.height;
        target.interlaced = r.desc.Interlaced();
        target.colourLimit = r.ColourLimit(local);
        const uint32_t e = r.Decode(target);
        GlobalUnlock(block.h);
        // The early return frees this frame's block through OwnedGlobal; frames already in the
        // list stay there.
        if (e) return e;

        GifFrameRecord rec;
        rec.frameIndex = static_cast<uint32_t>(list->frames.size());
        rec.width = r.desc.width;
        rec.height = r.desc.height;
        rec.left = r.desc.left;
        rec.top = r.desc.top;
        rec.delay = r.control.delay;
        rec.disposal = r.control.disposal;
        rec.userInput = r.control.userInput;
        rec.hasLocalPalette = r.desc.HasLocalTable() ? 1 : 0;
        rec.transparentIndex = r.control.Transparent();
        rec.interlaced = r.desc.Interlaced() ? 1 : 0;
        (rec.hasLocalPalette ? local : r.global).ToPalette(rec.palette, 255, true);
        if (rec.transparentIndex >= 0) rec.palette[rec.transparentIndex].rgbReserved = 0;
        // The block is released only once the record is in the list, so a throwing push_back
        // cannot leak it.
        list->frames.push_back(rec);
        list->frames.back().pixels = block.Release();
    }
    list->frameCount = static_cast<uint32_t>(list->frames.size());
    list->screenWidth = r.screenWidth;
    list->screenHeight = r.screenHeight;
    list->loopCount = r.loopCount;
    list->backgroundIndex = r.backgroundIndex;
    r.global.ToPalette(list->globalPalette, 0, true);
    return 0;
}

}  // namespace px
