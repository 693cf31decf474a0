/*
 * Decodes strips, tiles or whole images of many TIFF layouts into 32-bit pixels with red in the
 * lowest byte. Begin reads the tags, refuses unsupported layouts, and chooses a Kind together with
 * the lookup tables it needs. ReadRegion then either decodes the covering blocks itself and
 * converts them row by row with the function PutFor selects, or hands the region to libtiff's RGBA
 * interface. Both ways deliver rows in stored order; the strip and tile readers afterwards flip
 * them to a lower-left origin. Results are 1 for success, 0 for failure and -1 for a cancelled
 * read, whose code is left in the handle's extras.
 */
#include "codecs/tiff/tiff_rgba.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "codecs/tiff/tiff_glue.h"
#include "core/checked_size.h"
#include "core/errors.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Each argument must already be within 0 to 255, as nothing is masked. Pack(255, 0, 0, 255) gives
// 0xFF0000FF, the same layout that libtiff's RGBA interface delivers.
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

// 16-bit samples become bytes by rounding v * 255 / 65535.
inline uint32_t To8(uint32_t v) { return (v * 255u + 32767u) / 65535u; }

// The attribute lets the compiler check the arguments against the format string at each call.
void Report(TIFF* tif, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Report(TIFF* tif, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in it is not taken as a format again.
    // Text beyond 511 characters is cut off by vsnprintf.
    TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "%s", text);
}

const char* PhotometricName(uint16_t p) {
    switch (p) {
        case PHOTOMETRIC_MINISWHITE: return "MinIsWhite";
        case PHOTOMETRIC_MINISBLACK: return "MinIsBlack";
        case PHOTOMETRIC_PALETTE: return "Palette";
        case PHOTOMETRIC_RGB: return "RGB";
        case PHOTOMETRIC_SEPARATED: return "Separated";
        case PHOTOMETRIC_YCBCR: return "YCbCr";
        default: return "Photometric";
    }
}

// Where the samples of one row of a block start: one pointer per channel and
// the step between pixels in samples (the samples per pixel for contiguous
// data, 1 for planes).
struct ChannelRow {
    const uint8_t* base[5] = {};
    uint32_t step = 1;
    // Set for every row but needed only below 8 bits, where a column may start inside a byte. For
    // wider samples the base pointers already include the column, and adding it again would shift
    // the row twice.
    uint32_t firstCol = 0;  // column of the first pixel within the block (bit-packed rows)
};

// Begin picks the value once per image, and PutFor maps it to a row function. A new kind needs an
// entry in both, plus a channel count that matches the base pointers its function reads.
enum class Kind {
    kMapBits,       // gray or palette of 1, 2, 4 or 8 bits through a 256-entry table
    kGray16,        // 16-bit gray through the table (high byte)
    kGrayAlpha8,    // gray + alpha bytes, gray through the table
    kPaletteAlpha8, // palette colour, alpha from the second byte
    kRgb8,
    kRgba8,         // associated alpha: stored as is
    kRgbUa8,        // unassociated alpha: premultiplied
    kRgb16,
    kRgba16,
    kRgbUa16,
    kCmyk8,         // converted to RGB
    kCmykKeep8,     // C, M, Y, K as stored
    kLibtiff,       // libtiff's own RGBA interface
};

// The premultiplication table alone takes 64 KB, so the public functions put this struct on the
// heap. Its contents are undefined until BuildPremul has run, which Begin does for RGB with
// unassociated alpha.
struct Decoder {
    TIFF* tif = nullptr;
    TiffHandleExtras* extras = nullptr;
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = 1;
    uint16_t extraCount = 0;
    // The array belongs to libtiff's handle, so it is not freed here and must not be used after
    // the directory changes.
    const uint16_t* extraTypes = nullptr;
    int alphaKind = 0;  // 0 none, 1 associated, 2 unassociated
    bool tiled = false;
    uint32_t blockW = 0, blockH = 0;
    Kind kind = Kind::kRgb8;
    // For separate planes this is also the number of planes that get decoded.
    uint32_t channels = 3;  // channel pointers a row needs
    uint32_t table[256] = {};
    uint8_t premul[256 * 256];
    bool premulReady = false;
};

