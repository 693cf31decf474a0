/*
 * Writes rows of 8, 24 or 32 bits per pixel as a JPEG through libjpeg, one at a time or as a whole
 * image. InitWriteJpegLines gathers the settings, creates the handle and writes the header
 * markers; WriteNextJpegLine then takes the rows from the top down; DestroyWriteJpegLines finishes
 * the file and frees the handle. WriteJpegImage drives the same three steps over a pixel block.
 * The guarded calls report through the error manager in the handle, so a libjpeg failure comes
 * back as false and becomes a status code.
 */
#include "codecs/jpeg/jpeg_writer.h"

#include <cstring>
#include <new>

#include "codecs/jpeg/jpeg_icc_chunks.h"
#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/io/cpxio.h"
#include "core/progress.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Everything the guarded set-up step needs, gathered beforehand so that the
// step itself holds no C++ objects.
struct JpegWriteSetup {
    j_compress_ptr cinfo;
    CPXIO* dest;
    uint32_t width;
    uint32_t height;
    int components;
    J_COLOR_SPACE inColourSpace;
    int quality;
    uint32_t flags;
    // Borrowed, like dest and iccChunks: the set-up step reads through these pointers and frees
    // none of them.
    const JpegThreadSettings* settings;
    JpegWriteOperation density;
    const PXPtrVector<PXArray<unsigned char>>* iccChunks;
};

// libjpeg clamps the quality to 1..100; a large unsigned value must not
// turn negative on the way.
int QualityForLibjpeg(uint32_t quality) { return quality > 100 ? 100 : static_cast<int>(quality); }

// The order matters to libjpeg: jpeg_create_compress clears the structure apart from the error
// manager and client data, and jpeg_set_defaults needs the input colour space and resets the
// parameters. Overrides therefore come after the defaults and before jpeg_start_compress.
void RunWriteSetup(const JpegWriteSetup& s) {
    j_compress_ptr c = s.cinfo;
    jpeg_create_compress(c);
    JpegSetDestination(c, s.dest);
    c->image_width = s.width;
    c->image_height = s.height;
    c->input_components = s.components;
    c->in_color_space = s.inColourSpace;
    jpeg_set_defaults(c);
    if (s.flags & kJpegWriteNoJfif) c->write_JFIF_header = FALSE;
    jpeg_set_quality(c, s.quality, TRUE);
    if (s.settings->factorsSet) {
        // comp_info holds MAX_COMPONENTS entries, so a larger count is cut to stay inside it.
        const uint32_t n = s.settings->factorCount < MAX_COMPONENTS ? s.settings->factorCount : MAX_COMPONENTS;
        for (uint32_t i = 0; i < n; ++i) {
            c->comp_info[i].h_samp_factor = static_cast<int>(s.settings->downsampleFirst[i]);
            c->comp_info[i].v_samp_factor = static_cast<int>(s.settings->downsampleSecond[i]);
        }
    }
    // The scan script is built from the component count and file colour space that
    // jpeg_set_defaults has chosen.
    if (s.flags & kJpegWriteProgressive) jpeg_simple_progression(c);
    c->X_density = static_cast<UINT16>(s.density.xDensity);
    c->Y_density = static_cast<UINT16>(s.density.yDensity);
    c->density_unit = static_cast<UINT8>(s.density.densityUnit);
    // Any other value keeps the method chosen by jpeg_set_defaults.
    switch (s.settings->dctMethod) {
        case 1:
            c->dct_method = JDCT_ISLOW;
            break;
        case 2:
            c->dct_method = JDCT_IFAST;
            break;
        case 3:
            c->dct_method = JDCT_FLOAT;
            break;
        default:
            break;
    }
    c->smoothing_factor = static_cast<int>(s.settings->smoothing);
    // Extra markers are accepted only between this call and the first row, so the loops below
    // cannot move to either side of that.
    jpeg_start_compress(c, TRUE);

    // Header markers: comments, then the thread's markers, then the ICC
    // chunks. The lists are read and left as they are.
    for (const CFileDataTag* t : s.settings->outputComments.Items()) {
        if (!t) continue;
        // The comment is cut at its first zero byte and written without a terminator. libjpeg
        // refuses a marker body above 65533 bytes, which fails the whole set-up.
        const size_t len = std::strlen(t->text.c_str());
        if (len == 0) continue;
        jpeg_write_marker(c, JPEG_COM, reinterpret_cast<const JOCTET*>(t->text.c_str()),
                          static_cast<unsigned int>(len));
    }
    for (const CFileDataTag* t : s.settings->outputMarkers.Items()) {
        if (!t) continue;
        jpeg_write_marker(c, static_cast<int>(t->id), t->data.Data(), t->data.Count());
    }
    for (const PXArray<unsigned char>* chunk : s.iccChunks->Items())
        jpeg_write_marker(c, JPEG_APP0 + 2, chunk->Data(), chunk->Count());
}

void ReleaseWriteHandle(JpegWriteHandle* h) {
    // libjpeg's memory is reached through cinfo, which lies inside the handle, so it has to be
    // released before the delete.
    jpeg_destroy_compress(&h->cinfo);
    delete h;
}

}  // namespace

