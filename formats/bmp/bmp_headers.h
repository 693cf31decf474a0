// The headers of a BMP file as the readers see them, and the positioning
// before the pixel rows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"
#include "formats/checked_reader.h"

namespace px {

constexpr uint32_t kBmpFileHeaderBytes = 14;
constexpr uint32_t kBmpInfoHeaderBytes = 40;
constexpr uint32_t kBmpCoreHeaderBytes = 12;

struct BmpHeaders {
    uint32_t offBits = 0;
    bool core = false;  // 12-byte OS/2 header
    int32_t width = 0;
    int32_t height = 0;  // as stored: negative for top-down rows
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint8_t info[kBmpInfoHeaderBytes] = {};  // the 40-byte header as stored (core: the 12 bytes)

    uint32_t AbsHeight() const { return height < 0 ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height); }
    bool TopDown() const { return height < 0; }
    // Colour-table entries the file announces: biClrUsed, or 1 << bits when
    // it is 0 (none above 8 bits for a core header; 0 above 31 bits).
    uint64_t TableEntries() const;
};

// Reads the file header ("BM", else 6; short: 3) and the info or core header
// (another size: 6). Returns 0 or the code.
uint32_t ReadBmpHeaders(CheckedReader& in, BmpHeaders& h);

// Reads up to 256 entries of the colour table into `palette` (4-byte entries
// of a 40-byte header, 3-byte triples into bytes 0 to 2 of a core header);
// the entries read. 0 or PX_ERR_READ through `error`.
uint32_t ReadBmpColourTable(CheckedReader& in, const BmpHeaders& h, RGBQUAD* palette, uint32_t* error);

// Moves to the first pixel row of a 40-byte-header file: continues where the
// reader is when bfOffBits is 0 or the bytes read so far minus 40 (a file
// whose offset leaves out the info header); otherwise seeks to bfOffBits from
// the start of the source. 0, or PX_ERR_READ when the seek fails.
uint32_t PositionAtBmpRows(CheckedReader& in, const BmpHeaders& h);

// Bytes of a stored row: ((width * bits + 31) / 32) * 4, checked.
bool BmpFileRowBytes(uint32_t width, uint32_t bits, uint32_t* out);

}  // namespace px