bool ReadBasicTags(TIFF* tif, Decoder& d) {
    d.tif = tif;
    d.extras = GetTiffExtras(tif);
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height)) {
        Report(tif, "Missing needed %s tag", "ImageLength");
        return false;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &d.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &d.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &d.extraCount, &d.extraTypes);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric)) {
        // Without the tag the colour channels decide: four samples with one extra leave 3, taken
        // as RGB, and one channel is taken as gray. Other counts are ambiguous and refused.
        switch (d.spp - d.extraCount) {
            case 1: d.photometric = PHOTOMETRIC_MINISBLACK; break;
            case 3: d.photometric = PHOTOMETRIC_RGB; break;
            default:
                Report(tif, "Missing needed %s tag", "PhotometricInterpretation");
                return false;
        }
    }
    d.tiled = TIFFIsTiled(tif) != 0;
    if (d.tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &d.blockW) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &d.blockH) ||
            d.blockW == 0 || d.blockH == 0) {
            Report(tif, "Missing needed %s tag", "TileWidth");
            return false;
        }
    } else {
        uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        d.blockW = d.width;
        // The default for a missing tag is a huge number, which ends up here as one strip of the
        // full height.
        d.blockH = (rps == 0 || rps > d.height) ? d.height : rps;
        // Block heights serve as divisors in the region and strip code, so zero must not remain
        // even for an image without rows.
        if (d.blockH == 0) d.blockH = 1;
    }
    return true;
}

// The alpha kind of the first extra sample; one of no stated kind takes the
// handle's alphaMode when the pixel has at most three samples.
int AlphaKindOf(const Decoder& d) {
    // Only the first extra sample is looked at. As an example, gray plus one unspecified sample
    // with alphaMode 2 counts as unassociated alpha, while RGB plus an unspecified sample has four
    // samples and counts as associated whatever the mode.
    if (d.extraCount == 0 || !d.extraTypes) return 0;
    switch (d.extraTypes[0]) {
        case EXTRASAMPLE_ASSOCALPHA: return 1;
        case EXTRASAMPLE_UNASSALPHA: return 2;
        case EXTRASAMPLE_UNSPECIFIED:
            if (d.spp > 3) return 1;
            if (d.extras && (d.extras->alphaMode == 1 || d.extras->alphaMode == 2)) return d.extras->alphaMode;
            return 0;
        default: return 0;
    }
}

// True means that libtiff's RGBA interface does the conversion. YCbCr stays with our own decoder
// only when it is contiguous JPEG, because libjpeg can then deliver RGB; Begin relies on this to
// switch the colour mode.
bool IsLibtiffPhotometric(const Decoder& d) {
    if (d.photometric == PHOTOMETRIC_YCBCR) {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(d.tif, TIFFTAG_COMPRESSION, &compression);
        return compression != COMPRESSION_JPEG || d.planar != PLANARCONFIG_CONTIG;
    }
    return d.photometric != PHOTOMETRIC_MINISWHITE && d.photometric != PHOTOMETRIC_MINISBLACK &&
           d.photometric != PHOTOMETRIC_PALETTE && d.photometric != PHOTOMETRIC_RGB &&
           d.photometric != PHOTOMETRIC_SEPARATED;
}

// Judges by the tags alone and decodes nothing; each refusal is reported through libtiff's error
// handler. Begin sets further limits, such as 8 or 16 bits for RGB.
bool CheckOK(const Decoder& d) {
    TIFF* tif = d.tif;
    if (IsLibtiffPhotometric(d)) {
        char emsg[1024];
        if (!TIFFRGBAImageOK(tif, emsg)) {
            Report(tif, "%s", emsg);
            return false;
        }
        return true;
    }
    switch (d.bps) {
        case 1: case 2: case 4: case 8: case 16: break;
        default:
            Report(tif, "Sorry, can not handle images with %d-bit samples", d.bps);
            return false;
    }
    // Kept signed, so that a file claiming more extra samples than samples gives a negative number
    // and fails the test for three colours instead of wrapping to a large one.
    const int colorChannels = d.spp - d.extraCount;
    switch (d.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            // PutMapBits steps from one packed sample to the next and cannot skip others in
            // between, so small samples must stand alone in their row.
            if (d.planar == PLANARCONFIG_CONTIG && d.spp != 1 && d.bps < 8) {
                Report(tif, "Sorry, can not handle contiguous data with %s=%d, and %s=%d and Bits/Sample=%d",
                       "Photometric", d.photometric, "Samples/pixel", d.spp, d.bps);
                return false;
            }
            break;
        case PHOTOMETRIC_PALETTE:
            // Contiguous palette data may be a lone index or an index byte followed by one more
            // byte, the form that kPaletteAlpha8 reads.
            if (d.planar == PLANARCONFIG_CONTIG && d.spp != 1 && !(d.spp == 2 && d.bps == 8)) {
                Report(tif, "Sorry, can not handle contiguous data with %s=%d, and %s=%d", PhotometricName(d.photometric),
                       d.photometric, "Samples/pixel", d.spp);
                return false;
            }
            // The colour table has 256 entries, so an index may have no more than 8 bits.
            if (d.bps > 8) {
                Report(tif, "Sorry, can not handle images with %d-bit samples", d.bps);
                return false;
            }
            break;
        case PHOTOMETRIC_YCBCR:
            if (d.bps != 8) {
                Report(tif, "Sorry, can not handle images with %d-bit samples", d.bps);
                return false;
            }
            break;
        case PHOTOMETRIC_RGB:
            if (colorChannels < 3) {
                Report(tif, "Sorry, can not handle RGB image with %s=%d", "Color channels", colorChannels);
                return false;
            }
            break;
        case PHOTOMETRIC_SEPARATED: {
            uint16_t inkset = INKSET_CMYK;
            // A file without the tag counts as CMYK, libtiff's default.
            TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
            if (inkset != INKSET_CMYK) {
                Report(tif, "Sorry, can not handle separated image with %s=%d", "InkSet", inkset);
                return false;
            }
            if (d.spp < 4) {
                Report(tif, "Sorry, can not handle separated image with %s=%d", "Samples/pixel", d.spp);
                return false;
            }
            if (d.bps != 8) {
                Report(tif, "Sorry, can not handle images with %d-bit samples", d.bps);
                return false;
            }
            break;
        }
        default: break;
    }
    return true;
}