JpegWriteHandle* InitWriteJpegLines(CPXIO* dest, uint32_t width, uint32_t height, uint32_t quality,
                                    uint32_t bitsPerPixel, const ResolutionInfo* resolution, uint32_t flags,
                                    OperationStatus& st) {
    if (width == 0 || height == 0) return px::FailNull(st, PX_ERR_BADARG);
    ThreadState* ts = GetThreadState();
    if (!ts) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    switch (bitsPerPixel) {
        case 8:
            components = 1;
            space = JCS_GRAYSCALE;
            break;
        case 24:
            components = 3;
            // The flag declares that the rows are already YCbCr; otherwise libjpeg converts them
            // from RGB. The 32-bit case chooses between YCCK and CMYK input in the same way.
            space = (flags & kJpegWriteYcbcr) ? JCS_YCbCr : JCS_RGB;
            break;
        case 32:
            components = 4;
            space = (flags & kJpegWriteYcck) ? JCS_YCCK : JCS_CMYK;
            break;
        default:
            // libjpeg cannot take such rows.
            return px::FailNull(st, PX_ERR_WRITE);
    }

    // The ICC chunks are cut before libjpeg starts, so that a profile that
    // does not fit is refused before anything is written.
    PXPtrVector<PXArray<unsigned char>> iccChunks;
    // A false return without an error is no failure: the file is then written without stopping for
    // the profile.
    if (!BuildIccChunks(ts->outputIccProfile, iccChunks, st) && st.error) return nullptr;

    JpegWriteHandle* h = new (std::nothrow) JpegWriteHandle();
    if (!h) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    h->dest = dest;
    h->bottomUp = (flags & kJpegWriteBottomUp) ? 1 : 0;
    h->swap = (flags & kJpegWriteBgr) ? 1 : 0;
    if (h->swap) {
        uint32_t bytes = 0;
        // The swap is done on a copy because the caller's row is const. The copy holds exactly one
        // 24-bit row, 15 bytes for a width of 5, and its count is also the length
        // WriteNextJpegLine copies.
        if (!CheckedProduct32(width, 3, 1, &bytes) || !h->scratch.Resize(bytes)) {
            delete h;
            return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        }
    }
    // Needed before the guarded step, since jpeg_create_compress already reports its errors
    // through this pointer.
    h->cinfo.err = InitJpegErrorManager(h->err);

    JpegWriteSetup setup{&h->cinfo, dest,    width,  height,        components, space,
                         QualityForLibjpeg(quality), flags, &ts->jpeg, {}, &iccChunks};
    setup.density.SetResolution(resolution);
    if (!JpegGuarded(h->err, [&setup] { RunWriteSetup(setup); })) {
        ReleaseWriteHandle(h);
        return px::FailNull(st, PX_ERR_WRITE);
    }
    return h;
}

bool WriteNextJpegLine(JpegWriteHandle* h, const uint8_t* row, OperationStatus& st) {
    j_compress_ptr c = &h->cinfo;
    // libjpeg's own row counter decides, so a surplus row is refused here with its own code and
    // never reaches the encoder.
    if (c->next_scanline >= c->image_height) {
        st.error = PX_ERR_LINECOUNT;
        return false;
    }
    JSAMPROW target = const_cast<JSAMPROW>(row);  // libjpeg only reads input rows
    // The scratch row exists whenever the swap was asked for, but gray and four-channel rows go
    // through unswapped.
    if (h->swap && c->input_components == 3) {
        std::memcpy(h->scratch.Data(), row, h->scratch.Count());
        SwapRedBlue24(h->scratch.Data(), c->image_width, 1);
        target = h->scratch.Data();
    }
    if (!JpegGuarded(h->err, [c, &target] { jpeg_write_scanlines(c, &target, 1); })) {
        st.error = PX_ERR_WRITE;
        return false;
    }
    return true;
}

bool DestroyWriteJpegLines(JpegWriteHandle* h, OperationStatus& st) {
    j_compress_ptr c = &h->cinfo;
    // Finishing writes the remaining data and the end marker, and fails when fewer rows than the
    // image height were given. The handle is gone afterwards in both cases.
    const bool ok = JpegGuarded(h->err, [c] { jpeg_finish_compress(c); });
    if (!ok) st.error = PX_ERR_WRITE;
    ReleaseWriteHandle(h);
    return ok;
}

uint32_t WriteJpegImage(CPXIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                        uint32_t stride, uint32_t quality, const ResolutionInfo* resolution, uint32_t flags,
                        OperationStatus& st) {
    // An unsupported depth is a bad argument here, whereas InitWriteJpegLines would report it as a
    // write error.
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    JpegWriteHandle* h = InitWriteJpegLines(dest, width, height, quality, bitsPerPixel, resolution, flags, st);
    if (!h) return 0;
    const bool bottomUp = h->bottomUp != 0;
    // The status must be clear on entry: an error left in it skips every row and ends in the early
    // stop below.
    for (uint32_t i = 0; i < height && st.error == 0; ++i) {
        // Bottom-up pixels are read from the last row back: with a height of 4, i = 0 takes row 3
        // and i = 3 takes row 0. WriteNextJpegLine ignores the flag, so callers that send single
        // rows must order them themselves.
        const uint32_t y = bottomUp ? height - 1 - i : i;
        if (!WriteNextJpegLine(h, pixels + static_cast<size_t>(y) * stride, st)) break;
        // A non-zero answer becomes the error code as it is, even after the last row, and the call
        // then returns 0.
        st.error = ReportProgress(i, height);
    }
    if (st.error != 0) {
        // An early stop: finishing fails in libjpeg ("too few scanlines",
        // which goes to the error list) and the stop's code stays.
        OperationStatus finish;
        DestroyWriteJpegLines(h, finish);
        return 0;
    }
    if (!DestroyWriteJpegLines(h, st)) return 0;
    uint32_t size = 0;
    // Asked for only after the finish, which still adds bytes to the destination. A failed query
    // returns 0 although the file was completed.
    if (!dest->GetSize(&size)) return 0;
    return size;
}

}  // namespace px
