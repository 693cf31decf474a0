/*
 * Connects libjpeg's callbacks to CPXIO and to the library's error list. Installing a source or
 * destination puts a record in the decompressor or compressor, and libjpeg then calls the fill,
 * skip, empty and terminate procedures as it needs bytes. An error in any of them ends in the
 * error exit, which jumps back to the guarded section that started the work. The error manager
 * therefore has to be in place before any other libjpeg call, and the calls that can fail have to
 * run inside a guarded section. The header probe shows the whole order: error manager, create,
 * source, markers, header.
 */
#include "codecs/jpeg/jpeg_glue.h"

#include <jerror.h>

#include <cmath>
#include <cstring>
#include <csetjmp>
#include <limits>

#include "core/errors.h"
#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Formats the message and puts it into the thread's error list, then leaves
// libjpeg through the guarded section's jump. Nothing with a destructor is
// alive in this frame when the jump happens.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    try {
        AddErrorMessage(message, PX_ERR_JPEGLIB, 3);
    } catch (...) {
        // No exception may cross libjpeg's frames; the message is lost.
    }
    // The cast holds because pub is the first member of JpegErrorManager. The jump target is valid
    // only while the JpegGuarded call that set it is still running.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings and trace messages are formatted and dropped.
void JpegOutputMessage(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
}

JpegSourceManager* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<JpegSourceManager*>(cinfo->src); }

void JpegInitSource(j_decompress_ptr cinfo) { SourceOf(cinfo)->startOfFile = 1; }

boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
    JpegSourceManager* src = SourceOf(cinfo);
    // A missing source is treated like an empty one.
    uint32_t n = src->source ? src->source->Read(src->buffer, kJpegIoBufferSize) : 0;
    if (n == 0) {
        // No byte has arrived since the source was armed, so there is no image to finish; ERREXIT
        // does not return.
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A source that ends early: an end-of-image marker lets the decoder
        // finish with what it has (the rest of the image stays as libjpeg
        // fills it).
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = 0;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    JpegSourceManager* src = SourceOf(cinfo);
    size_t rest = static_cast<size_t>(count);
    // Each fill delivers at least the 2 bytes of an end marker, so the loop ends even when the
    // skip reaches past the end of the source. Skipping 5000 with 1000 buffered leaves 4000, and a
    // full fill of 4096 then keeps 96.
    while (rest > src->pub.bytes_in_buffer) {
        rest -= src->pub.bytes_in_buffer;
        JpegFillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += rest;
    src->pub.bytes_in_buffer -= rest;
}

// Gives the bytes libjpeg did not use back to the source, so that it stands
// just behind the end-of-image marker. A failing seek is ignored.
void JpegTermSource(j_decompress_ptr cinfo) {
    JpegSourceManager* src = SourceOf(cinfo);
    if (!src->seekBackAtEnd || !src->source || src->pub.bytes_in_buffer == 0) return;
    // The source has been read ahead by whole buffers; with 300 bytes unused it moves back 300.
    src->source->Seek(-static_cast<int32_t>(src->pub.bytes_in_buffer), CPXIO::kSeekCurrent);
    // Keeps a second call from moving the source back again.
    src->pub.bytes_in_buffer = 0;
}

JpegDestinationManager* DestOf(j_compress_ptr cinfo) { return reinterpret_cast<JpegDestinationManager*>(cinfo->dest); }

void JpegInitDestination(j_compress_ptr cinfo) {
    JpegDestinationManager* d = DestOf(cinfo);
    // The image pool is released when the image is finished or aborted, so the buffer is allocated
    // anew for each image.
    d->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegIoBufferSize));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kJpegIoBufferSize;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo) {
    JpegDestinationManager* d = DestOf(cinfo);
    // The whole buffer is written whatever free_in_buffer says, because libjpeg does not keep that
    // field current when it calls this procedure.
    if (!d->dest || !d->dest->WriteBytes(d->buffer, kJpegIoBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kJpegIoBufferSize;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo) {
    JpegDestinationManager* d = DestOf(cinfo);
    // Only the filled part is left to write: with 4000 bytes free, that is 96.
    uint32_t used = kJpegIoBufferSize - static_cast<uint32_t>(d->pub.free_in_buffer);
    if (used > 0 && (!d->dest || !d->dest->WriteBytes(d->buffer, used))) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kJpegIoBufferSize;
}

// Truncation toward zero that saturates instead of overflowing.
int32_t TruncateDensity(double v) {
    // NaN fails both comparisons below, and converting it to an integer would be undefined.
    // Otherwise 72.9 gives 72, -1.5 gives -1 and 1e12 gives 2147483647.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& em) {
    // Fills in the whole table of procedures, so the two replacements have to come after it.
    jpeg_std_error(&em.pub);
    em.pub.error_exit = JpegErrorExit;
    em.pub.output_message = JpegOutputMessage;
    return &em.pub;
}

void JpegSetSource(j_decompress_ptr cinfo, CPXIO* source, bool seekBackAtEnd) {
    JpegSourceManager* src = SourceOf(cinfo);
    // The record and its buffer come from the permanent pool and last until the decompressor is
    // destroyed, so later calls reuse them for the next source.
    if (!src) {
        j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
        src = static_cast<JpegSourceManager*>(
            (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegSourceManager)));
        src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kJpegIoBufferSize));
        cinfo->src = &src->pub;
    }
    src->source = source;
    src->seekBackAtEnd = seekBackAtEnd ? 1 : 0;
    src->startOfFile = 1;
    src->pub.next_input_byte = nullptr;
    // An empty buffer makes libjpeg call the fill procedure first and drops what was left of an
    // earlier source.
    src->pub.bytes_in_buffer = 0;
    src->pub.init_source = JpegInitSource;
    src->pub.fill_input_buffer = JpegFillInputBuffer;
    src->pub.skip_input_data = JpegSkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = JpegTermSource;
}