// Gray levels of the raw values: value * 255 / max, reversed for MinIsWhite.
void BuildGrayTable(Decoder& d, uint32_t bits) {
    // Bits must not exceed 8, or the loop would run past the 256 entries. With 4 bits the range is
    // 15 and value 5 becomes 5 * 255 / 15 = 85, or 170 when reversed; the largest value maps
    // exactly to 255.
    const uint32_t range = (1u << bits) - 1;
    for (uint32_t v = 0; v <= range; ++v) {
        uint32_t g = (v * 255u) / range;
        if (d.photometric == PHOTOMETRIC_MINISWHITE) g = 255 - g;
        d.table[v] = Pack(g, g, g, 255);
    }
}

bool BuildPaletteTable(Decoder& d) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(d.tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) {
        Report(d.tif, "Missing needed %s tag", "Colormap");
        return false;
    }
    // The file's map holds 2 to the power of the sample depth entries per colour, so 4-bit data
    // fills 16 table entries.
    const uint32_t n = 1u << d.bps;
    // Old writers stored 8-bit values; take them as they are then.
    bool eightBit = true;
    // One component of 256 or more in any entry marks the whole map as 16-bit; the scale is not
    // decided entry by entry.
    for (uint32_t i = 0; i < n; ++i)
        if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256) eightBit = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (eightBit)
            d.table[i] = Pack(r[i], g[i], b[i], 255);
        else
            d.table[i] = Pack(r[i] >> 8, g[i] >> 8, b[i] >> 8, 255);
    }
    return true;
}

// Row a of the table holds every colour value scaled by alpha a and rounded: for a = 128, value
// 200 becomes (25600 + 127) / 255 = 100. Alpha 255 returns values unchanged and alpha 0 gives 0.
void BuildPremul(Decoder& d) {
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t v = 0; v < 256; ++v) d.premul[a * 256 + v] = static_cast<uint8_t>((v * a + 127) / 255);
    d.premulReady = true;
}

