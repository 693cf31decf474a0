/*
 * Decodes a whole PNG into one memory block whose layout follows from the bits per pixel and the
 * flags. Each public reader supplies a set-up lambda that queues libpng transformations, and
 * RunPngRead drives the common sequence of header, set-up, allocation and rows. PngRowPlan carries
 * the choices of the set-up step to the allocation and the row loop, so it has to be complete
 * before memory is requested. Errors up to the allocation give a null handle, while an error
 * during the rows still gives the block, so callers judge success by the OperationStatus.
 */
#include "codecs/png/png_image_reader.h"

#include <cstring>
#include <vector>

#include "codecs/png/png_read_setup.h"
#include "core/buffer/bit_packing.h"
#include "core/checked_size.h"
#include "core/out_buf_allocator.h"
#include "core/resolution.h"

namespace {

constexpr uint32_t kFlagDib = 0x2;
constexpr uint32_t kFlagGray16 = 0x4;
constexpr uint32_t kFlagBgrAlign4 = 0x8;

// Where the rows of one read go, decided by the set-up step.
struct PngRowPlan {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    // libpng reports 7 for an Adam7 file and 1 otherwise; each set-up stores that answer here.
    uint32_t passes = 1;
    size_t libRowBytes = 0;  // what libpng writes per row
    size_t rowStride = 0;    // distance of rows in the block
    size_t firstRow = 0;     // bytes before the rows (DIB header and palette)
    // With 3 rows, file rows 0, 1, 2 then land in block rows 2, 1, 0.
    bool bottomUp = false;
    // Both stay 0 unless PlanIndexCheck finds a palette file with a PLTE chunk.
    uint32_t indexBits = 0;     // rows of palette indices of this size are checked
    uint32_t paletteCount = 0;  // against the number of PLTE entries
};

// Reads the header under the guard; the caller's set-up follows in the same step.
void ReadHeader(png_structp png, png_infop info, CPXIO* source, PngRowPlan& plan) {
    // The read function has to be in place first, because png_read_info already pulls bytes from
    // the source, up to the image data.
    png_set_read_fn(png, source, px::PngReadData);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &plan.width, &plan.height, &plan.bitDepth, &plan.colorType, &interlace, nullptr, nullptr);
}

// Allocates the block of the plan's rows and the bytes before them.
uint32_t AllocateBlock(const PngRowPlan& plan, CPXOutBufAllocator& alloc) {
    uint64_t size = 0;
    // The size is rowStride * height + firstRow, worked out in 64 bits and refused above
    // UINT32_MAX, since Alloc is handed a 32-bit value. A 24-bit DIB of 3 by 2 pixels needs 12 * 2
    // + 40 = 64 bytes.
    if (!px::CheckedMulAdd<uint64_t>(plan.rowStride, plan.height, plan.firstRow, &size) || size > UINT32_MAX ||
        !alloc.Alloc(static_cast<uint32_t>(size)))
        return PX_ERR_OUTOFMEMORY;
    return 0;
}

// Reads every pass and row into the block with progress, then the end of
// the stream.
uint32_t ReadRows(png_structp png, const PngRowPlan& plan, uint8_t* block) {
    px::PngRowProgress progress(plan.height, plan.passes);
    uint8_t* rows = block + plan.firstRow;
    auto step = [&]() -> uint32_t {
        // Every pass visits all rows at the same addresses. libpng merges the pixels of the
        // current pass into what earlier passes left there, so the block must not be cleared or
        // moved between passes.
        for (uint32_t pass = 0; pass < plan.passes; ++pass) {
            for (png_uint_32 y = 0; y < plan.height; ++y) {
                const size_t r = plan.bottomUp ? plan.height - 1 - y : y;
                uint8_t* row = rows + r * plan.rowStride;
                png_read_row(png, row, nullptr);
                // The check sees the row as libpng delivers it, before any widening. A bad index
                // or a non-zero result of RowDone ends the read, leaving the later rows unread.
                if (const uint32_t e = px::CheckPaletteIndexes(row, plan.width, plan.indexBits, plan.paletteCount))
                    return e;
                if (const uint32_t e = progress.RowDone()) return e;
            }
        }
        // Reads the chunks after the image data, so a damaged tail sets an error even though all
        // rows are already in the block.
        png_read_end(png, nullptr);
        return 0;
    };
    return px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
}

