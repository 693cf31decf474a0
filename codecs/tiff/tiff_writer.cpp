/*
 * Sets up TIFF pages for writing through libtiff and tracks which writers are alive.
 * CreateTiffWriter opens a handle on the destination and registers the writer; InitTiffWriter then
 * stores the page geometry and sets the tags, and DestroyTiffWriter unregisters, closes and frees
 * it. Tag order matters: the depth tags go first, because the common tags read the compression
 * back from the handle and libtiff sizes strips from the sample layout. Settings and metadata come
 * from the calling thread's state, while the set of live writers is shared by every thread under
 * one mutex.
 */
#include "codecs/tiff/tiff_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "codecs/tiff/tiff_glue.h"
#include "core/errors.h"
#include "core/io/cpxio.h"

namespace {

// Writers handed out and not yet destroyed, so that the exports can refuse a
// pointer that is not (or no longer) a writer.
std::mutex gWritersLock;
// The function-local static is built on first use, so it does not depend on initialisation order
// across files. The reference comes back unlocked: hold gWritersLock for as long as it is used.
std::set<const PXTiffWriter*>& LiveWriters() {
    static std::set<const PXTiffWriter*> writers;
    return writers;
}

bool In(uint32_t v, std::initializer_list<uint32_t> list) {
    for (uint32_t x : list)
        if (x == v) return true;
    return false;
}

// The compression a depth writes for the one asked: schemes the depth cannot
// carry become 1 (none).
uint32_t CompressionForDepth(uint32_t bitsPerPixel, uint32_t compression) {
    // Zero is listed for each depth, so an unset compression always comes out as 1. For example, 3
    // is kept at 1 bit but becomes 1 at 8 bits, and 7 is kept at 24 bits but becomes 1 at 48.
    switch (bitsPerPixel) {
        case 1: return In(compression, {0, 7}) ? 1 : compression;
        case 4: case 8: case 16: return In(compression, {0, 2, 3, 4}) ? 1 : compression;
        case 24: case 32: return In(compression, {0, 2, 3, 4, 32771}) ? 1 : compression;
        case 48: case 64: return In(compression, {0, 2, 3, 4, 7, 32771, 32908, 32909}) ? 1 : compression;
        default: return compression;
    }
}

// A palette, when given, must hold at least `entries` colours; a null one yields an all-black map.
// libtiff copies the three arrays, so the local vectors may go out of scope afterwards.
void SetColorMap(TiffWriteOp& op, TIFF* tif, const RGBQUAD* palette, uint32_t entries) {
    std::vector<uint16_t> red(entries, 0), green(entries, 0), blue(entries, 0);
    if (palette) {
        for (uint32_t i = 0; i < entries; ++i) {
            red[i] = op.colorTable[palette[i].rgbRed];
            green[i] = op.colorTable[palette[i].rgbGreen];
            blue[i] = op.colorTable[palette[i].rgbBlue];
        }
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

}  // namespace

namespace px {

// Keep this list in step with the switch in SetTiffDepthTags, which has no default case and relies
// on this test to turn other depths away.
bool IsTiffWriteDepth(uint32_t bitsPerPixel) {
    return In(bitsPerPixel, {1, 4, 8, 16, 24, 32, 48, 64});
}

bool IsLiveTiffWriter(const PXTiffWriter* writer) {
    if (!writer) return false;
    // The lock covers just the lookup, so the answer describes the moment of the call. A caller
    // that goes on to use the writer must itself keep other threads from destroying it.
    std::lock_guard<std::mutex> lock(gWritersLock);
    return LiveWriters().count(writer) != 0;
}

const char* DefaultTiffSoftwareText() {
    static char text[1024];
    static std::once_flag once;
    // Concurrent first callers wait here until the text is complete. The buffer is static, so the
    // returned pointer stays valid and must not be freed.
    std::call_once(once, [] {
        std::snprintf(text, sizeof text, "Pixmora (%s), using %s", kLibraryVersionText, TIFFGetVersion());
        text[sizeof text - 1] = 0;
    });
    return text;
}

}  // namespace px

TiffWriteOp::TiffWriteOp(const ResolutionInfo* resolution) {
    // Spreads 0..255 over 0..65535 in steps of 257, so 128 gives 32896 and 255 gives 65535. Adding
    // 0.5 before the cast rounds, so a tiny floating-point error cannot drop a value by one.
    for (int i = 0; i < 256; ++i)
        colorTable[i] = static_cast<uint16_t>(std::pow(i / 255.0, 1.0) * 65535.0 + 0.5);
    SetResolution(resolution);
}

void TiffWriteOp::SetResolution(const ResolutionInfo* resolution) {
    // Unit 1 is libtiff's "no absolute unit", so the 1 by 1 default states just square pixels.
    if (!resolution) {
        resolutionX = 1;
        resolutionY = 1;
        resolutionUnit = 1;
        return;
    }
    // Cut toward zero; values outside 32 bits saturate instead of being
    // undefined.
    auto cut = [](double v) -> int32_t {
        // Only NaN differs from itself; it becomes 0, since it would pass both range tests below
        // and reach the cast.
        if (!(v == v)) return 0;
        if (v >= 2147483647.0) return 2147483647;
        if (v <= -2147483648.0) return static_cast<int32_t>(-2147483647 - 1);
        return static_cast<int32_t>(v);
    };
    resolutionX = cut(resolution->x);
    resolutionY = cut(resolution->y);
    resolutionUnit = resolution->unit;
}

PXTiffWriter* CreateTiffWriter(CPXIO* destination, uint32_t flags, OperationStatus& st) {
    PXTiffWriter* writer = new (std::nothrow) PXTiffWriter;
    if (!writer) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    writer->destination = destination;
    writer->handle = OpenTiffOnSource(destination, (flags & px::kTiffWriteAppend) ? "a" : "wW");
    if (!writer->handle) {
        delete writer;
        return px::FailNull(st, PX_ERR_TIFFLIB);
    }
    // Registration comes last, so a writer whose handle failed to open never appears in the set.
    std::lock_guard<std::mutex> lock(gWritersLock);
    LiveWriters().insert(writer);
    return writer;
}

bool DestroyTiffWriter(PXTiffWriter* writer) {
    if (!writer) return false;
    {
        // The writer leaves the set before teardown starts, so IsLiveTiffWriter refuses it from
        // then on. The inner scope releases the lock before TIFFClose, whose output would
        // otherwise hold up other threads.
        std::lock_guard<std::mutex> lock(gWritersLock);
        LiveWriters().erase(writer);
    }
    if (writer->handle) TIFFClose(writer->handle);
    delete writer;
    return true;
}

bool SetTiffDepthTags(TiffWriteOp& op, TIFF* tif, uint32_t bitsPerPixel, const RGBQUAD* palette,
                      uint32_t compression, uint32_t flags) {
    if (!px::IsTiffWriteDepth(bitsPerPixel)) return false;
    // From here on `written` is what the file will really use, and the codec tags below must test
    // it rather than the request.
    const uint32_t written = CompressionForDepth(bitsPerPixel, compression);
    uint16_t samples = 1, bits = 8, photometric = PHOTOMETRIC_MINISBLACK;
    bool colorMap = false;
    switch (bitsPerPixel) {
        case 1:
            bits = 1;
            photometric = (flags & px::kTiffWriteMinIsBlack) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
            break;
        case 4:
        case 8:
            bits = static_cast<uint16_t>(bitsPerPixel);
            // Gray pages carry no colour map, so the palette is ignored here. The pixels are not
            // converted; the tag just tells readers how to interpret them.
            if (compression == COMPRESSION_JPEG || (flags & px::kTiffWriteGray)) {
                photometric = PHOTOMETRIC_MINISBLACK;
            } else {
                photometric = PHOTOMETRIC_PALETTE;
                colorMap = true;
            }
            break;
        case 16: bits = 16; break;
        case 24: samples = 3; photometric = PHOTOMETRIC_RGB; break;
        case 32: samples = 4; break;
        case 48: samples = 3; bits = 16; photometric = PHOTOMETRIC_RGB; break;
        case 64: samples = 4; bits = 16; break;
    }
    // Settles the photometric for 32 and 64 bits, whose cases above leave it at the default.
    if (samples == 4) photometric = (flags & px::kTiffWriteCmyk) ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(written));
    // libtiff takes the map's length from the bits per sample already set (16 entries for 4 bits,
    // 256 for 8), so this must follow that tag.
    if (colorMap) SetColorMap(op, tif, palette, bitsPerPixel == 4 ? 16 : 256);
    if (samples == 4) {
        if (flags & px::kTiffWriteCmyk) {
            TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
        } else {
            // Labels the fourth sample as premultiplied alpha; nothing is multiplied here. libtiff
            // checks the count against the samples per pixel, so that tag has to be set earlier.
            // With CMYK the fourth sample is an ink, so there is no extra one.
            const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
    }
    // The JPEG tags exist on the handle only once its compression is set to JPEG, hence their
    // place after that tag.
    if (written == COMPRESSION_JPEG && bitsPerPixel >= 4 && bitsPerPixel <= 32) {
        ThreadState* ts = GetThreadState();
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(ts ? ts->tiffWrite.jpegQuality : 75));
        // Mode 0 keeps no shared tables, so each strip or tile carries its own.
        TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
    }
    // libtiff differences only 8-, 16- and 32-bit samples: a 4-bit page asked
    // for the predictor is written without it rather than not at all.
    if (bits >= 8 && (flags & px::kTiffWritePredictor) && In(written, {5, 8, 32946}))
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    return true;
}

void SetTiffCommonTags(TiffWriteOp& op, TIFF* tif, uint32_t width, uint32_t height, uint32_t /*compression*/,
                       uint32_t flags) {
    ThreadState* ts = GetThreadState();
    static TiffWriteSettings defaults;
    const TiffWriteSettings& s = ts ? ts->tiffWrite : defaults;

    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(s.orientation));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(op.resolutionUnit));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(static_cast<uint32_t>(op.resolutionX)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(static_cast<uint32_t>(op.resolutionY)));
    TIFFSetField(tif, TIFFTAG_SOFTWARE, s.softwareSet ? s.software.c_str() : px::DefaultTiffSoftwareText());

    uint16_t written = COMPRESSION_NONE;
    // Read from the handle because SetTiffDepthTags may have replaced the requested scheme.
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &written);
    if (!(flags & px::kTiffWriteTiles)) {
        uint32_t rows = 0;
        if (written == COMPRESSION_JPEG) {
            // A JPEG page becomes one strip covering the full height, whatever strip size the
            // thread has set.
            rows = height;
        } else if (s.stripSize == -1) {
            // libtiff derives this from the bytes in a row, so width, depth and samples must
            // already be set.
            rows = TIFFDefaultStripSize(tif, 0);
        } else {
            rows = static_cast<uint32_t>(s.stripSize);
        }
        // A strip needs at least one row; a setting of 0 ends up as 1.
        if (rows < 1) rows = 1;
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    } else {
        uint32_t tw = s.tileWidth, th = s.tileHeight;
        // Adjusts both values in place: zero becomes libtiff's default, and others are rounded up
        // to a multiple of 16, so 100 becomes 112.
        TIFFDefaultTileSize(tif, &tw, &th);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
    }

    // The thread's metadata blocks: [0] Photoshop, [1] annotations, [2] XMP, [3] IPTC.
    const PXArray<unsigned char>& psd = s.binaryTags[0];
    const PXArray<unsigned char>& annotations = s.binaryTags[1];
    const PXArray<unsigned char>& xmp = s.binaryTags[2];
    const PXArray<unsigned char>& iptc = s.binaryTags[3];
    if (!xmp.Empty()) TIFFSetField(tif, TIFFTAG_XMLPACKET, xmp.Count(), xmp.Data());
    if (!annotations.Empty()) TIFFSetField(tif, 32932, annotations.Count(), annotations.Data());
    if (!iptc.Empty()) {
        // libtiff builds differ in how they hold this tag: as bytes, or as
        // 32-bit values counted in values. The count is taken in the unit of
        // the handle's own description, over a zero-padded copy, so libtiff
        // never reads past the block either way.
        const TIFFField* field = TIFFFieldWithTag(tif, TIFFTAG_RICHTIFFIPTC);
        const int unit = field ? TIFFFieldSetGetSize(field) : 4;
        const uint32_t size = unit > 1 ? static_cast<uint32_t>(unit) : 1u;
        // Rounds up to whole units: 10 bytes in units of 4 give (10 + 3) / 4 = 3, a 12-byte copy
        // ending in two zeros. The 64-bit sum cannot wrap for sizes near the 32-bit limit.
        const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(iptc.Count()) + size - 1) / size);
        std::vector<uint8_t> padded(static_cast<size_t>(count) * size, 0);
        std::memcpy(padded.data(), iptc.Data(), iptc.Count());
        TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, count, padded.data());
    }
    if (ts && !ts->outputIccProfile.Empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, ts->outputIccProfile.Count(), ts->outputIccProfile.Data());
    if (!psd.Empty()) TIFFSetField(tif, TIFFTAG_PHOTOSHOP, psd.Count(), psd.Data());
}

BOOL InitTiffWriter(TiffWriteOp& op, PXTiffWriter* writer, uint32_t width, uint32_t height, const RGBQUAD* palette,
                    uint32_t bitsPerPixel, uint32_t compression, const ResolutionInfo* resolution, uint32_t flags) {
    if (width == 0 || height == 0) {
        op.status.error = PX_ERR_BADARG;
        return FALSE;
    }
    op.SetResolution(resolution);
    writer->width = width;
    writer->height = height;
    writer->bitsPerPixel = bitsPerPixel;
    writer->flags = flags;
    writer->tiled = (flags & px::kTiffWriteTiles) ? 1 : 0;
    // Restarts row counting for the new page.
    writer->line = 0;
    writer->stride = 0;
    if (!SetTiffDepthTags(op, writer->handle, bitsPerPixel, palette, compression, flags)) {
        // The caller's pointer is dangling after this. A zero size reports the same error but
        // keeps the writer, so the error code alone does not tell whether it survived.
        DestroyTiffWriter(writer);
        op.status.error = PX_ERR_BADARG;
        return FALSE;
    }
    SetTiffCommonTags(op, writer->handle, width, height, compression, flags);
    return TRUE;
}