// Prepares a Decoder for ReadRegion, which relies on the kind, channel count and tables set here.
// On false the decoder must not be used for reading.
bool Begin(TIFF* tif, Decoder& d) {
    if (!ReadBasicTags(tif, d) || !CheckOK(d)) return false;
    // The mode has to be set before ReadRegionOwn asks for block and row sizes, since libtiff's
    // sizes for subsampled JPEG data depend on it. With photometric then changed to RGB, the next
    // test no longer chooses libtiff's interface and the RGB case below applies.
    if (d.photometric == PHOTOMETRIC_YCBCR && !IsLibtiffPhotometric(d)) {
        // libjpeg converts to RGB for us.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        d.photometric = PHOTOMETRIC_RGB;
    }
    if (IsLibtiffPhotometric(d)) {
        d.kind = Kind::kLibtiff;
        return true;
    }
    d.alphaKind = AlphaKindOf(d);
    switch (d.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (d.planar == PLANARCONFIG_CONTIG && d.spp > 1 && !(d.spp == 2 && d.bps == 8)) {
                Report(tif, "Sorry, can not handle contiguous data with %s=%d, and %s=%d and Bits/Sample=%d",
                       "Photometric", d.photometric, "Samples/pixel", d.spp, d.bps);
                return false;
            }
            if (d.bps == 16) {
                // The table is built for 8 bits although the samples have 16, because PutGray16
                // looks up only the high byte.
                BuildGrayTable(d, 8);
                d.kind = Kind::kGray16;
                d.channels = 1;
            } else if (d.bps == 8 && d.spp >= 2 && (d.alphaKind == 1 || d.alphaKind == 2)) {
                BuildGrayTable(d, 8);
                d.kind = Kind::kGrayAlpha8;
                d.channels = 2;
            } else {
                // Gray with a second sample that is not alpha lands here too. In contiguous 8-bit
                // data the step of 2 passes over that sample.
                BuildGrayTable(d, d.bps);
                d.kind = Kind::kMapBits;
                d.channels = 1;
            }
            return true;
        case PHOTOMETRIC_PALETTE:
            if (!BuildPaletteTable(d)) return false;
            if (d.spp >= 2) {
                // An index with a second sample needs 8 bits and a usable alpha kind. Otherwise
                // contiguous data is refused, while separate planes can still be read because the
                // index plane stands by itself.
                if (d.bps != 8 || (d.alphaKind != 1 && d.alphaKind != 2)) {
                    if (d.planar == PLANARCONFIG_CONTIG) {
                        Report(tif, "Sorry, can not handle image");
                        return false;
                    }
                    d.kind = Kind::kMapBits;  // planes: the index plane alone
                    d.channels = 1;
                    return true;
                }
                d.kind = Kind::kPaletteAlpha8;
                d.channels = 2;
            } else {
                d.kind = Kind::kMapBits;
                d.channels = 1;
            }
            return true;
        case PHOTOMETRIC_RGB:
            if (d.bps != 8 && d.bps != 16) {
                Report(tif, "Sorry, can not handle images with %d-bit samples", d.bps);
                return false;
            }
            if (d.alphaKind == 0) {
                // Further samples are ignored: contiguous rows step over them and separate planes
                // beyond the third are not decoded.
                d.kind = d.bps == 8 ? Kind::kRgb8 : Kind::kRgb16;
                d.channels = 3;
            } else {
                if (d.alphaKind == 1)
                    d.kind = d.bps == 8 ? Kind::kRgba8 : Kind::kRgba16;
                else
                    d.kind = d.bps == 8 ? Kind::kRgbUa8 : Kind::kRgbUa16;
                if (d.alphaKind == 2) BuildPremul(d);
                // The fourth channel exists for certain: CheckOK demanded three colour channels,
                // and an alpha kind other than 0 requires at least one extra sample.
                d.channels = 4;
            }
            return true;
        case PHOTOMETRIC_SEPARATED:
            // Both kinds read the same four samples; the handle's option decides only whether they
            // are converted or packed as they are.
            d.kind = (d.extras && d.extras->keepCmyk) ? Kind::kCmykKeep8 : Kind::kCmyk8;
            d.channels = 4;
            return true;
        default:
            Report(tif, "Sorry, can not handle image");
            return false;
    }
}

// ---- row conversions (one call per row of a block) ----

void PutMapBits(const Decoder& d, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t* s = r.base[0];
    // At 8 bits the base already points at the first wanted pixel, so firstCol plays no part and
    // only the step counts.
    if (d.bps == 8) {
        const uint32_t step = r.step;
        for (uint32_t i = 0; i < count; ++i) dst[i] = d.table[s[static_cast<size_t>(i) * step]];
        return;
    }
    const uint32_t bits = d.bps;
    const uint32_t mask = (1u << bits) - 1;
    // Counts bits from the start of the row, highest bit of a byte first. With 4-bit samples and
    // firstCol 1, bit is 4 and the shift 8 - 4 - 4 = 0, the low half of byte 0; the next pixel is
    // at bit 8, the high half of byte 1.
    size_t bit = static_cast<size_t>(r.firstCol) * bits;
    for (uint32_t i = 0; i < count; ++i, bit += bits) {
        const uint32_t shift = 8 - bits - static_cast<uint32_t>(bit & 7);
        dst[i] = d.table[(s[bit >> 3] >> shift) & mask];
    }
}

// Samples arrive in the machine's byte order from libtiff, so the shift takes the more significant
// byte: 0x80FF looks up entry 0x80.
void PutGray16(const Decoder& d, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(r.base[0]);
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) dst[i] = d.table[s[static_cast<size_t>(i) * step] >> 8];
}

void PutGrayAlpha8(const Decoder& d, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t* g = r.base[0];
    const uint8_t* a = r.base[1];
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        // Table entries carry alpha 255, which is masked out to make room for the file's alpha.
        // The gray is not multiplied by it, whichever alpha kind was found.
        dst[i] = (d.table[g[o]] & 0x00FFFFFFu) | (static_cast<uint32_t>(a[o]) << 24);
    }
}

void PutPaletteAlpha8(const Decoder& d, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t* p = r.base[0];
    const uint8_t* a = r.base[1];
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        // As with gray and alpha, the colour keeps its palette value and only the top byte
        // changes.
        dst[i] = (d.table[p[o]] & 0x00FFFFFFu) | (static_cast<uint32_t>(a[o]) << 24);
    }
}

void PutRgb8(const Decoder&, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t *rp = r.base[0], *gp = r.base[1], *bp = r.base[2];
    const uint32_t step = r.step;
    // Shortcut for tightly packed three-sample pixels; the result equals that of the loop below,
    // which also serves separate planes (step 1) and pixels with ignored extra samples.
    if (step == 3 && gp == rp + 1 && bp == rp + 2) {
        for (uint32_t i = 0; i < count; ++i, rp += 3) dst[i] = rp[0] | (rp[1] << 8) | (rp[2] << 16) | kOpaque;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        dst[i] = Pack(rp[o], gp[o], bp[o], 255);
    }
}

