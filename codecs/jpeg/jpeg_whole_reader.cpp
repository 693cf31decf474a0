/*
 * Reads a whole JPEG through the line reader into one block and hands that block to the caller.
 * ReadJpegImage opens the reader, sizes the rows from its output kind, fills the buffer once or,
 * for a buffered source, once per pass, and closes the reader before turning the pixels upright.
 * Rows go straight into the output block unless a DIB is wanted, when they collect in a scratch
 * array that BuildDib packs at the end. Set-up failures return null; later ones, apart from a
 * failed DIB build, keep the block and record the error.
 */
#include "codecs/jpeg/jpeg_whole_reader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/jpeg/jpeg_reader.h"
#include "codecs/metadata/exif_reader.h"
#include "core/buffer/quarter_turn.h"
#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/dib/dib_builders.h"
#include "core/dib/dib_layout.h"
#include "core/img_util.h"
#include "core/io/cpxio.h"
#include "core/out_buf_allocator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "px6/px6_errors.h"
#include "px6/px6_jpeg.h"

namespace px {

namespace {

constexpr uint32_t kExifTagOrientation = 274;

// The packed DIB of the decoded rows, in the allocator's block.
uint32_t BuildDib(const uint8_t* rows, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                  CPXOutBufAllocator& out) {
    OperationStatus st;
    const uint32_t bits = bytesPerPixel * 8;
    // The size includes 256 palette entries for 8-bit rows and none for the other depths. Zero
    // counts as failure, with a bad argument as the code when none was set.
    const uint32_t size = GetDIBSize(st, width, height, bits, bits == 8 ? 256 : 0);
    if (!size) return st.error ? st.error : PX_ERR_BADARG;
    if (!out.Alloc(size)) return PX_ERR_OUTOFMEMORY;
    // A builder writes into a global block of the library's own; a block
    // from the caller's callbacks gets a copy of one.
    HGLOBAL target = out.UsesCallbacks() ? nullptr : out.Handle();
    HGLOBAL made = bits == 8 ? IndexedToDIB(st, rows, width, height, width, 256, 8, GrayPalette, target)
                             : RGBToDIB(st, rows, width, height, width * 3, target, 0);
    if (!made) {
        out.Free();
        return st.error ? st.error : PX_ERR_OUTOFMEMORY;
    }
    // The handle is used directly as an address, which holds for fixed global memory only. The
    // temporary block belongs to this function and is freed once copied.
    if (made != target) {
        std::memcpy(out.Pointer(), made, size);
        GlobalFree(made);
    }
    return 0;
}

// Tag 274 of the first image directory, through the EXIF reader asked for
// that one tag; 0 without EXIF, tag or readable value. The source's
// position is restored afterwards.
uint32_t ReadExifOrientation(CPXIO* source) {
    uint32_t position = 0;
    const bool havePosition = source->GetPos(&position) != 0;
    uint32_t orientation = 0;
    CPXEXIFReader reader;
    reader.SetWantedTag(kExifTagOrientation);
    std::string text;
    if (reader.LoadFromJPEG(*source, 0) && reader.GetString(kExifTagOrientation, kExifMaskIfd0, text, 0)) {
        // Text without a number gives 0, and a negative value becomes 0 too. Larger values need no
        // check here, since ApplyExifOrientation leaves the image alone for codes outside 2 to 8.
        const long v = std::strtol(text.c_str(), nullptr, 10);
        orientation = v > 0 ? static_cast<uint32_t>(v) : 0;
    }
    if (havePosition) source->Seek(static_cast<int32_t>(position), CPXIO::kSeekStart);
    return orientation;
}

}  // namespace

bool ApplyExifOrientation(uint8_t* pixels, uint32_t* width, uint32_t* height, uint32_t bytesPerPixel,
                          uint32_t orientation, OperationStatus& st) {
    bool turn = false, clockwise = false, vertical = false, horizontal = false;
    // The quarter turn comes first, then the flips. Orientation 6 needs a clockwise turn and gets
    // it as a counter-clockwise one plus both flips, which together make a half turn. Orientation
    // 5 is a clockwise turn mirrored left to right, so pixel (x, y) ends at (y, x).
    switch (orientation) {
        case 2: horizontal = true; break;
        case 3: vertical = horizontal = true; break;
        case 4: vertical = true; break;
        case 5: turn = clockwise = horizontal = true; break;
        case 6: turn = vertical = horizontal = true; break;
        case 7: turn = horizontal = true; break;
        case 8: turn = true; break;
        default: return true;
    }
    // The steps report no progress of their own.
    OperationScope scope;
    if (turn) {
        if (!QuickRotateInPlace<unsigned char>(pixels, *width, *height,
                                               clockwise ? kTurnClockwise : kTurnCounterClockwise, bytesPerPixel, st))
            return false;
        // The flips work on the turned image, so the sides are swapped before the row length is
        // taken: 4 x 2 at 3 bytes per pixel becomes 2 x 4 with rows of 6 bytes.
        const uint32_t w = *width;
        *width = *height;
        *height = w;
    }
    const uint32_t rowBytes = *width * bytesPerPixel;
    if (vertical && !VerticalFlipImage(pixels, rowBytes, *height, st)) return false;
    if (horizontal) {
        CPXImgUtilT<unsigned char> util;
        if (!util.HorizontalFlipImage(pixels, *width, *height, bytesPerPixel, rowBytes)) {
            st.error = util.error ? util.error : PX_ERR_OUTOFMEMORY;
            return false;
        }
    }
    return true;
}

HGLOBAL ReadJpegImage(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, uint32_t flags,
                      OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    uint32_t w = 0, h = 0;
    JpegReadHandle* reader = InitReadJpegLines(source, &w, &h, bitsPerPixel, flags, st);
    if (!reader) return nullptr;
    OperationStatus ignored;
    // Tested once the reader is open, so a source that cannot be opened reports its own error
    // first. The reader must be destroyed on this path, and its closing status is kept apart from
    // the code returned.
    if ((flags & kJpegReadDib) && (flags & kJpegReadAlignedBgr)) {
        DestroyReadJpegLines(reader, ignored);
        return px::FailNull(st, PX_ERR_BADARG);
    }
    uint32_t bytesPerPixel = 0;
    switch (reader->outputKind) {
        case kJpegOutGray8: bytesPerPixel = 1; break;
        case kJpegOutRgb24:
        case kJpegOutYcbcr24: bytesPerPixel = 3; break;
        case kJpegOutCmyk32:
        case kJpegOutYcck32: bytesPerPixel = 4; break;
        default:
            DestroyReadJpegLines(reader, ignored);
            return px::FailNull(st, PX_ERR_UNSUPPORTED);
    }
    const bool dib = (flags & kJpegReadDib) != 0;
    const bool aligned = (flags & kJpegReadAlignedBgr) != 0;
    uint32_t rowBytes = 0, total = 0;
    bool sized = CheckedProduct32(w, bytesPerPixel, 1, &rowBytes);
    if (sized && aligned) {
        // Rounding up to a multiple of four must not wrap: 0xFFFFFFFD + 3 would give 0. Five RGB
        // pixels take 15 bytes and get a row of 16.
        sized = rowBytes <= 0xFFFFFFFCu;
        rowBytes = (rowBytes + 3) & ~3u;
    }
    sized = sized && CheckedProduct32(rowBytes, h, 1, &total);

    CPXOutBufAllocator out;
    PXArray<unsigned char> scratch;
    uint8_t* target = nullptr;
    if (sized) {
        if (dib) {
            if (scratch.Resize(total)) target = scratch.Data();
        } else if (out.Alloc(total)) {
            target = static_cast<uint8_t*>(out.Pointer());
        }
    }
    // A size that overflowed 32 bits also ends here, reported as out of memory.
    if (!target) {
        DestroyReadJpegLines(reader, ignored);
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }

    const bool buffered = reader->buffered != 0;
    // Gray, YCbCr and four-channel rows are padded when alignment is asked for but keep their byte
    // order.
    const bool swap = aligned && reader->outputKind == kJpegOutRgb24;
    j_decompress_ptr c = &reader->cinfo;
    auto progressive = reinterpret_cast<JpegProgressiveReadCallback>(ts->jpeg.progressiveCallback);
    bool more = buffered;
    bool stop = false;
    do {
        // Each pass writes the whole image again over the same buffer, from the scans read so far.
        // If a pass cannot start, the buffer keeps what earlier passes left in it.
        if (buffered && !JpegGuarded(reader->err, [c] { jpeg_start_output(c, c->input_scan_number); })) {
            st.error = PX_ERR_READ;
            break;
        }
        uint8_t* row = target;
        for (uint32_t y = 0; y < h; ++y, row += rowBytes) {
            uint32_t index = 0;
            if (!ReadNextJpegLine(reader, row, &index, st)) {
                stop = true;
                break;
            }
            if (swap) SwapRedBlue24(row, w, 1);
            // The row is already stored when progress is reported, so cancelling at y = 9 in the
            // first pass leaves ten rows in the buffer.
            if (ReportProgress(y, h) != 0) {
                st.error = PX_ERR_CANCELLED;
                stop = true;
                break;
            }
        }
        if (buffered) {
            // The pass is closed after an early stop as well; a code already recorded by a row or
            // a cancellation is not replaced.
            if (!JpegGuarded(reader->err, [c] { jpeg_finish_output(c); })) {
                if (!st.error) st.error = PX_ERR_READ;
                stop = true;
            }
            if (!stop) {
                // jpeg_finish_output reads on to the next scan or the end of the file, so only now
                // is it known whether another pass is due. The callback sees the rows before any
                // DIB packing, and a zero return from it ends the loop without an error.
                more = !jpeg_input_complete(c);
                if (progressive && !progressive(target, w, h, bytesPerPixel * 8,
                                                static_cast<DWORD>(c->input_scan_number - 1),
                                                ts->jpeg.progressiveUser))
                    stop = true;
            }
        }
    } while (more && !stop);

    // The decoder is finished before the orientation step reads the source
    // from its start again.
    OperationStatus finish;
    DestroyReadJpegLines(reader, finish);
    if (!st.error && finish.error) st.error = finish.error;

    // ApplyExifOrientation takes rows without padding, which rules out the aligned layout, and
    // buffered images stay as the callback saw them. A quarter turn swaps w and h, so the DIB and
    // the caller's sizes are taken from them afterwards.
    if ((flags & kJpegReadOrient) && !buffered && !aligned) {
        const uint32_t orientation = ReadExifOrientation(source);
        OperationStatus turnStatus;
        if (!ApplyExifOrientation(target, &w, &h, bytesPerPixel, orientation, turnStatus) && !st.error)
            st.error = turnStatus.error;
    }

    if (dib) {
        // Without the DIB there is nothing to return: its failure is the
        // call's error.
        if (uint32_t e = BuildDib(target, w, h, bytesPerPixel, out)) return px::FailNull(st, e);
    }
    *width = w;
    *height = h;
    return out.Handle();
}

}  // namespace px
