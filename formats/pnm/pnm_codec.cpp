// The PNM reader and writer: the header and rows through netpbm over the
// source or destination, the layouts handed back (packed 1-bit, 8/16-bit
// gray, 24/48-bit colour, or a packed DIB) and the per-row progress.
#include "formats/pnm/pnm_codec.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/dib/dib_layout.h"
#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/pnm/pnm_rows.h"
#include "formats/pnm/pnm_stream.h"

namespace px {

namespace {

// Filled by pnm_readpnminit under the guard. cols and rows keep netpbm's signed int type, so
// ReadPnm tests them for being positive before it converts them to unsigned.
struct PnmHeader {
    int cols = 0;
    int rows = 0;
    xelval maxValue = 0;
    int format = 0;
};

// The magic number, checked before netpbm reads: netpbm would parse other
// magics (PAM among them) and leak on its error path. The source stays
// where it was.
bool HasPnmMagic(CPXIO& io) {
    uint8_t magic[2];
    const uint32_t got = io.Read(magic, 2);
    // Steps back by the count delivered, so a one-byte source is restored too. The session's FILE
    // is already open but has read nothing yet; its first read starts wherever the source stands
    // now, and netpbm must see the magic number again.
    if (got && !io.Seek(-static_cast<int32_t>(got), CPXIO::kSeekCurrent)) return false;
    if (got == 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6') return true;
    AddErrorMessage("bad magic number: not a PBM, PGM or PPM file", PX_ERR_PNM, 3);
    return false;
}

bool ReadHeader(CPXIO& io, NetpbmSession& session, PnmHeader& h) {
    if (!HasPnmMagic(io)) return false;
    FILE* f = session.File();
    // The lambda holds only references and plain values, so a jump out of netpbm skips no
    // destructor.
    return session.Guard([&] { pnm_readpnminit(f, &h.cols, &h.rows, &h.maxValue, &h.format); });
}

}  // namespace

// Reads the header alone and writes the four results only on success. When the session ends, the
// source stands just after the header, not at its old place, so a caller that goes on to ReadPnm
// has to move it back to the magic number first.
BOOL GetPnmDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* maxValue, uint32_t* format,
                OperationStatus& st) {
    NetpbmSession session(source, "r");
    if (!session.File()) return SetError(st, PX_ERR_OUTOFMEMORY);
    PnmHeader h;
    if (!ReadHeader(source, session, h)) return SetError(st, PX_ERR_PNM);
    *width = static_cast<uint32_t>(h.cols);
    *height = static_cast<uint32_t>(h.rows);
    *maxValue = h.maxValue;
    *format = static_cast<uint32_t>(h.format);
    return TRUE;
}

HGLOBAL ReadPnm(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, uint32_t flags,
                OperationStatus& st) {
    auto fail = [&](uint32_t code) -> HGLOBAL {
        return px::FailNull(st, code);
    };
    const bool dib = (flags & kFormatFlagDib) != 0;
    const bool padded = dib || (flags & kPnmFlagPadRows) != 0;
    // 16-bit gray and 48-bit colour exist only as packed rows here, so a DIB or padded rows cannot
    // be asked for with them.
    if ((bitsPerPixel == 16 || bitsPerPixel == 48) && padded) return fail(PX_ERR_BADARG);
    // The netpbm lock is held from here until return, so ReportRow runs under it as well.
    NetpbmSession session(source, "r");
    if (!session.File()) return fail(PX_ERR_OUTOFMEMORY);
    PnmHeader h;
    if (!ReadHeader(source, session, h)) return fail(PX_ERR_PNM);
    // The type folds the plain and raw forms together: P2 and P5 both give PGM_TYPE.
    const int type = PNM_FORMAT_TYPE(h.format);
    if (type != PBM_TYPE && type != PGM_TYPE && type != PPM_TYPE) return fail(PX_ERR_PNM);
    uint32_t bits = bitsPerPixel;
    if (dib) {
        // For a DIB the file's type picks the depth and replaces the caller's value; DIB rows then
        // run bottom-up with blue first.
        bits = type == PBM_TYPE ? 1 : type == PGM_TYPE ? 8 : 24;
        flags |= kPnmFlagBgr | kPnmFlagBottomUp;
    } else {
        // No conversion between kinds: a PGM read as 24 bits fails with PX_ERR_BITDEPTH.
        const bool suits = (type == PBM_TYPE && bits == 1) || (type == PGM_TYPE && (bits == 8 || bits == 16)) ||
                           (type == PPM_TYPE && (bits == 24 || bits == 48));
        if (!suits) return fail(PX_ERR_BITDEPTH);
    }
    if (h.maxValue == 0 || h.cols <= 0 || h.rows <= 0) return fail(PX_ERR_PNM);
    const uint32_t w = static_cast<uint32_t>(h.cols), hgt = static_cast<uint32_t>(h.rows);
    uint32_t rowBytes = 0;
    // Padding follows the DIB rule of 4-byte rows: 5 pixels at 24 bits take 15 bytes packed and 16
    // padded.
    if (!OutputRowBytes(w, bits, padded ? kFormatFlagDibRows : 0, &rowBytes)) return fail(PX_ERR_OUTOFMEMORY);
    const uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    // The palette adds 8 bytes for 1-bit and 1024 for gray; colour has none. Without a DIB the
    // pixels start at offset 0.
    const uint64_t headBytes = dib ? kDibHeaderBytes + 4ull * colours : 0;
    uint64_t pixelBytes = 0;
    // Both sizes are 64-bit, so the total is tested before anything is allocated.
    if (!FileSizeProduct(rowBytes, hgt, 1, &pixelBytes) || !FitsResultBlock(pixelBytes + headBytes))
        return fail(PX_ERR_OUTOFMEMORY);

    std::unique_ptr<CPXPNMReader> reader;
    if (type == PBM_TYPE)
        reader.reset(new (std::nothrow) CPXPNMPlusReaderMono);
    else if (type == PGM_TYPE)
        reader.reset(new (std::nothrow) CPXPNMPlusReaderGray);
    else
        reader.reset(new (std::nothrow) CPXPNMReaderColor);
    // The reader keeps a pointer to this table, which therefore has to live as long as rows are
    // read.
    PnmStream stream = MakePnmStream(source);
    if (!reader || !reader->Init(stream, session.File(), w, bits, h.format, h.maxValue, (flags & kPnmFlagBgr) != 0,
                                 bits == 16 || bits == 48, (flags & kPnmFlagKeepValues) != 0))
        return fail(PX_ERR_OUTOFMEMORY);

    ResultBlock block;
    if ((st.error = block.Allocate(pixelBytes + headBytes))) return nullptr;
    uint8_t* rows = block.Data() + headBytes;
    if (dib) {
        WriteDibInfoHeader(block.Data(), w, hgt, bits, static_cast<DWORD>(pixelBytes), colours);
        RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(block.Data() + kDibHeaderBytes);
        if (bits == 1) {
            // A set bit is a PBM 1, which is black.
            pal[0] = RGBQUAD{255, 255, 255, 0};
            pal[1] = RGBQUAD{0, 0, 0, 0};
        } else if (bits == 8) {
            for (uint32_t i = 0; i < 256; ++i) {
                const BYTE v = static_cast<BYTE>(i);
                pal[i] = RGBQUAD{v, v, v, 255};
            }
        }
    }
    const bool bottomUp = (flags & kPnmFlagBottomUp) != 0;
    // A plain pointer for the lambda below, which must own nothing that a jump would skip.
    CPXPNMReader* r = reader.get();
    for (uint32_t y = 0; y < hgt; ++y) {
        // With 3 rows stored bottom-up, y = 0 lands in row 2 and y = 2 in row 0.
        uint8_t* row = rows + static_cast<size_t>(bottomUp ? hgt - 1 - y : y) * rowBytes;
        // A failed row, or a nonzero code from ReportRow, ends the loop but keeps the block. The
        // caller gets a handle with the rows read so far and the code in st.error, so a non-null
        // result alone does not mean success.
        if (!session.Guard([r, row] { r->ReadRow(row); })) {
            st.error = PX_ERR_PNM;
            break;
        }
        if ((st.error = ReportRow(y, hgt))) break;
    }
    *width = w;
    *height = hgt;
    return block.Release();
}

// Returns the size of the whole destination, or 0 on failure. On a late failure, what was already
// written stays in the destination.
uint32_t WritePnm(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowStride, uint32_t maxValue, uint32_t flags, OperationStatus& st) {
    int format;
    std::unique_ptr<CPXPNMWriter> writer;
    if (bitsPerPixel == 1) {
        format = RPBM_FORMAT;
        writer.reset(new (std::nothrow) CPXPNMWriterMono);
    } else if (bitsPerPixel == 8 || bitsPerPixel == 16) {
        format = RPGM_FORMAT;
        writer.reset(new (std::nothrow) CPXPNMWriterGray);
    } else if (bitsPerPixel == 24 || bitsPerPixel == 48) {
        format = RPPM_FORMAT;
        writer.reset(new (std::nothrow) CPXPNMWriterColor);
    } else {
        return SetError(st, PX_ERR_BADARG);
    }
    // A maximum value of 0 cannot describe any sample.
    if (format != RPBM_FORMAT && maxValue == 0) return SetError(st, PX_ERR_BADARG);
    if (!writer) return SetError(st, PX_ERR_OUTOFMEMORY);
    // Above 255 the caller's samples are 16 bits, and the stride counts them.
    const bool sixteen = format != RPBM_FORMAT && maxValue > 255;
    // The maximum decides the sample width, since 8 and 16 bits share a writer. With maxValue
    // 1023, a rowStride of 640 moves 1280 bytes per row.
    const size_t strideBytes = static_cast<size_t>(rowStride) * (sixteen ? 2 : 1);
    NetpbmSession session(dest, "w");
    if (!session.File()) return SetError(st, PX_ERR_OUTOFMEMORY);
    PnmStream stream = MakePnmStream(dest);
    // The last argument makes the colour writer take its source pixels as B, G, R.
    if (!writer->Init(stream, session.File(), width, height, format, maxValue, false, sixteen,
                      (flags & kFormatFlagDibRows) != 0))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    CPXPNMWriter* w = writer.get();
    if (!session.Guard([w] { w->WriteHeader(); })) return SetError(st, PX_ERR_WRITE);
    const bool bottomUp = (flags & kFormatFlagBottomUp) != 0;
    for (uint32_t i = 0; i < height; ++i) {
        const uint8_t* row = pixels + static_cast<size_t>(bottomUp ? height - 1 - i : i) * strideBytes;
        if (!session.Guard([w, row] { w->WriteRow(row); })) return SetError(st, PX_ERR_WRITE);
        // A code of 0 from ReportRow lets the loop go on; another value is stored in st and stops
        // the write.
        if (!SetError(st, ReportRow(i, height))) return 0;
    }
    // Closed here and not left to the destructor, which drops the result. It also has to come
    // before GetSize, because the last bytes may still sit in the FILE's buffer.
    if (!session.Close()) return SetError(st, PX_ERR_WRITE);
    uint32_t size = 0;
    if (!dest.GetSize(&size)) return SetError(st, PX_ERR_WRITE);
    return size;
}

}  // namespace px