void PutRgba8(const Decoder&, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t *rp = r.base[0], *gp = r.base[1], *bp = r.base[2], *ap = r.base[3];
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        dst[i] = Pack(rp[o], gp[o], bp[o], ap[o]);
    }
}

void PutRgbUa8(const Decoder& d, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t *rp = r.base[0], *gp = r.base[1], *bp = r.base[2], *ap = r.base[3];
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        // Selects the table row for this pixel's alpha, so each colour costs one lookup. The alpha
        // itself is stored unscaled.
        const uint8_t* m = d.premul + ap[o] * 256;
        dst[i] = Pack(m[rp[o]], m[gp[o]], m[bp[o]], ap[o]);
    }
}

// The index counts 16-bit samples, whereas the base pointer was placed by a byte offset in
// ReadRegionOwn.
inline uint32_t Sample16(const uint8_t* base, size_t index) {
    return reinterpret_cast<const uint16_t*>(base)[index];
}

void PutRgb16(const Decoder&, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        dst[i] = Pack(To8(Sample16(r.base[0], o)), To8(Sample16(r.base[1], o)), To8(Sample16(r.base[2], o)), 255);
    }
}

void PutRgba16(const Decoder&, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        dst[i] = Pack(To8(Sample16(r.base[0], o)), To8(Sample16(r.base[1], o)), To8(Sample16(r.base[2], o)),
                      To8(Sample16(r.base[3], o)));
    }
}

void PutRgbUa16(const Decoder& d, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        // Alpha and colours are brought to 8 bits before the multiplication, because the table has
        // 256 levels for each.
        const uint32_t a = To8(Sample16(r.base[3], o));
        const uint8_t* m = d.premul + a * 256;
        dst[i] = Pack(m[To8(Sample16(r.base[0], o))], m[To8(Sample16(r.base[1], o))], m[To8(Sample16(r.base[2], o))], a);
    }
}

void PutCmyk8(const Decoder&, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t *cp = r.base[0], *mp = r.base[1], *yp = r.base[2], *kp = r.base[3];
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        // K is turned into the remaining brightness, which scales each inverted ink. With C = 51,
        // M = 0 and K = 55, k is 200, red 200 * 204 / 255 = 160 and green 200; K = 255 gives black
        // whatever the other inks are.
        const uint32_t k = 255 - kp[o];
        dst[i] = Pack((k * (255 - cp[o])) / 255, (k * (255 - mp[o])) / 255, (k * (255 - yp[o])) / 255, 255);
    }
}

void PutCmykKeep8(const Decoder&, const ChannelRow& r, uint32_t count, uint32_t* dst) {
    const uint8_t *cp = r.base[0], *mp = r.base[1], *yp = r.base[2], *kp = r.base[3];
    const uint32_t step = r.step;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = static_cast<size_t>(i) * step;
        // K takes the byte where other kinds store alpha, so whoever turns keepCmyk on must not
        // treat the top byte as opacity.
        dst[i] = Pack(cp[o], mp[o], yp[o], kp[o]);
    }
}

using PutRow = void (*)(const Decoder&, const ChannelRow&, uint32_t, uint32_t*);

// The null result for kLibtiff must not be reached in use: ReadRegion sends that kind elsewhere
// before this function is called.
PutRow PutFor(Kind k) {
    switch (k) {
        case Kind::kMapBits: return PutMapBits;
        case Kind::kGray16: return PutGray16;
        case Kind::kGrayAlpha8: return PutGrayAlpha8;
        case Kind::kPaletteAlpha8: return PutPaletteAlpha8;
        case Kind::kRgb8: return PutRgb8;
        case Kind::kRgba8: return PutRgba8;
        case Kind::kRgbUa8: return PutRgbUa8;
        case Kind::kRgb16: return PutRgb16;
        case Kind::kRgba16: return PutRgba16;
        case Kind::kRgbUa16: return PutRgbUa16;
        case Kind::kCmyk8: return PutCmyk8;
        case Kind::kCmykKeep8: return PutCmykKeep8;
        default: return nullptr;
    }
}

// The code in the extras lets a caller tell a cancelled read from a decoding failure; -1 is what
// the read functions pass upwards.
int Cancelled(const Decoder& d) {
    if (d.extras) d.extras->cancelCode = PX_ERR_CANCELLED;
    return -1;
}

// A nonzero answer from the handle's callback asks to stop. Without extras or a callback the read
// simply goes on.
bool AskProgress(const Decoder& d, uint32_t done, uint32_t total) {
    return d.extras && d.extras->progressProc && d.extras->progressProc(done, total, d.extras->progressUser) != 0;
}

