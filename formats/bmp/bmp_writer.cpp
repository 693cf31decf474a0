// BMP writing: whole images of 1, 4, 8, 16, 24 or 32 bits, RLE8, a caller's
// packed DIB behind a file header, and the line-by-line writer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/errors.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_headers.h"
#include "formats/format_frame.h"

namespace px {

constexpr uint32_t kBmpWriteRle8 = 0x1;
// Tells that the caller's rows are padded to 4 bytes although rowBytes was given unpadded.
constexpr uint32_t kBmpWriteRoundRowBytes = 0x80000000u;

// State of an uncompressed file being written, shared by WriteBmp and the line calls: StartFile
// fills it and WriteRow advances linesDone.
struct BmpLineWriter : FormatLineHandle {
    BmpLineWriter() : FormatLineHandle(kLineKindBmpWriter) {}
    uint32_t rowBytes = 0;      // bytes taken from each caller row
    // Read only by WriteBmp to choose the source row; the line calls write rows as they come.
    bool bottomUp = false;
    bool callerBgr = false;
    uint32_t headerBytes = 0;
    uint32_t fileSize = 0;
    std::vector<uint8_t> scratch;  // one file row, padded
};

namespace {

// A resolution field: the value truncated toward zero, limited to the i32
// range (NaN gives 0).
int32_t ResolutionField(double v) {
    // Only NaN differs from itself. NaN and values outside the range must be caught before the
    // cast, which is undefined for them.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Fills 54 bytes at p, the 14-byte file header and the 40-byte info header behind it. Fields not
// stored below stay 0 from the memset. The height is written positive by the callers here, so the
// file is bottom-up.
void BuildHeaders(uint8_t* p, uint32_t fileSize, uint32_t offBits, uint32_t width, uint32_t height, uint32_t bits,
                  uint32_t compression, uint32_t imageBytes, const ResolutionInfo* res, uint32_t colours) {
    std::memset(p, 0, 54);
    p[0] = 'B';
    p[1] = 'M';
    StoreU32LE(p + 2, fileSize);
    StoreU32LE(p + 10, offBits);
    uint8_t* b = p + 14;
    StoreU32LE(b, 40);
    StoreU32LE(b + 4, width);
    StoreU32LE(b + 8, height);
    StoreU16LE(b + 12, 1);
    StoreU16LE(b + 14, bits);
    StoreU32LE(b + 16, compression);
    StoreU32LE(b + 20, imageBytes);
    StoreU32LE(b + 24, static_cast<uint32_t>(res ? ResolutionField(res->x) : 0));
    StoreU32LE(b + 28, static_cast<uint32_t>(res ? ResolutionField(res->y) : 0));
    StoreU32LE(b + 32, colours);
    StoreU32LE(b + 36, colours);
}

// Writes the two headers (1 on failure) and the colour table (4).
uint32_t WriteHeadersAndTable(CPXIO& dest, const uint8_t* headers, const RGBQUAD* palette, uint32_t colours) {
    if (!dest.Write(headers, 1, 14) || !dest.Write(headers + 14, 1, 40)) return PX_ERR_OUTOFMEMORY;
    if (colours && !dest.Write(palette, sizeof(RGBQUAD), colours)) return PX_ERR_WRITE;
    return 0;
}

bool IsWriteDepth(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Checks the arguments and writes the start of an uncompressed file into a
// new writer state.
std::unique_ptr<BmpLineWriter> StartFile(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bits,
                                         uint32_t rowBytes, uint32_t paletteCount, const RGBQUAD* palette,
                                         const ResolutionInfo* res, uint32_t flags, OperationStatus& st) {
    if (!IsWriteDepth(bits) || (bits <= 8 && !palette)) return FailNull(st, PX_ERR_BADARG);
    // Above 8 bits a palette count is ignored, so neither the headers nor the offsets allow for a
    // table.
    const uint32_t colours = bits <= 8 ? paletteCount : 0;
    uint32_t fileRow;
    uint64_t image;
    // Width and height go into signed header fields, hence the INT32_MAX limits; the whole file
    // must fit the 32-bit size field.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || colours > 256 ||
        !BmpFileRowBytes(width, bits, &fileRow) || !FileSizeProduct(fileRow, height, 1, &image) ||
        image + 54 + 4 * colours > UINT32_MAX) {
        return px::FailNull(st, PX_ERR_BADARG);
    }
    // Changes the local copy only, for the check below; WriteBmp rounds its own stride again.
    if (flags & kBmpWriteRoundRowBytes) rowBytes = RoundUp(rowBytes, 4);
    // Bytes that hold pixels, without padding: 5 pixels at 4 bits are 20 bits, so 3 bytes. A
    // smaller stride would make rows overlap and is refused.
    const uint32_t packed = static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 7) / 8);
    if (rowBytes < packed) return FailNull(st, PX_ERR_BADARG);
    std::unique_ptr<BmpLineWriter> w(new (std::nothrow) BmpLineWriter);
    if (!w) return FailNull(st, PX_ERR_OUTOFMEMORY);
    w->io = &dest;
    w->width = width;
    w->height = height;
    w->bitsPerPixel = bits;
    // The packed size and not the caller's stride, so WriteRow never reads a row past its last
    // pixel.
    w->rowBytes = packed;
    w->bottomUp = (flags & kFormatFlagBottomUp) != 0;
    w->callerBgr = (flags & kFormatFlagDibRows) != 0;
    w->headerBytes = 54 + 4 * colours;
    w->fileSize = static_cast<uint32_t>(w->headerBytes + image);
    uint8_t headers[54];
    BuildHeaders(headers, w->fileSize, w->headerBytes, width, height, bits, BI_RGB, static_cast<uint32_t>(image), res,
                 colours);
    // From here on dest holds the start of a file, so a later failure leaves it incomplete.
    if ((st.error = WriteHeadersAndTable(dest, headers, palette, colours))) return nullptr;
    try {
        // The zeros matter: WriteRow overwrites only the packed bytes, so the padding stays 0 for
        // every row. At 5 pixels and 24 bits, 15 bytes are replaced and the 16th stays 0.
        w->scratch.assign(fileRow, 0);
    } catch (const std::bad_alloc&) {
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    return w;
}

// One row: 24- and 32-bit pixels to blue, green, red unless they already
// are; padded with zeros to 4 bytes. 24 after the last row, 4 on a failed
// write.
uint32_t WriteRow(BmpLineWriter& w, const uint8_t* row) {
    // Checked before the row is touched, so surplus lines cannot make the file longer than its
    // headers say.
    if (w.linesDone >= w.height) return PX_ERR_LINECOUNT;
    uint8_t* out = w.scratch.data();
    const uint32_t bpp = w.bitsPerPixel / 8;
    // Callers give red first and the file wants blue first, so bytes 0 and 2 change places; alpha
    // stays in byte 3. Depths of 16 bits or fewer are copied as they are.
    if ((w.bitsPerPixel == 24 || w.bitsPerPixel == 32) && !w.callerBgr) {
        for (uint32_t x = 0; x < w.width; ++x) {
            const uint8_t* s = row + static_cast<size_t>(x) * bpp;
            uint8_t* d = out + static_cast<size_t>(x) * bpp;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (bpp == 4) d[3] = s[3];
        }
    } else {
        std::memcpy(out, row, w.rowBytes);
    }
    // Writes the row and its padding in one piece; linesDone is raised only when that succeeds.
    if (!w.io->Write(out, 1, static_cast<uint32_t>(w.scratch.size()))) return PX_ERR_WRITE;
    ++w.linesDone;
    return 0;
}

// A caller's packed DIB behind a file header.
uint32_t WriteDib(CPXIO& dest, const uint8_t* dib, OperationStatus& st) {
    BITMAPINFOHEADER h;
    if (!LoadDibHeader(dib, &h)) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // The same table rule as ReadBmpDib: palette entries up to 8 bits, 12 bytes of masks for bit
    // fields, otherwise nothing.
    uint64_t table = 0;
    if (h.biBitCount >= 1 && h.biBitCount <= 8)
        table = 4ull * (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount));
    else if ((h.biBitCount == 15 || h.biBitCount == 16 || h.biBitCount == 32) && h.biCompression == BI_BITFIELDS)
        table = 12;
    // Negated as unsigned, since the lowest int32 value has no positive counterpart: it gives
    // 2147483648 without overflow.
    const uint32_t absHeight = h.biHeight < 0 ? 0u - static_cast<uint32_t>(h.biHeight) : static_cast<uint32_t>(h.biHeight);
    uint32_t fileRow;
    uint64_t rows;
    if (h.biWidth <= 0 || h.biBitCount == 0 || !BmpFileRowBytes(static_cast<uint32_t>(h.biWidth), h.biBitCount, &fileRow) ||
        !FileSizeProduct(fileRow, absHeight, 1, &rows) || !FitsResultBlock(40 + table + rows)) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // The size comes from the header's width, height and depth, and that many bytes are read from
    // the caller's memory. With 1184 bytes, 1024 of them table, the file size is 1198 and the row
    // offset 1078.
    const uint32_t dibSize = static_cast<uint32_t>(40 + table + rows);
    uint8_t file[14] = {'B', 'M'};
    StoreU32LE(file + 2, 14 + dibSize);
    StoreU32LE(file + 10, static_cast<uint32_t>(54 + table));
    if (!dest.WriteBytes(file, sizeof file) || !dest.WriteBytes(dib, dibSize)) {
        st.error = PX_ERR_WRITE;
        return 0;
    }
    uint32_t size = 0;
    dest.GetSize(&size);
    return size;
}

// Encodes one row of L (even) samples.
void EncodeRle8Row(const uint8_t* s, uint32_t L, std::vector<uint8_t>& out) {
    // Greedy choice at each position between an absolute run of differing samples and an encoded
    // run of equal ones. The samples 1 2 3 4 become 0 3 1 2 3 0, then 1 4, then the row end 0 0.
    uint32_t x = 0;
    while (x < L) {
        if (x + 1 < L - 1) {
            uint32_t n = 1;
            do {
                // An equal pair ends the absolute run before its first sample, so that the pair
                // can start an encoded run. Because of the decrement, an absolute run holds at
                // most 254 samples.
                if (s[x + n] == s[x + n - 1] || n >= 255) {
                    --n;
                    break;
                }
                ++n;
            } while (x + n < L - 1);
            // Counts 0, 1 and 2 after a zero byte mean end of row, end of bitmap and delta, so an
            // absolute run needs at least 3 samples. Shorter stretches go out as encoded runs.
            if (n > 2) {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(n));
                out.insert(out.end(), s + x, s + x + n);
                // Absolute runs are padded to an even number of bytes, and decoders skip that
                // byte.
                if (n & 1) out.push_back(0);
                x += n;
                continue;
            }
        }
        const uint8_t v = s[x];
        // The count is stored in one byte, so longer runs are split at 255.
        uint32_t c = 1;
        while (x + c < L && s[x + c] == v && c < 255) ++c;
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(v);
        x += c;
    }
    out.push_back(0);
    out.push_back(0);
}

