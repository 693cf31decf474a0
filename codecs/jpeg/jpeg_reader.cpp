/*
 * Answers header queries and decodes a JPEG one row at a time. InitReadJpegLines builds a handle
 * that owns the decompressor, its error manager and a scratch buffer, and settles the colour and
 * output kinds once. ReadNextJpegLine then uses those kinds to decode straight into the caller's
 * row or through the scratch buffer with a conversion to RGB. DestroyReadJpegLines must end the
 * sequence, as it frees the handle. Decoding calls run inside JpegGuarded, which turns a libjpeg
 * error into a false result.
 */
#include "codecs/jpeg/jpeg_reader.h"

#include <cstring>
#include <new>

#include "core/checked_size.h"
#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Colour kind from what the decoder will deliver; 0 for a combination the
// reader does not handle.
uint32_t JpegColourKindOf(const jpeg_decompress_struct& cinfo, uint32_t flags) {
    switch (cinfo.out_color_components) {
        case 1:
            return kJpegColourGray;
        case 3:
            return (flags & kJpegReadKeepYcbcr) ? kJpegColourYcbcr : kJpegColourRgb;
        case 4:
            // The component count cannot tell these two apart, so the colour space stored in the
            // file decides.
            if (cinfo.jpeg_color_space == JCS_CMYK) return kJpegColourCmyk;
            if (cinfo.jpeg_color_space == JCS_YCCK) return kJpegColourYcck;
            return 0;
        default:
            return 0;
    }
}

void GrayToRgbRow(const uint8_t* src, uint8_t* dst, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t v = src[x];
        dst[0] = v;
        dst[1] = v;
        dst[2] = v;
        dst += 3;
    }
}

// R = C*K/255, G = M*K/255, B = Y*K/255 on the values as stored (inverted
// CMYK, as most writers store it, then gives the expected colours).
void CmykToRgbRow(const uint8_t* src, uint8_t* dst, uint32_t width) {
    // K scales each ink value: 200 with K 128 gives 25600 / 255 = 100. K 255 keeps the value and K
    // 0 gives black. The product is at most 65025, so the result fits a byte.
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t k = src[3];
        dst[0] = static_cast<uint8_t>(src[0] * k / 255);
        dst[1] = static_cast<uint8_t>(src[1] * k / 255);
        dst[2] = static_cast<uint8_t>(src[2] * k / 255);
        src += 4;
        dst += 3;
    }
}

// Frees a handle whose decompressor exists (created or half-created).
void ReleaseReadHandle(JpegReadHandle* h) {
    // The decompressor lies inside the handle, so its memory must go before the handle does.
    jpeg_destroy_decompress(&h->cinfo);
    delete h;
}

}  // namespace

uint32_t JpegOutputBytesPerPixel(uint32_t outputKind) {
    switch (outputKind) {
        case kJpegOutGray8:
            return 1;
        case kJpegOutCmyk32:
        case kJpegOutYcck32:
            return 4;
        // The 24-bit layouts land here, and so does an unknown kind, which is not reported as an
        // error.
        default:
            return 3;
    }
}

uint32_t ChooseJpegOutputKind(uint32_t colourKind, uint32_t bitsPerPixel, uint32_t flags, const char** message) {
    // kind stays 0 unless a branch accepts the depth. The initial text is the answer for an
    // unknown colour kind, and the branches replace it when just the depth is wrong.
    const char* refusal = "Invalid JPG colorspace";
    uint32_t kind = 0;
    switch (colourKind) {
        case kJpegColourGray:
            // With this flag the requested depth is ignored and gray comes out as 8 bits.
            if (flags & kJpegReadFileDepth) bitsPerPixel = 8;
            if (bitsPerPixel == 8) kind = kJpegOutGray8;
            else if (bitsPerPixel == 24) kind = kJpegOutRgb24;
            else refusal = "Invalid bit depth requested (can't read 8-bit to 32-bit)";
            break;
        case kJpegColourRgb:
            if (bitsPerPixel == 24) kind = kJpegOutRgb24;
            else refusal = "Invalid bit depth requested (can't read RGB to any other bit depth)";
            break;
        case kJpegColourCmyk:
        case kJpegColourYcck:
            if (flags & kJpegReadFileDepth) bitsPerPixel = 24;
            if (flags & kJpegReadCmyk32) {
                if (bitsPerPixel == 32) kind = colourKind == kJpegColourCmyk ? kJpegOutCmyk32 : kJpegOutYcck32;
                else refusal = "Invalid bit depth requested (can only read CMYK/YCCK to 32bpp)";
            } else {
                if (bitsPerPixel == 24) kind = kJpegOutRgb24;
                else refusal = "Invalid bit depth requested";
            }
            break;
        case kJpegColourYcbcr:
            if (bitsPerPixel == 24) kind = kJpegOutYcbcr24;
            else refusal = "Invalid bit depth requested (can't read YCbCr to any other bit depth)";
            break;
        default:
            break;
    }
    if (message) *message = kind ? nullptr : refusal;
    return kind;
}