// Reads the region (x0, y0, w, h) of the image into dst (rows dstStride
// pixels apart, stored order) from our own decoding: the blocks covering
// it, every plane needed, then the row conversion. Progress after each band
// of blocks.
int ReadRegionOwn(Decoder& d, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t* dst, size_t dstStride) {
    TIFF* tif = d.tif;
    const bool separate = d.planar == PLANARCONFIG_SEPARATE && d.spp > 1;
    // Contiguous data has its channels in one buffer; separate data needs a buffer for each
    // channel, with plane number and channel number being the same.
    const uint32_t planes = separate ? d.channels : 1;
    const tmsize_t blockSize = d.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    if (blockSize <= 0) return 0;
    const tmsize_t rowBytes = d.tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    if (rowBytes <= 0) return 0;
    // A row of the block must hold blockW pixels of the samples we read.
    uint64_t needRowBits = 0;
    // Guards the row functions, which index by pixel without a bounds test. For 1000 pixels of
    // three 8-bit samples the row must offer 24000 bits, so libtiff's row size has to be at least
    // 3000 bytes.
    if (!CheckedMul<uint64_t>(d.blockW, static_cast<uint64_t>(d.bps) * (separate ? 1 : d.spp), &needRowBits) ||
        static_cast<uint64_t>(rowBytes) * 8 < needRowBits) {
        Report(tif, "Sorry, can not handle image");
        return 0;
    }
    const uint32_t rowsInBuffer = static_cast<uint32_t>(
        std::min<uint64_t>(d.blockH, static_cast<uint64_t>(blockSize) / static_cast<uint64_t>(rowBytes)));
    std::vector<std::unique_ptr<uint8_t[]>> buffers(planes);
    for (auto& b : buffers) {
        if (static_cast<uint64_t>(blockSize) < kGlobalAllocLimit)
            b.reset(new (std::nothrow) uint8_t[static_cast<size_t>(blockSize)]);
        if (!b) {
            Report(tif, "No space for %s buffer", d.tiled ? "tile" : "strip");
            return 0;
        }
    }
    const PutRow put = PutFor(d.kind);
    const uint32_t bytesPerSample = d.bps == 16 ? 2 : 1;
    const uint32_t yEnd = y0 + h, xEnd = x0 + w;
    // Starts at the block that contains y0: for y0 = 70 and blocks of 64 rows that is row 64. The
    // 64-bit counter cannot wrap when the last block reaches past the 32-bit range.
    for (uint64_t by64 = (y0 / d.blockH) * d.blockH; by64 < yEnd; by64 += d.blockH) {
        const uint32_t by = static_cast<uint32_t>(by64);
        for (uint64_t bx64 = (x0 / d.blockW) * d.blockW; bx64 < xEnd; bx64 += d.blockW) {
            const uint32_t bx = static_cast<uint32_t>(bx64);
            for (uint32_t p = 0; p < planes; ++p) {
                tmsize_t got;
                if (d.tiled)
                    got = TIFFReadTile(tif, buffers[p].get(), bx, by, 0, static_cast<uint16_t>(p));
                else
                    got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, by, static_cast<uint16_t>(p)),
                                               buffers[p].get(), blockSize);
                // The first block that fails ends the read, unlike ForEachTiffBlock, which carries
                // on with zeros. Rows converted earlier remain in dst.
                if (got < 0) return 0;  // stop on error
                // A block that decoded short leaves no stale bytes behind.
                if (got < blockSize)
                    std::memset(buffers[p].get() + got, 0, static_cast<size_t>(blockSize - got));
            }
            // The next lines cut the block to the region. With tiles 64 wide, x0 = 80 and w = 100,
            // the first tile begins at 64 and gives columns 80 to 127, so firstCol is 16.
            const uint32_t rowFrom = by < y0 ? y0 : by;
            const uint32_t rowTo = static_cast<uint32_t>(std::min<uint64_t>(by64 + d.blockH, yEnd));
            const uint32_t colFrom = bx < x0 ? x0 : bx;
            const uint32_t colTo = static_cast<uint32_t>(std::min<uint64_t>(bx64 + d.blockW, xEnd));
            const uint32_t firstCol = colFrom - bx;
            for (uint32_t y = rowFrom; y < rowTo; ++y) {
                // The buffer may hold fewer rows than the nominal block height; converting further
                // would read past its end. Such rows of dst stay as the caller left them.
                if (y - by >= rowsInBuffer) break;
                const size_t rowOffset = static_cast<size_t>(y - by) * static_cast<size_t>(rowBytes);
                ChannelRow r;
                r.firstCol = firstCol;
                // Below 8 bits the pointers stay at the start of the row and firstCol does the
                // positioning, since a column offset need not be a whole number of bytes.
                if (separate) {
                    r.step = 1;
                    for (uint32_t c = 0; c < d.channels; ++c)
                        r.base[c] = buffers[c].get() + rowOffset +
                                    (d.bps < 8 ? 0 : static_cast<size_t>(firstCol) * bytesPerSample);
                } else {
                    r.step = d.spp;
                    const uint8_t* row = buffers[0].get() + rowOffset;
                    for (uint32_t c = 0; c < d.channels; ++c)
                        r.base[c] = d.bps < 8 ? row
                                              : row + (static_cast<size_t>(firstCol) * d.spp + c) * bytesPerSample;
                }
                // The target position is relative to the region, not the image, so dst needs room
                // only for h rows of dstStride pixels.
                put(d, r, colTo - colFrom, dst + static_cast<size_t>(y - y0) * dstStride + (colFrom - x0));
            }
        }
        // The first band may start above the region and is then reported as row 0. The value is
        // the band's first row, so it stays below h even after the last band.
        const uint32_t bandFirst = by < y0 ? 0 : by - y0;
        if (AskProgress(d, bandFirst, h)) return Cancelled(d);
    }
    return 1;
}