uint32_t WriteRle8(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                   uint32_t paletteCount, const RGBQUAD* palette, const ResolutionInfo* res, uint32_t flags,
                   OperationStatus& st) {
    auto fail = [&](uint32_t code) {
        st.error = code;
        return 0u;
    };
    if (!palette || !pixels) return fail(PX_ERR_BADARG);
    if (flags & kBmpWriteRoundRowBytes) rowBytes = RoundUp(rowBytes, 4);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || paletteCount > 256 ||
        rowBytes < width)
        return fail(PX_ERR_BADARG);
    // Bytes spanned by the caller's image: full strides for all rows but the last, which needs
    // only its pixels.
    uint64_t span;
    if (!FileSizeProduct(rowBytes, height - 1, 1, &span) || !FitsResultBlock(span + width)) return fail(PX_ERR_BADARG);
    // The image may start anywhere in dest, so the later patching works relative to this position.
    uint32_t p0 = 0;
    dest.GetPos(&p0);
    const uint32_t offBits = 54 + 4 * paletteCount;
    uint8_t headers[54];
    // The file size and the image size are not known before encoding; 0 and 0xFFFFFFFF hold their
    // places until both are patched below.
    BuildHeaders(headers, 0, offBits, width, height, 8, BI_RLE8, 0xFFFFFFFFu, res, paletteCount);
    if (uint32_t e = WriteHeadersAndTable(dest, headers, palette, paletteCount)) return fail(e);

    // An odd width is encoded over one more sample, which is 0: the caller's
    // row is not read past its last pixel.
    const uint32_t L = width + (width & 1);
    // Only width samples are copied into it for each row, so the extra sample of an odd width
    // stays 0.
    std::vector<uint8_t> row(L, 0);
    std::vector<uint8_t> out;
    // Enough for the worst row, so out does not grow: no run takes more than 2 bytes per sample (3
    // absolute samples take 6), plus 2 for the row end and 2 for the bitmap end.
    out.reserve(static_cast<size_t>(L) * 2 + 4);
    uint64_t data = 0;
    for (uint32_t i = 0; i < height; ++i) {
        const uint32_t r = (flags & kFormatFlagBottomUp) ? i : height - 1 - i;
        std::memcpy(row.data(), pixels + static_cast<size_t>(r) * rowBytes, width);
        out.clear();
        EncodeRle8Row(row.data(), L, out);
        // The last row ends with 0 0 like the others, and 0 1 then closes the bitmap.
        if (i + 1 == height) {
            out.push_back(0);
            out.push_back(1);
        }
        if (!dest.WriteBytes(out.data(), static_cast<uint32_t>(out.size()))) return fail(PX_ERR_WRITE);
        data += out.size();
    }
    // The encoded length is known only now, after the rows are written, and the size field holds
    // 32 bits.
    if (data + offBits > UINT32_MAX) return fail(PX_ERR_WRITE);
    const uint32_t sizeImage = static_cast<uint32_t>(data);
    uint8_t field[4];
    uint32_t cur = 0;
    if (!dest.GetPos(&cur)) return fail(PX_ERR_WRITE);
    StoreU32LE(field, sizeImage + offBits);
    // Goes back to the file size field at p0 + 2: with p0 = 0 and cur = 1100 the move is -1098.
    if (!dest.Seek(static_cast<int32_t>(static_cast<int64_t>(p0) + 2 - cur), CPXIO::kSeekCurrent) ||
        !dest.WriteBytes(field, 4))
        return fail(PX_ERR_WRITE);
    StoreU32LE(field, sizeImage);
    // The write before ended at p0 + 6, so 28 more bytes lead to p0 + 34, the image size at offset
    // 20 of the info header. Changing the order of the two patches would break this distance.
    if (!dest.Seek(28, CPXIO::kSeekCurrent) || !dest.WriteBytes(field, 4)) return fail(PX_ERR_WRITE);
    // Asks for the size because the position is now inside the headers; dest is left there, not at
    // its end.
    uint32_t size = 0;
    dest.GetSize(&size);
    return size;
}

}  // namespace

