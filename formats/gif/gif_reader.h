// PXGifReader: the file-level state of one GIF read (header, logical
// screen, global colour table, extension values and the block loop), shared
// by the dimension query, the single-image reader, the frame-list reader and
// the animation renderer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"
#include "formats/checked_reader.h"
#include "formats/frame_records.h"
#include "formats/gif/gif_lzw_decoder.h"

namespace px {

// A colour table as three planes.
struct GifColourTable {
    uint8_t red[256] = {};
    uint8_t green[256] = {};
    uint8_t blue[256] = {};
    uint32_t count = 0;  // entries defined by the file (0: no table)

    // 256 entries {blue, green, red, fourth}; entries past the table are
    // black. With noTableGray and no table: the gray ramp (i, i, i).
    void ToPalette(RGBQUAD* out, uint8_t fourth, bool noTableGray) const;
};

// Image descriptor fields.
struct GifImageDesc {
    uint32_t left = 0, top = 0, width = 0, height = 0;
    uint8_t flags = 0;
    bool HasLocalTable() const { return (flags & 0x80) != 0; }
    bool Interlaced() const { return (flags & 0x40) != 0; }
    uint32_t LocalCount() const { return 2u << (flags & 7); }
};

// Values of the last graphic control extension.
struct GifControl {
    bool hasTransparency = false;
    uint32_t transparentIndex = 0;
    uint32_t delay = 0;
    uint32_t userInput = 0;
    uint32_t disposal = 0;
    int32_t Transparent() const { return hasTransparency ? static_cast<int32_t>(transparentIndex) : -1; }
};

class PXGifReader {
public:
    explicit PXGifReader(CPXIO& io) : in_(io) {}

    enum class Block { Image, Trailer, End };

    // Signature, version, logical screen and global colour table. 12 for a
    // bad signature or version (badVersion for the latter), a zero screen
    // size or a short table; a short header gives shortHeader.
    uint32_t ReadHeader(uint32_t shortHeader, uint32_t badVersion);
    // Reads blocks up to the next image descriptor (read into Desc()) or the
    // trailer, parsing extensions and skipping stray bytes; End where the
    // data ends. 12 for a zero image size. The control values are cleared
    // at the start of each image's blocks.
    uint32_t NextBlock(Block* kind);
    // The local colour table of the current image. 12 when short.
    uint32_t ReadLocalTable(GifColourTable* table);
    // Decodes the current image's data into the target (DecodeGifImage).
    uint32_t Decode(const GifRowTarget& target) { return DecodeGifImage(in_, target); }

    // The index limit of the current image: its table's size, 256 without
    // any table.
    uint32_t ColourLimit(const GifColourTable& local) const;

    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint8_t screenFlags = 0;
    uint32_t backgroundIndex = 0;
    GifColourTable global;
    GifControl control;
    uint32_t loopCount = 0;
    GifImageDesc desc;

private:
    void ParseExtension(uint8_t label);
    // The next sub-block into buf_; its length, 0 at the end of the blocks.
    uint32_t ReadSubBlock();
    bool ReadTable(GifColourTable* table, uint32_t count);

    CheckedReader in_;
    bool imageStarted_ = true;  // the control values belong to the last image
    uint8_t buf_[256];
};

// Reads every image of the file from the source's position into an empty
// list (zero-filled global blocks, owned by the list). Palettes of the
// records: their table with fourth byte 255, 0 at the transparent index.
// At the trailer (or where the data ends after a whole image) the header is
// filled; the global palette's fourth bytes are 0. badVersion: the code of a
// bad version. 0, or the code that stopped the reading (the frames read
// stay, the header stays zero).
uint32_t ReadGifFrames(CPXIO& source, GifFrameList* list, uint32_t badVersion);

}  // namespace px