// The common end of the readers: the row plan is checked against what
// libpng will write, the block made, width and height handed back, rows read.
template <typename Setup>
HGLOBAL RunPngRead(CPXIO* source, uint32_t* width, uint32_t* height, Setup& setup, OperationStatus& st,
                   void (*afterAlloc)(uint8_t*, const PngRowPlan&, void*) = nullptr, void* context = nullptr,
                   void (*afterRows)(uint8_t*, const PngRowPlan&, void*) = nullptr) {
    st.error = 0;
    px::PngReadStructs s;
    if (!s.Create()) return px::FailNull(st, PX_ERR_PNGSTRUCT);
    png_structp png = s.png;
    png_infop info = s.info;
    PngRowPlan plan;
    auto setupStep = [&]() -> uint32_t {
        ReadHeader(png, info, source, plan);
        const uint32_t e = setup(png, info, plan);
        if (e) return e;
        // libpng never writes more than the block's row holds.
        if (plan.libRowBytes > plan.rowStride) return PX_ERR_UNSUPPORTED;
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, setupStep);
    if (st.error) return nullptr;
    CPXOutBufAllocator alloc;
    st.error = AllocateBlock(plan, alloc);
    if (st.error) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(alloc.Pointer());
    // Done before the rows so that a block handed back after a failed read already carries its
    // header and palette.
    if (afterAlloc) afterAlloc(block, plan, context);
    *width = plan.width;
    *height = plan.height;
    st.error = ReadRows(png, plan, block);
    // Not conditional on st.error: rows decoded before a failure need the same conversion as those
    // of a full read.
    if (afterRows) afterRows(block, plan, context);
    // Returned with st.error possibly set, so a non-null handle alone does not mean success.
    return alloc.Handle();
}

// Rounds up to a multiple of 4: 9 becomes 12, and 12 stays 12.
size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

// Rows of indices of a palette file are checked against its palette.
void PlanIndexCheck(png_structp png, png_infop info, PngRowPlan& plan, uint32_t rowBits) {
    png_colorp entries = nullptr;
    int count = 0;
    if (plan.colorType != PNG_COLOR_TYPE_PALETTE || !png_get_PLTE(png, info, &entries, &count)) return;
    // rowBits is the index size in the delivered row, which can differ from the file's depth: a
    // 2-bit file unpacked to bytes is checked with 8.
    plan.indexBits = rowBits;
    plan.paletteCount = static_cast<uint32_t>(count);
}

}  // namespace

HGLOBAL ReadPngPacked(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t targetBits, RGBQUAD* palette,
                      bool keep16, uint32_t flags, OperationStatus& st) {
    auto setup = [&](png_structp png, png_infop info, PngRowPlan& plan) -> uint32_t {
        const uint32_t depth = static_cast<uint32_t>(plan.bitDepth);
        const uint32_t colour = static_cast<uint32_t>(plan.colorType);
        // Also fills the caller's palette for the 1-bit and 8-bit targets. A null palette is
        // accepted for 1 bit but refused for 8.
        if (!px::SetupPngRowFormat(png, info, palette, targetBits, depth, colour)) return PX_ERR_BITDEPTH;
        // One bit per pixel holds only 1-bit files.
        if (targetBits == 1 && depth != 1) return PX_ERR_UNSUPPORTED;
        if (depth == 16) {
            if (keep16) {
                // PNG stores samples high byte first; the swap turns the bytes 12 34 (hex) into 34
                // 12. Without keep16 only the high byte of each sample survives.
                png_set_swap(png);
                // RGBA is let through because compositing onto the background below removes the
                // alpha channel, leaving three samples per pixel.
                if (colour != PNG_COLOR_TYPE_GRAY && colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGBA)
                    return PX_ERR_BITDEPTH;
            } else {
                png_set_strip_16(png);
            }
        }
        px::SetupPngBackground(png, info);
        px::CapturePngBackground(png, info);
        px::SetupPngGamma(png, info, flags);
        if (flags & kFlagBgrAlign4) png_set_bgr(png);
        plan.passes = static_cast<uint32_t>(png_set_interlace_handling(png));
        // Applies the queued transformations to info. It has to follow all png_set_ calls above
        // and precede png_get_rowbytes, which would otherwise report the row size of the
        // untransformed file.
        png_read_update_info(png, info);
        size_t rowBytes = 0;
        if (!px::RowBytes(plan.width, targetBits, &rowBytes)) return PX_ERR_UNSUPPORTED;
        plan.libRowBytes = png_get_rowbytes(png, info);
        // Catches files that cannot give the requested layout although the format step accepted
        // them. An 8-bit RGB file asked for 48 bits yields 3 bytes per pixel where 6 are expected.
        if (plan.libRowBytes != rowBytes) return PX_ERR_UNSUPPORTED;
        // Five pixels of 24 bits take 15 bytes, and 16 with the alignment flag.
        plan.rowStride = (flags & kFlagBgrAlign4) ? Align4(rowBytes) : rowBytes;
        // For wider targets a palette file has been expanded to colours, so no indices are left to
        // check.
        if (targetBits <= 8) PlanIndexCheck(png, info, plan, targetBits);
        return 0;
    };
    return RunPngRead(source, width, height, setup, st);
}