uint32_t WriteBmp(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowBytes, uint32_t paletteCount, const RGBQUAD* palette, const ResolutionInfo* resolution,
                  uint32_t flags, OperationStatus& st) {
    // RLE8 outranks the DIB flag. With the DIB flag, pixels points to a whole packed DIB, and the
    // size, palette and resolution arguments are not used.
    if (flags & kBmpWriteRle8)
        return WriteRle8(dest, pixels, width, height, rowBytes, paletteCount, palette, resolution, flags, st);
    if (flags & kFormatFlagDib) return WriteDib(dest, pixels, st);
    std::unique_ptr<BmpLineWriter> w =
        StartFile(dest, width, height, bitsPerPixel, rowBytes, paletteCount, palette, resolution, flags, st);
    if (!w) return 0;
    if (!pixels) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // StartFile rounded only its own copy, so the stride for stepping through the pixels is
    // rounded again: 10 becomes 12.
    if (flags & kBmpWriteRoundRowBytes) rowBytes = RoundUp(rowBytes, 4);
    for (uint32_t i = 0; i < height; ++i) {
        // The file is written from the bottom line up, so top-down pixels are taken from the last
        // row backwards.
        const uint32_t r = w->bottomUp ? i : height - 1 - i;
        if ((st.error = WriteRow(*w, pixels + static_cast<size_t>(r) * rowBytes))) return 0;
        // Called after the row is written; a nonzero code ends the call with 0 and leaves the rows
        // written so far in dest.
        if ((st.error = ReportRow(i, height))) return 0;
    }
    uint32_t size = 0;
    dest.GetSize(&size);
    return size;
}

