// The TGA writer: uncompressed 8-bit colour-mapped, 24-bit and 32-bit
// files, top-down, ended by the version 2 extension area (with the local
// time of writing) and the footer.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/tga/tga_codec.h"

namespace px {

namespace {

// Length of the extension area in bytes. BuildExtension clears this many and also stores the
// number in the first two, as the area begins with its own size.
constexpr uint32_t kExtensionBytes = 495;
// Seventeen characters and the terminating zero fill the 18 bytes exactly. The zero belongs to the
// signature, so FinishFile copies by sizeof and not by string length.
constexpr char kFooterSignature[18] = "TRUEVISION-XFILE.";

}  // namespace

// State of one file being written. WriteTga keeps it for a single call, while the line functions
// keep it behind a handle between rows. StartWriter fills it, WriteRow advances it and FinishFile
// ends the file.
struct PXTgaLineWriter : FormatLineHandle {
    PXTgaLineWriter() : FormatLineHandle(kLineKindTgaWriter) {}
    // Set when the caller's rows are already blue first, the order TGA stores, so WriteRow can
    // pass them on without a copy.
    bool bgr = false;
    bool bottomUp = false;
    uint8_t header[18] = {};
    uint32_t rowBytes = 0;
    uint32_t bytesPerPixel = 0;
    // Scratch copy of one row, used only when red and blue must change places.
    std::vector<uint8_t> row;
};

namespace {

// The extension area as written: size, the time of writing, the software ID
// and version, a 1:1 pixel aspect and the attributes type.
void BuildExtension(uint8_t* e, uint32_t bitsPerPixel) {
    std::memset(e, 0, kExtensionBytes);
    StoreU16LE(e, kExtensionBytes);
    SYSTEMTIME now = {};
    // Local time, not UTC. The six values go out as 16-bit words from offset 367: month, day,
    // year, hour, minute, second.
    GetLocalTime(&now);
    const WORD stamp[6] = {now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond};
    for (int i = 0; i < 6; ++i) StoreU16LE(e + 367 + 2 * i, stamp[i]);
    std::memcpy(e + 426, kLibraryVersionText, std::strlen(kLibraryVersionText));
    e[467] = 4;  // software version 4, letter 0
    StoreU16LE(e + 474, 1);
    StoreU16LE(e + 476, 1);
    // Type 3 tells readers that the fourth byte is useful alpha; 0 says there is none.
    e[494] = bitsPerPixel == 32 ? 3 : 0;
}

// Appends the extension area and then the footer, which has to be the last 26 bytes because
// readers look for it from the end.
uint32_t FinishFile(PXTgaLineWriter& w) {
    uint32_t offset = 0;
    // Must come before the extension is written: the size at this point is the offset where the
    // extension starts. A 2 x 2 image at 24 bits in a new file gives 18 + 12 = 30.
    if (!w.io->GetSize(&offset)) return PX_ERR_WRITE;
    uint8_t extension[kExtensionBytes];
    BuildExtension(extension, w.bitsPerPixel);
    uint8_t footer[26] = {};
    // Bytes 4 to 7 stay zero, which means that the file has no developer area.
    StoreU32LE(footer, offset);
    std::memcpy(footer + 8, kFooterSignature, sizeof kFooterSignature);
    if (!w.io->WriteBytes(extension, sizeof extension) || !w.io->WriteBytes(footer, sizeof footer))
        return PX_ERR_WRITE;
    return 0;
}

// Checks the arguments, writes the header and, at 8 bits, the colour map, then returns a writer
// ready for its first row. The caller owns the result; NULL comes with the code in st. The 8-bit
// form needs a palette of 256 entries.
PXTgaLineWriter* StartWriter(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                             const RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    // The header holds 16-bit sizes; larger images cannot be stored.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF ||
        (bitsPerPixel != 24 && bitsPerPixel != 32 && (bitsPerPixel != 8 || !palette))) {
        return px::FailNull(st, PX_ERR_BADARG);
    }
    std::unique_ptr<PXTgaLineWriter> w(new (std::nothrow) PXTgaLineWriter);
    if (!w) return FailNull(st, PX_ERR_OUTOFMEMORY);
    w->io = &dest;
    w->width = width;
    w->height = height;
    w->bitsPerPixel = bitsPerPixel;
    w->bgr = (flags & kFormatFlagDibRows) != 0;
    w->bottomUp = (flags & kFormatFlagBottomUp) != 0;
    w->bytesPerPixel = bitsPerPixel / 8;
    // Cannot overflow: the widest row is 65535 * 4 = 262140 bytes. TGA rows carry no padding.
    w->rowBytes = width * w->bytesPerPixel;
    uint8_t* hd = w->header;
    const bool mapped = bitsPerPixel == 8;
    hd[1] = mapped ? 1 : 0;
    hd[2] = mapped ? 1 : 2;
    StoreU16LE(hd + 5, mapped ? 256 : 0);
    hd[7] = mapped ? 24 : 0;
    StoreU16LE(hd + 12, width);
    StoreU16LE(hd + 14, height);
    hd[16] = static_cast<uint8_t>(bitsPerPixel);
    // Bit 5 (0x20) puts the first row at the top, which is why both ways of writing must deliver
    // rows from the top down.
    hd[17] = mapped ? 0x28 : 0x20;
    if (!dest.WriteBytes(hd, sizeof w->header)) return FailNull(st, PX_ERR_WRITE);
    if (mapped) {
        uint8_t map[256 * 3];
        for (uint32_t i = 0; i < 256; ++i) {
            // Map entries are stored blue, green, red, three bytes each, so the fourth RGBQUAD
            // byte is dropped.
            map[3 * i] = palette[i].rgbBlue;
            map[3 * i + 1] = palette[i].rgbGreen;
            map[3 * i + 2] = palette[i].rgbRed;
        }
        if (!dest.WriteBytes(map, sizeof map)) return FailNull(st, PX_ERR_WRITE);
    }
    try {
        w->row.resize(w->rowBytes);
    } catch (const std::bad_alloc&) {
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    return w.release();
}

// Writes one row from the caller's buffer. Only rowBytes are taken, so DIB padding after them is
// ignored: 3 pixels at 24 bits use 9 bytes of a 12-byte row.
uint32_t WriteRow(PXTgaLineWriter& w, const uint8_t* src) {
    if (uint32_t e = w.CheckLineLeft()) return e;
    const uint8_t* out = src;
    if (w.bytesPerPixel > 1 && !w.bgr) {
        uint8_t* d = w.row.data();
        const uint32_t n = w.bytesPerPixel;
        // The swap works on a copy because the source belongs to the caller. At 32 bits the fourth
        // byte stays in place.
        std::memcpy(d, src, w.rowBytes);
        for (uint32_t x = 0; x < w.width; ++x, d += n) {
            const uint8_t t = d[0];
            d[0] = d[2];
            d[2] = t;
        }
        out = w.row.data();
    }
    if (!w.io->WriteBytes(out, w.rowBytes)) return PX_ERR_WRITE;
    // Counted only after a full write, so a failed row does not advance the count.
    ++w.linesDone;
    return 0;
}

}  // namespace

uint32_t WriteTga(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowBytes, const RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    if (!pixels) return SetError(st, PX_ERR_BADARG);
    std::unique_ptr<PXTgaLineWriter> w(StartWriter(dest, width, height, bitsPerPixel, palette, flags, st));
    if (!w) return 0;
    for (uint32_t i = 0; i < height; ++i) {
        // A bottom-up source is read from its last row: with height 3 the order is 2, 1, 0.
        const uint32_t y = w->bottomUp ? height - 1 - i : i;
        if (!SetError(st, WriteRow(*w, pixels + static_cast<size_t>(y) * rowBytes))) return 0;
        if (!SetError(st, ReportRow(i, height))) return 0;
    }
    if (!SetError(st, FinishFile(*w))) return 0;
    uint32_t size = 0;
    if (!dest.GetSize(&size)) return SetError(st, PX_ERR_WRITE);
    return size;
}

PXTgaLineWriter* InitWriteTgaLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                   const RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    std::unique_ptr<PXTgaLineWriter> w(StartWriter(dest, width, height, bitsPerPixel, palette, flags, st));
    if (!w) return nullptr;
    return HandOutLineHandle(std::move(w), st);
}

// Rows are stored in the order given, so the caller must send the top row first; the bottom-up
// flag acts only in WriteTga.
BOOL WriteNextTgaLine(const void* handle, const uint8_t* row, OperationStatus& st) {
    PXTgaLineWriter* w = FindLineHandleAs<PXTgaLineWriter>(handle, kLineKindTgaWriter);
    // This family answers a missing handle or row with 1.
    if (!w || !row) return SetError(st, PX_ERR_OUTOFMEMORY);
    return SetError(st, WriteRow(*w, row));
}

BOOL DestroyWriteTgaLines(const void* handle, OperationStatus& st) {
    PXTgaLineWriter* w = FindLineHandleAs<PXTgaLineWriter>(handle, kLineKindTgaWriter);
    if (!w) return SetError(st, PX_ERR_BADARG);
    // The ending needs the live writer, so it comes before the handle is destroyed. Its code is
    // kept and reported afterwards, and the handle goes even when the ending fails.
    const uint32_t e = FinishFile(*w);
    DestroyLineHandle(handle, kLineKindTgaWriter);
    return SetError(st, e);
}

}  // namespace px