// The same region through libtiff's RGBA interface, one band of blocks at a
// time; rows asked top-left so that they come in stored order for
// orientations 1 to 4.
int ReadRegionLibtiff(Decoder& d, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t* dst,
                      size_t dstStride) {
    // Serves the photometrics our row functions do not cover. Once TIFFRGBAImageBegin has
    // succeeded, each way out has to pass through TIFFRGBAImageEnd to release what img holds.
    TIFF* tif = d.tif;
    char emsg[1024];
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) {
        Report(tif, "%s", emsg);
        return 0;
    }
    // libtiff takes orientations 5 to 8 as 1 to 4 (it does not transpose):
    // asking for the file's own corner gives the stored order.
    uint16_t corner = d.orientation;
    if (corner >= 5 && corner <= 8) corner = static_cast<uint16_t>(corner - 4);
    img.req_orientation = (corner >= 1 && corner <= 4) ? corner : ORIENTATION_TOPLEFT;
    // Room for one full block row of the region's width; the loop below takes at most blockH rows
    // at a time.
    std::unique_ptr<uint32_t[]> band(new (std::nothrow) uint32_t[static_cast<size_t>(w) * d.blockH]);
    if (!band) {
        TIFFRGBAImageEnd(&img);
        Report(tif, "No space for %s buffer", "raster");
        return 0;
    }
    int result = 1;
    for (uint32_t y = y0; y < y0 + h;) {
        // Bands end at block borders even when y0 lies inside a block: from y = 70 with blocks of
        // 64 rows the next border is 128, which makes the first band 58 rows. Later bands begin on
        // a border.
        const uint64_t next = (static_cast<uint64_t>(y) / d.blockH + 1) * d.blockH;
        const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(next, static_cast<uint64_t>(y0) + h) - y);
        img.row_offset = static_cast<int>(y);
        img.col_offset = static_cast<int>(x0);
        if (!TIFFRGBAImageGet(&img, band.get(), w, rows)) {
            result = 0;
            break;
        }
        // Copied row by row because the band is packed at w pixels while dst may have a wider
        // stride, as a tile at the right edge does.
        for (uint32_t i = 0; i < rows; ++i)
            std::memcpy(dst + static_cast<size_t>(y - y0 + i) * dstStride, band.get() + static_cast<size_t>(i) * w,
                        static_cast<size_t>(w) * 4);
        if (AskProgress(d, y - y0, h)) {
            // Leaves by break, as the failure above does, so that img is still released before
            // returning.
            result = Cancelled(d);
            break;
        }
        y += rows;
    }
    TIFFRGBAImageEnd(&img);
    return result;
}

// The region must lie inside the image and dst must hold h rows; the public functions see to the
// first by cutting strips and tiles at the image edge.
int ReadRegion(Decoder& d, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t* dst, size_t dstStride) {
    if (d.kind == Kind::kLibtiff) return ReadRegionLibtiff(d, x0, y0, w, h, dst, dstStride);
    return ReadRegionOwn(d, x0, y0, w, h, dst, dstStride);
}

// Flips that bring stored rows to a lower-left origin (orientations 5 to 8
// are taken as 1 to 4: no transposition).
void OrientForLowerLeft(uint16_t orientation, uint32_t* raster, uint32_t w, uint32_t h, size_t stride) {
    bool flipV = false, flipH = false;
    // A lower-left origin puts the bottom row first in memory. Rows stored from the top therefore
    // need the vertical flip, rows stored from the bottom do not, and images stored from the right
    // also need the horizontal one.
    switch (orientation) {
        case ORIENTATION_TOPRIGHT: case ORIENTATION_RIGHTTOP: flipV = flipH = true; break;
        case ORIENTATION_BOTRIGHT: case ORIENTATION_RIGHTBOT: flipH = true; break;
        case ORIENTATION_BOTLEFT: case ORIENTATION_LEFTBOT: break;
        default: flipV = true; break;
    }
    if (flipV) {
        // Swapping stops halfway, so the middle row of an odd height stays in place. Only w pixels
        // of each row move, and what lies between w and the stride is left alone.
        for (uint32_t y = 0; y < h / 2; ++y) {
            uint32_t* a = raster + static_cast<size_t>(y) * stride;
            uint32_t* b = raster + static_cast<size_t>(h - 1 - y) * stride;
            for (uint32_t x = 0; x < w; ++x) std::swap(a[x], b[x]);
        }
    }
    if (flipH) {
        for (uint32_t y = 0; y < h; ++y) {
            uint32_t* a = raster + static_cast<size_t>(y) * stride;
            for (uint32_t x = 0; x < w / 2; ++x) std::swap(a[x], a[w - 1 - x]);
        }
    }
}

}  // namespace