void JpegSetDestination(j_compress_ptr cinfo, CPXIO* dest) {
    JpegDestinationManager* d = DestOf(cinfo);
    if (!d) {
        d = static_cast<JpegDestinationManager*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegDestinationManager)));
        // The buffer is allocated only when libjpeg calls init_destination at the start of an
        // image.
        d->buffer = nullptr;
        cinfo->dest = &d->pub;
    }
    d->dest = dest;
    d->pub.init_destination = JpegInitDestination;
    d->pub.empty_output_buffer = JpegEmptyOutputBuffer;
    d->pub.term_destination = JpegTermDestination;
}

void JpegWriteOperation::SetResolution(const ResolutionInfo* info) {
    if (!info) {
        xDensity = 1;
        yDensity = 1;
        densityUnit = 0;
        return;
    }
    xDensity = TruncateDensity(info->x);
    yDensity = TruncateDensity(info->y);
    densityUnit = info->unit;
}

JpegHeaderProbe::JpegHeaderProbe() {
    // With the memory manager pointer zero, jpeg_destroy_decompress has nothing to free, so a
    // probe can be destroyed even if Read never ran or failed while creating.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = InitJpegErrorManager(em);
}

JpegHeaderProbe::~JpegHeaderProbe() { jpeg_destroy_decompress(&cinfo); }

bool JpegHeaderProbe::Read(CPXIO* source, uint32_t options) {
    j_decompress_ptr c = &cinfo;
    // The step captures only pointers and a number, so a jump out of it skips no destructor. Read
    // creates the decompressor itself, so use a probe for one Read only.
    return JpegGuarded(em, [c, source, options] {
        jpeg_create_decompress(c);
        JpegSetSource(c, source, false);
        if (options & kSaveMarkers) {
            // Markers must be requested before the header is read. 0xFFFF is above the longest
            // possible payload, so none is cut short.
            jpeg_save_markers(c, JPEG_COM, 0xFFFF);
            for (int code = JPEG_APP0 + 1; code <= JPEG_APP0 + 14; ++code) jpeg_save_markers(c, code, 0xFFFF);
        }
        // TRUE makes a file that holds only tables, without an image, an error.
        jpeg_read_header(c, TRUE);
        if (options & kOutputDimensions) jpeg_calc_output_dimensions(c);
    });
}

}  // namespace px