HGLOBAL ReadPngGrayAlpha(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t filler, uint32_t flags,
                         OperationStatus& st) {
    // No background is composited here, because the alpha channel is part of the result.
    auto setup = [&](png_structp png, png_infop info, PngRowPlan& plan) -> uint32_t {
        px::CapturePngBackground(png, info);
        const int colour = plan.colorType;
        // Gray of 1, 2 or 4 bits is scaled up to whole bytes, as the output holds one gray byte
        // and one alpha byte per pixel.
        if (colour == PNG_COLOR_TYPE_GRAY && plan.bitDepth < 8) png_set_expand(png);
        if (colour != PNG_COLOR_TYPE_GRAY && colour != PNG_COLOR_TYPE_GRAY_ALPHA) return PX_ERR_BITDEPTH;
        if (plan.bitDepth == 16) png_set_strip_16(png);
        // Plain gray lacks the second channel. A tRNS chunk is turned into real alpha; otherwise
        // the filler goes after each gray byte.
        if (colour == PNG_COLOR_TYPE_GRAY) {
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_expand(png);
            else
                png_set_filler(png, filler, PNG_FILLER_AFTER);
        }
        px::SetupPngGamma(png, info, flags);
        plan.passes = static_cast<uint32_t>(png_set_interlace_handling(png));
        png_read_update_info(png, info);
        plan.libRowBytes = png_get_rowbytes(png, info);
        // Five pixels must come to exactly 10 bytes.
        if (plan.libRowBytes != 2 * static_cast<size_t>(plan.width)) return PX_ERR_UNSUPPORTED;
        plan.rowStride = plan.libRowBytes;
        return 0;
    };
    return RunPngRead(source, width, height, setup, st);
}