// Answers from the tags without reading pixels; failure to allocate the decoder also counts as no.
bool TiffRgbaImageOK(TIFF* tif) {
    Decoder* d = new (std::nothrow) Decoder;
    if (!d) return false;
    std::unique_ptr<Decoder> own(d);
    return ReadBasicTags(tif, *d) && CheckOK(*d);
}

// The raster must hold width times height pixels. Rows come as the file stores them and the
// orientation tag is not applied. An image without pixels succeeds without touching the raster.
int TiffReadRgbaStored(TIFF* tif, uint32_t* raster) {
    std::unique_ptr<Decoder> d(new (std::nothrow) Decoder);
    if (!d || !raster) return 0;
    if (!Begin(tif, *d)) return 0;
    if (d->width == 0 || d->height == 0) return 1;
    return ReadRegion(*d, 0, 0, d->width, d->height, raster, d->width);
}

int TiffReadRgbaStrip(TIFF* tif, uint32_t row, uint32_t* raster) {
    std::unique_ptr<Decoder> d(new (std::nothrow) Decoder);
    if (!d || !raster) return 0;
    if (TIFFIsTiled(tif)) {
        Report(tif, "Can't use TIFFReadRGBAStrip() with tiled file.");
        return 0;
    }
    if (!Begin(tif, *d)) return 0;
    // Strips are addressed by their first row, so with 32 rows per strip 0, 32 and 64 are accepted
    // and 40 is not.
    if (d->blockH == 0 || row % d->blockH != 0) {
        Report(tif, "Row passed to TIFFReadRGBAStrip() must be first in a strip.");
        return 0;
    }
    if (row >= d->height) return 0;
    // The last strip may be shorter: for height 100 and 32 rows per strip, row 96 gives 4 rows.
    // They are written from the start of the raster, and the space after them is left unchanged.
    const uint32_t rows = (d->height - row) < d->blockH ? d->height - row : d->blockH;
    const int r = ReadRegion(*d, 0, row, d->width, rows, raster, d->width);
    // Only a complete read is flipped; after a failure or a cancelled read the rows stay in stored
    // order.
    if (r == 1) OrientForLowerLeft(d->orientation, raster, d->width, rows, d->width);
    return r;
}

int TiffReadRgbaTile(TIFF* tif, uint32_t col, uint32_t row, uint32_t* raster) {
    std::unique_ptr<Decoder> d(new (std::nothrow) Decoder);
    if (!d || !raster) return 0;
    if (!TIFFIsTiled(tif)) {
        Report(tif, "Can't use TIFFReadRGBATile() with stripped file.");
        return 0;
    }
    if (!Begin(tif, *d)) return 0;
    // Both coordinates must name a tile's corner. Begin has already refused tile sizes of zero, so
    // the divisions hold.
    if (col % d->blockW != 0 || row % d->blockH != 0) {
        Report(tif, "Row/col passed to TIFFReadRGBATile() must be topleft corner of a tile.");
        return 0;
    }
    if (col >= d->width || row >= d->height) return 0;
    const uint32_t tw = d->blockW, th = d->blockH;
    const uint32_t readW = (d->width - col) < tw ? d->width - col : tw;
    const uint32_t readH = (d->height - row) < th ? d->height - row : th;
    // The raster is a full tile even at the image edge; the part without image pixels becomes
    // transparent black. For height 100 and tiles of 64 rows, the tile at row 64 has readH = 36,
    // and its pixels start at raster row 28.
    std::memset(raster, 0, static_cast<size_t>(tw) * th * 4);
    // Read into the bottom rows of the tile raster (lower-left origin), so the
    // part outside the image is the top rows and the right columns.
    uint32_t* at = raster + static_cast<size_t>(th - readH) * tw;
    const int r = ReadRegion(*d, col, row, readW, readH, at, tw);
    // The flips stay within the readW by readH part that holds pixels, with the tile width as
    // stride. Flipping the whole tile would move the padding into the image's place.
    if (r == 1) OrientForLowerLeft(d->orientation, at, readW, readH, tw);
    return r;
}

}  // namespace px