BmpLineWriter* InitWriteBmpLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                 uint32_t paletteCount, const RGBQUAD* palette, const ResolutionInfo* resolution,
                                 uint32_t flags, OperationStatus& st) {
    if (!IsWriteDepth(bitsPerPixel)) return FailNull(st, PX_ERR_BADARG);
    // Line callers pass no stride, so the packed row size is given, which always meets the minimum
    // in StartFile. The rounding flag is cleared below, as there is no stride to round.
    const uint32_t rowBytes = static_cast<uint32_t>((static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8);
    std::unique_ptr<BmpLineWriter> w = StartFile(dest, width, height, bitsPerPixel, rowBytes, paletteCount, palette,
                                                 resolution, flags & ~kBmpWriteRoundRowBytes, st);
    if (!w) return nullptr;
    return HandOutLineHandle(std::move(w), st);
}

// Rows reach the file in the order of the calls. The header height is positive, so the first call
// has to bring the bottom line; the bottom-up flag changes nothing here.
BOOL WriteNextBmpLine(const void* handle, const uint8_t* row, OperationStatus& st) {
    BmpLineWriter* w = FindLineHandleAs<BmpLineWriter>(handle, kLineKindBmpWriter);
    if (!w || !row) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    return (st.error = WriteRow(*w, row)) ? FALSE : TRUE;
}

BOOL DestroyWriteBmpLines(const void* handle, OperationStatus& st) {
    if (!DestroyLineHandle(handle, kLineKindBmpWriter)) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    return TRUE;
}

}  // namespace px