HGLOBAL ReadPngRGBA(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t filler, bool sixteenBits,
                    uint32_t flags, OperationStatus& st) {
    auto setup = [&](png_structp png, png_infop info, PngRowPlan& plan) -> uint32_t {
        px::CapturePngBackground(png, info);
        const int colour = plan.colorType;
        // Expansion turns indices into RGB, with alpha as well when the file has tRNS.
        if (colour == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
        if (colour == PNG_COLOR_TYPE_GRAY && plan.bitDepth < 8) png_set_expand(png);
        if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (plan.bitDepth == 16) {
            if (sixteenBits)
                png_set_swap(png);
            else
                png_set_strip_16(png);
        }
        // Palette files count as having no alpha here, since the test uses the header's colour
        // type. They gain the fourth channel from tRNS or from the filler.
        if (!(colour & PNG_COLOR_MASK_ALPHA)) {
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_expand(png);
            else
                png_set_filler(png, filler, PNG_FILLER_AFTER);
        }
        px::SetupPngGamma(png, info, flags);
        if (flags & kFlagBgrAlign4) png_set_bgr(png);
        plan.passes = static_cast<uint32_t>(png_set_interlace_handling(png));
        png_read_update_info(png, info);
        plan.libRowBytes = png_get_rowbytes(png, info);
        // Samples are never widened from 8 to 16 bits, so an 8-bit file read with sixteenBits
        // fails here: 5 pixels give 20 bytes, not 40.
        if (plan.libRowBytes != static_cast<size_t>(plan.width) * (sixteenBits ? 8 : 4)) return PX_ERR_UNSUPPORTED;
        plan.rowStride = plan.libRowBytes;
        return 0;
    };
    return RunPngRead(source, width, height, setup, st);
}

namespace {

// Filled by the set-up lambda of ReadPngToDib and read by the two callbacks, which get it as a
// void pointer. It has to outlive the RunPngRead call.
struct DibContext {
    uint32_t bits = 0;
    uint32_t paletteEntries = 0;
    bool widen2Bit = false;
    // Full size even for small palettes, because the palette filling clears and writes all 256
    // entries.
    RGBQUAD palette[256] = {};
    ResolutionInfo resolution = {0.0, 0.0, 0};
};

void WriteDibHeader(uint8_t* block, const PngRowPlan& plan, void* context) {
    const DibContext& c = *static_cast<const DibContext*>(context);
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<LONG>(plan.width);
    // A positive height marks the DIB as bottom-up, which must agree with plan.bottomUp.
    h.biHeight = static_cast<LONG>(plan.height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(c.bits);
    h.biCompression = BI_RGB;
    // Fits into 32 bits because AllocateBlock has already bounded the larger total.
    h.biSizeImage = static_cast<DWORD>(plan.rowStride * plan.height);
    // pHYs per metre goes over as it stands; without a unit there is no
    // physical resolution (0).
    ResolutionInfo perMetre = c.resolution;
    ConvertResolution(&perMetre, kResolutionPng, kResolutionPerMetre);
    h.biXPelsPerMeter = static_cast<LONG>(perMetre.x);
    h.biYPelsPerMeter = static_cast<LONG>(perMetre.y);
    h.biClrUsed = c.paletteEntries;
    std::memcpy(block, &h, sizeof h);
    // Must write exactly the bytes that firstRow set aside. With no palette entries nothing is
    // copied and the rows follow the header directly.
    std::memcpy(block + sizeof h, c.palette, c.paletteEntries * sizeof(RGBQUAD));
}

// 2-bit palette rows become 4-bit rows in place.
void Widen2BitRows(uint8_t* block, const PngRowPlan& plan, void* context) {
    const DibContext& c = *static_cast<const DibContext*>(context);
    if (!c.widen2Bit) return;
    // The wider output would overwrite source bytes not yet read, so each row is converted from a
    // copy.
    std::vector<uint8_t> scratch(plan.rowStride);
    uint8_t* rows = block + plan.firstRow;
    for (png_uint_32 y = 0; y < plan.height; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y) * plan.rowStride;
        std::memcpy(scratch.data(), row, plan.rowStride);
        // The stride was computed for 4 bits, so the result fits: 5 pixels grow from 2 bytes to 3
        // within a stride of 4.
        Convert2BitRowTo4Bit(scratch.data(), row, 2, plan.width);
    }
}

}  // namespace

HGLOBAL ReadPngToDib(CPXIO* source, uint32_t* width, uint32_t* height, RGBQUAD*, uint32_t flags,
                     OperationStatus& st) {
    st.error = 0;
    // DIB rows are already in blue, green, red order and padded to 4 bytes, so the flag is refused
    // before anything is read.
    if (flags & kFlagBgrAlign4) return px::FailNull(st, PX_ERR_BADARG);
    DibContext c;
    auto setup = [&](png_structp png, png_infop info, PngRowPlan& plan) -> uint32_t {
        const uint32_t depth = static_cast<uint32_t>(png_get_bit_depth(png, info));
        const int colour = plan.colorType;
        // The file's depth and colour type choose the DIB depth; the caller's bits per pixel play
        // no part.
        if (depth == 1) {
            c.bits = 1;
            c.paletteEntries = 2;
        } else if (depth <= 4 && colour == PNG_COLOR_TYPE_PALETTE) {
            // Covers 2-bit and 4-bit palette files. The 2-bit ones are read as they are and
            // widened once the rows are in.
            c.bits = 4;
            c.paletteEntries = 16;
            c.widen2Bit = depth == 2;
        } else if (depth == 8 && colour == PNG_COLOR_TYPE_PALETTE) {
            c.bits = 8;
            c.paletteEntries = 256;
        } else if (colour == PNG_COLOR_TYPE_GRAY) {
            // Gray of 2 to 16 bits ends as one byte per pixel, an index into a gray ramp.
            c.bits = 8;
            c.paletteEntries = 256;
        } else if (colour == PNG_COLOR_TYPE_RGB && (depth == 8 || depth == 16)) {
            c.bits = 24;
        } else if (colour & PNG_COLOR_MASK_ALPHA) {
            // Files with an alpha channel keep it, so the background step below is skipped for
            // them.
            c.bits = 32;
            if (colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_expand(png);
            else
                png_set_filler(png, 255, PNG_FILLER_AFTER);
        } else {
            return PX_ERR_BITDEPTH;
        }
        // Needs c.bits settled. It fills c.palette, which WriteDibHeader later copies into the
        // block.
        if (!px::SetupPngRowFormat(png, info, c.palette, c.bits, depth, static_cast<uint32_t>(colour)))
            return PX_ERR_BITDEPTH;
        if (depth == 16) png_set_strip_16(png);
        if (!(colour & PNG_COLOR_MASK_ALPHA)) px::SetupPngBackground(png, info);
        px::CapturePngBackground(png, info);
        px::SetupPngGamma(png, info, flags);
        png_set_bgr(png);
        plan.passes = static_cast<uint32_t>(png_set_interlace_handling(png));
        png_read_update_info(png, info);
        plan.libRowBytes = png_get_rowbytes(png, info);
        size_t rowBytes = 0;
        // Three pixels of 24 bits take 9 bytes, padded to 12. RunPngRead then only demands that
        // libpng's row is no longer than this, as padding and unwidened 2-bit rows make it
        // shorter.
        if (!px::RowBytesAligned4(plan.width, c.bits, &rowBytes)) return PX_ERR_UNSUPPORTED;
        plan.rowStride = rowBytes;
        // An 8-bit DIB starts its rows at 40 + 256 * 4 = 1064, a 1-bit one at 48, and a 24-bit one
        // at 40.
        plan.firstRow = sizeof(BITMAPINFOHEADER) + c.paletteEntries * sizeof(RGBQUAD);
        plan.bottomUp = true;
        // 2-bit and 4-bit indices stay at the file's size until the rows are widened.
        if (c.bits <= 8) PlanIndexCheck(png, info, plan, c.bits == 4 ? depth : c.bits);
        png_uint_32 rx = 0, ry = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &rx, &ry, &unit)) c.resolution = ResolutionInfo{double(rx), double(ry), DWORD(unit)};
        return 0;
    };
    return RunPngRead(source, width, height, setup, st, WriteDibHeader, &c, Widen2BitRows);
}