bool GetJpegDims(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, uint32_t* colourSpace,
                 uint32_t* coding, ResolutionInfo* resolution, OperationStatus& st) {
    *width = 0;
    *height = 0;
    *bitsPerPixel = 0;
    if (colourSpace) *colourSpace = 0;
    if (coding) *coding = 0;
    if (resolution) *resolution = {0, 0, 0};

    JpegHeaderProbe probe;
    // The output dimensions are asked for because libjpeg fills out_color_components while
    // computing them, and the depth below is derived from that field: 3 components give 24.
    const bool ok = probe.Read(source, JpegHeaderProbe::kOutputDimensions);
    const jpeg_decompress_struct& cinfo = probe.cinfo;
    if (ok) {
        *width = cinfo.image_width;
        *height = cinfo.image_height;
        *bitsPerPixel = 8u * static_cast<uint32_t>(cinfo.out_color_components);
        if (colourSpace) *colourSpace = static_cast<uint32_t>(cinfo.jpeg_color_space);
        // Bit 0 marks progressive and bit 1 arithmetic coding, so a file with both gives 3.
        if (coding) *coding = (cinfo.progressive_mode ? 1u : 0u) | (cinfo.arith_code ? 2u : 0u);
        if (resolution) {
            // The density fields mean something when a JFIF segment was seen. Otherwise 1 by 1
            // with unit 0 states a plain aspect ratio of square pixels.
            if (cinfo.saw_JFIF_marker) *resolution = {double(cinfo.X_density), double(cinfo.Y_density), cinfo.density_unit};
            else *resolution = {1, 1, 0};
        }
    } else {
        st.error = PX_ERR_JPEGLIB;
    }
    return ok;
}

JpegReadHandle* InitReadJpegLines(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel,
                                  uint32_t flags, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    JpegReadHandle* h = new (std::nothrow) JpegReadHandle();
    // A missing thread state is reported as out of memory too; deleting a null handle does
    // nothing.
    if (!h || !ts) {
        delete h;
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    h->source = source;
    h->bitsPerPixel = bitsPerPixel;
    // Buffered mode needs both the caller's flag and a progressive callback set on this thread.
    h->buffered = (flags & kJpegReadBuffered) && ts->jpeg.progressiveCallback ? 1 : 0;
    const unsigned int scaleNum = ts->jpeg.scaleNumerator;
    const unsigned int scaleDenom = ts->jpeg.scaleDenominator;
    // The error manager goes in before the decompressor is created, since creation can already
    // report an error through it.
    h->cinfo.err = InitJpegErrorManager(h->err);

    j_decompress_ptr c = &h->cinfo;
    const bool seekBack = (flags & kJpegReadSeekBack) != 0;
    const bool keepYcbcr = (flags & kJpegReadKeepYcbcr) != 0;
    const bool buffered = h->buffered != 0;
    const bool ok = JpegGuarded(h->err, [=] {
        jpeg_create_decompress(c);
        JpegSetSource(c, source, seekBack);
        jpeg_read_header(c, TRUE);
        // These settings must follow jpeg_read_header, which resets them to defaults, and precede
        // jpeg_start_decompress, which fixes them.
        c->scale_num = scaleNum;
        c->scale_denom = scaleDenom;
        if (keepYcbcr) c->out_color_space = JCS_YCbCr;
        if (buffered) c->buffered_image = TRUE;
        jpeg_calc_output_dimensions(c);
        jpeg_start_decompress(c);
    });
    if (!ok) {
        // This also works when creation failed: the handle starts zeroed, and libjpeg's destroy
        // call skips an object without a memory manager.
        ReleaseReadHandle(h);
        return px::FailNull(st, PX_ERR_JPEGLIB);
    }

    uint32_t scratchBytes = 0;
    // Room for two decoded rows, with the product checked for 32-bit overflow: 1000 pixels of 3
    // components take 6000 bytes. The output width already includes the thread's scaling.
    if (!CheckedProduct32(2, h->cinfo.output_width, static_cast<uint32_t>(h->cinfo.output_components),
                          &scratchBytes) ||
        !h->scratch.Resize(scratchBytes)) {
        ReleaseReadHandle(h);
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }

    h->colourKind = JpegColourKindOf(h->cinfo, flags);
    h->outputKind = h->colourKind ? ChooseJpegOutputKind(h->colourKind, bitsPerPixel, flags, nullptr) : 0;
    if (!h->outputKind) {
        // The refusal texts travel no further than this: the caller sees 9.
        ReleaseReadHandle(h);
        return px::FailNull(st, PX_ERR_JPEGLIB);
    }
    *width = h->cinfo.output_width;
    *height = h->cinfo.output_height;
    return h;
}

// The caller's row must hold output_width pixels of the handle's output kind. libjpeg advances
// output_scanline as it delivers a row, so the index handed back is that counter minus one, 0 for
// the first row.
bool ReadNextJpegLine(JpegReadHandle* h, uint8_t* row, uint32_t* rowIndex, OperationStatus& st) {
    j_decompress_ptr c = &h->cinfo;
    if (c->output_scanline >= c->output_height) {
        st.error = PX_ERR_LINECOUNT;
        return false;
    }
    // True for gray, CMYK and YCCK sources delivered as RGB. A YCbCr kind never has this output,
    // so the else branch of the conversion below sees CMYK data alone.
    const bool convert = h->outputKind == kJpegOutRgb24 && h->colourKind != kJpegColourRgb;
    JSAMPROW target = convert ? h->scratch.Data() : row;
    JDIMENSION got = 0;
    // A call that returns without a row counts as a read error as well.
    if (!JpegGuarded(h->err, [c, &target, &got] { got = jpeg_read_scanlines(c, &target, 1); }) || got != 1) {
        st.error = PX_ERR_READ;
        return false;
    }
    if (convert) {
        if (h->colourKind == kJpegColourGray) GrayToRgbRow(target, row, c->output_width);
        else CmykToRgbRow(target, row, c->output_width);
    }
    *rowIndex = c->output_scanline - 1;
    return true;
}

// The handle is freed even when finishing fails, so it must not be used after this call.
bool DestroyReadJpegLines(JpegReadHandle* h, OperationStatus& st) {
    j_decompress_ptr c = &h->cinfo;
    const bool ok = JpegGuarded(h->err, [c] { jpeg_finish_decompress(c); });
    if (!ok) st.error = PX_ERR_READ;
    ReleaseReadHandle(h);
    return ok;
}

}  // namespace px