HGLOBAL ReadPngImage(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                     uint32_t flags, OperationStatus& st) {
    st.error = 0;
    // The DIB flag wins over bitsPerPixel, which is then not looked at.
    if (flags & kFlagDib) return ReadPngToDib(source, width, height, palette, flags, st);
    switch (bitsPerPixel) {
        case 1:
        case 8:
            return ReadPngPacked(source, width, height, bitsPerPixel, palette, false, flags, st);
        case 16:
            // 16 bits means either one 16-bit gray sample or a gray byte with an alpha byte; the
            // flag decides. With the flag, an 8-bit gray file is refused by the row size check.
            if (flags & kFlagGray16) return ReadPngPacked(source, width, height, 16, nullptr, true, flags, st);
            return ReadPngGrayAlpha(source, width, height, 255, flags, st);
        case 24:
            return ReadPngPacked(source, width, height, 24, nullptr, false, flags, st);
        case 32:
            return ReadPngRGBA(source, width, height, 255, false, flags, st);
        case 48:
            return ReadPngPacked(source, width, height, 48, nullptr, true, flags, st);
        case 64:
            // The filler is opaque alpha at the sample size: 65535 here, 255 for 8-bit samples.
            return ReadPngRGBA(source, width, height, 65535, true, flags, st);
        default:
            return px::FailNull(st, PX_ERR_BADARG);
    }
}
