/*
 * Turns an image source into one global memory block of RGB, RGBA or 1-bit rows, or a packed DIB.
 * ReadImageAnyFormat drives it: a CPXGenericReadBase clears the thread's allocation callbacks,
 * ProbeSource settles the format and runs its dimension query, and the Reader method for the mode
 * calls a px6_ export and converts the result where needed. The block and its size travel in the
 * CPXGenericReadBase, which owns them until Release. Codes come from px6_GetLastError, so one must
 * be fetched before the next export runs. Each query is followed by a rewind to 0, where the
 * format reader then starts.
 */
#include "formats/generic_reader.h"

#include <cstring>
#include <vector>

#include "colour/grayscale.h"
#include "colour/threshold_1bit.h"
#include "core/buffer/pixel_format_conversion.h"
#include "core/checked_size.h"
#include "core/dib/dib_layout.h"
#include "core/errors.h"
#include "formats/format_frame.h"
#include "px6.h"

namespace px {

namespace {

struct FileTypeEntry {
    int32_t fileType;
    GenericFormat format;
};

// Searched by value, so the order of the rows is free. A code without a row, such as 9 or 15,
// comes out as kUnknown. Code 11 is the one way to kQorWithPassword, as no extension maps to it.
constexpr FileTypeEntry kFileTypes[] = {
    {3, GenericFormat::kJpeg},  {1, GenericFormat::kBmp},   {2, GenericFormat::kGif},
    {5, GenericFormat::kPcx},   {4, GenericFormat::kPng},   {6, GenericFormat::kTiff},
    {14, GenericFormat::kTga},  {7, GenericFormat::kWmf},   {8, GenericFormat::kEmf},
    {10, GenericFormat::kPsd},  {13, GenericFormat::kWbmp}, {12, GenericFormat::kQor},
    {11, GenericFormat::kQorWithPassword}, {16, GenericFormat::kPhotoCd}, {20, GenericFormat::kPbm},
    {21, GenericFormat::kPgm},  {22, GenericFormat::kPpm},
};

struct ExtensionEntry {
    const char* extension;
    GenericFormat format;
};

// The entries carry their leading dot because FormatOfExtension compares from the dot onwards.
// Several spellings may share a format, as .tif and .tiff do.
constexpr ExtensionEntry kExtensions[] = {
    {".jpeg", GenericFormat::kJpeg}, {".jpg", GenericFormat::kJpeg}, {".bmp", GenericFormat::kBmp},
    {".gif", GenericFormat::kGif},   {".pcx", GenericFormat::kPcx},  {".png", GenericFormat::kPng},
    {".tif", GenericFormat::kTiff},  {".tiff", GenericFormat::kTiff}, {".tga", GenericFormat::kTga},
    {".wmf", GenericFormat::kWmf},   {".emf", GenericFormat::kEmf},  {".psd", GenericFormat::kPsd},
    {".wbmp", GenericFormat::kWbmp}, {".wbm", GenericFormat::kWbmp}, {".qor", GenericFormat::kQor},
    {".pcd", GenericFormat::kPhotoCd}, {".pbm", GenericFormat::kPbm}, {".pgm", GenericFormat::kPgm},
    {".ppm", GenericFormat::kPpm},
};

// Folds ASCII letters by hand, so the result does not depend on the C locale; other bytes must
// match exactly.
bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    // The loop stops at the first terminator, so the strings are equal only if both end here:
    // ".tif" against ".tiff" compares a terminator with 'f' and fails.
    return *a == *b;
}

// The code the last export called recorded.
uint32_t LastCode() { return static_cast<uint32_t>(px6_GetLastError()); }

// Uses the handle as an address, which holds for fixed global memory; a movable block would need
// GlobalLock first.
uint8_t* BlockData(HGLOBAL block) { return static_cast<uint8_t*>(static_cast<void*>(block)); }

// A zero-filled block of rows * rowBytes, or NULL (*error 1, or 5 when the
// size cannot be a block).
HGLOBAL NewBlock(uint32_t rows, uint64_t rowBytes, uint32_t* error) {
    uint64_t size = 0;
    // CheckedMul catches a product too large for 64 bits, the second test one at or above the
    // allocation limit. 480 rows of 1920 bytes pass as 921600.
    if (!CheckedMul<uint64_t>(rowBytes, rows, &size) || size >= kGlobalAllocLimit) {
        *error = PX_ERR_BADARG;
        return nullptr;
    }
    // An empty image still gets one byte, so a null handle means failure and nothing else.
    HGLOBAL block = AllocGlobalZeroed(size ? size : 1);
    if (!block) *error = PX_ERR_OUTOFMEMORY;
    return block;
}

// What the probe learnt of the file.
struct Probe {
    GenericFormat format = GenericFormat::kUnknown;
    uint32_t depth = 24;     // the file's natural depth
    uint32_t pnmFormat = 0;  // the PNM magic digit
};

// The natural depth and the dimension query of the format. Returns the code
// the query recorded (0 for formats without one).
uint32_t AskDimensions(HPXIO source, Probe* p) {
    DWORD w = 0, h = 0, bits = 0;
    // Stands unless a case below changes it, so a 16-bit BMP counts as 24. The depth is used in
    // two places later: Dib passes it to the PNG and TIFF readers, and OneBit looks for a depth of
    // 1.
    p->depth = 24;
    switch (p->format) {
        case GenericFormat::kJpeg: {
            DWORD space = 0, coding = 0;
            px6_GetJPGDims(source, &w, &h, &bits, &space, &coding, nullptr, 0);
            if (bits <= 8) p->depth = 8;
            return LastCode();
        }
        case GenericFormat::kBmp: {
            LONG bw = 0, bh = 0;
            px6_GetBMPDims(source, &bw, &bh, &bits, nullptr, 0);
            if (bits <= 8) p->depth = bits;
            else if (bits == 32) p->depth = 32;
            return LastCode();
        }
        case GenericFormat::kGif:
            // GIF has no query here, so a damaged file is first noticed when px6_ReadGIF runs.
            p->depth = 8;
            return 0;
        case GenericFormat::kPcx:
            px6_GetPCXDims(source, &w, &h, &bits, nullptr, 0);
            if (bits == 1) p->depth = 1;
            else if (bits <= 8) p->depth = 8;
            return LastCode();
        case GenericFormat::kPng: {
            DWORD type = 0, interlace = 0;
            INT ti = 0, tr = 0, tg = 0, tb = 0, tgray = 0;
            px6_GetPNGDims(source, &w, &h, &bits, &type, &interlace, &ti, &tr, &tg, &tb, &tgray, nullptr, 0);
            // Palette images go up to the next of 1, 4 or 8 bits, so 2 bits become 4. RGBA keeps
            // its alpha depth only at 8 bits per channel; 16-bit RGBA and gray above 1 bit stay at
            // 24.
            if (type == PX6_PNG_PALETTE) p->depth = bits == 1 ? 1 : (bits <= 4 ? 4 : 8);
            else if (type == PX6_PNG_RGBA && bits == 8) p->depth = 32;
            else if (type == PX6_PNG_GRAY && bits == 1) p->depth = 1;
            return LastCode();
        }
        case GenericFormat::kTiff: {
            px6_GetTIFFDims(source, 0, &w, &h, &bits, nullptr, 0);
            // Fetched before the rewind, because px6_Seek is an export too and LastCode reports on
            // the latest one.
            const uint32_t code = LastCode();
            // Depths below 8 other than 1 are raised to 8, so a 4-bit TIFF is read as 8-bit by
            // Dib; a 16-bit or 48-bit one stays at 24.
            if (bits <= 8) p->depth = bits == 1 ? 1 : 8;
            else if (bits == 32) p->depth = 32;
            px6_Seek(source, 0, 0);
            return code;
        }
        case GenericFormat::kTga:
            px6_GetTGADims(source, &w, &h, &bits, 0);
            if (bits <= 8) p->depth = 8;
            else if (bits == 32) p->depth = 32;
            return LastCode();
        case GenericFormat::kPsd: {
            DWORD mode = 0;
            px6_GetPSDDims(source, &w, &h, &bits, &mode, nullptr, 0);
            const uint32_t code = LastCode();
            if (code) return code;
            // The query can succeed on a depth that is still refused here: 48 bits, for instance,
            // ends the whole read with PX_ERR_PSDDEPTH before any pixel is read.
            if (bits == 0 || bits == 1 || bits == 8 || bits == 16) p->depth = 8;
            else if (bits == 24 || bits == 32) p->depth = 24;
            else return PX_ERR_PSDDEPTH;
            return 0;
        }
        case GenericFormat::kWbmp:
            px6_GetWBMPDims(source, &w, &h, 0);
            p->depth = 8;
            return LastCode();
        case GenericFormat::kQor:
            px6_GetQORDims(source, &w, &h, &bits, nullptr, 0);
            if (bits <= 8) p->depth = 8;
            else if (bits == 16 || bits == 32) p->depth = 32;
            return LastCode();
#ifndef _WIN32
        case GenericFormat::kPbm:
        case GenericFormat::kPgm:
        case GenericFormat::kPpm: {
            DWORD maxValue = 0, magic = 0;
            px6_GetPNMDims(source, &w, &h, &maxValue, &magic, 0);
            // Kept for OneBit, which takes a PBM file's own bits only when the digit is 1 or 4.
            p->pnmFormat = magic;
            p->depth = p->format == GenericFormat::kPbm ? 1 : (p->format == GenericFormat::kPgm ? 8 : 24);
            return LastCode();
        }
#endif
        default:  // metafiles and Photo CD have no query
            return 0;
    }
}

// Probe: the format (data first, then the name), refusals, the natural
// depth. The source is at 0 afterwards.
uint32_t ProbeSource(CPXIO* source, Probe* p) {
    px6_Seek(source, 0, 0);
    const auto fileType = static_cast<int32_t>(px6_GuessFileType(source));
    p->format = FormatOfFileType(fileType);
    // The name is asked only when the data says nothing, so a PNG file named photo.jpg is still
    // read as PNG.
    if (p->format == GenericFormat::kUnknown) p->format = FormatOfExtension(source->GetName());
    px6_Seek(source, 0, 0);
    if (p->format == GenericFormat::kUnknown) return PX_ERR_CANTOPEN;
    // Refused at once, before a dimension query is tried on it.
    if (p->format == GenericFormat::kQorWithPassword) return PX_ERR_QORDATA;
#ifdef _WIN32
    // The Windows build has no PNM codec.
    if (p->format == GenericFormat::kPbm || p->format == GenericFormat::kPgm || p->format == GenericFormat::kPpm)
        return PX_ERR_CANTOPEN;
#endif
    const uint32_t code = AskDimensions(source, p);
    px6_Seek(source, 0, 0);
    return code;
}

bool IsFileSource(const CPXIO* source) { return source->Kind() == CPXIO::kKindFile; }

// One format reader's call: sets r's block, size and depth and returns the
// reader's code.
struct Reader {
    CPXIO* source;
    CPXGenericReadBase& r;
    const ThreadState& ts;

    // w and h by reference: they are read after the reader that fills them has run.
    uint32_t Done(HGLOBAL block, const DWORD& w, const DWORD& h, uint32_t bits) {
        // Must come first, while the reader is still the last export called. The block is stored
        // even when the code is not 0, and a null one is stored too, so callers test r.block, not
        // the code, to learn whether there is an image.
        const uint32_t code = LastCode();
        r.block = block;
        r.width = w;
        r.height = h;
        r.bitsPerPixel = bits;
        return code;
    }
    uint32_t JpegFlags(uint32_t extra) const { return (r.applyOrientation ? PX6_JPGREAD_ORIENT : 0) | extra; }

    uint32_t Metafile(DWORD flags) {
        DWORD w = 0, h = 0;
        // px6_ReadMetafile opens the file by name, so a source of another kind cannot be served.
        // r.block stays null on this path.
        if (!IsFileSource(source)) return PX_ERR_BADARG;
        HGLOBAL b = px6_ReadMetafile(source->GetName(), &w, &h, ts.metafileInfo[1], ts.metafileInfo[2],
                                     ts.metafileInfo[0], flags);
        return Done(b, w, h, 24);
    }

    // 24-bit R, G, B rows.
    uint32_t Rgb(const Probe& p) {
        DWORD w = 0, h = 0;
        switch (p.format) {
            case GenericFormat::kJpeg: return Done(px6_ReadJPG(source, &w, &h, 24, JpegFlags(0)), w, h, 24);
            case GenericFormat::kBmp: return Done(px6_ReadBMP(source, &w, &h, 24, nullptr, 0), w, h, 24);
            case GenericFormat::kPcx: return Done(px6_ReadPCX(source, &w, &h, 24, nullptr, 0), w, h, 24);
            case GenericFormat::kPng: return Done(px6_ReadPNG(source, &w, &h, 24, nullptr, 0), w, h, 24);
            case GenericFormat::kTga: return Done(px6_ReadTGA(source, &w, &h, 24, nullptr, 0), w, h, 24);
            case GenericFormat::kPsd: return Done(px6_ReadPSD(source, &w, &h, 24, nullptr, 0), w, h, 24);
            case GenericFormat::kTiff: return Done(px6_ReadTIFF(source, &w, &h, 24, nullptr, 0, 0), w, h, 24);
            case GenericFormat::kGif: {
                // The file's colours land in r.palette, which the expansion then reads, so the two
                // calls must share that array.
                HGLOBAL indices = px6_ReadGIF(source, &w, &h, nullptr, r.palette, 0);
                return Expand8(indices, w, h, r.palette);
            }
            case GenericFormat::kWbmp: {
                RGBQUAD two[2] = {};
                HGLOBAL indices = px6_ReadWBMP(source, &w, &h, two, 8, 0);
                // Expansion uses this table and not the one the reader filled: index 1 is white,
                // and the zeroed entries make index 0 black.
                RGBQUAD pal[256] = {};
                pal[1] = RGBQUAD{255, 255, 255, 0};
                return Expand8(indices, w, h, pal);
            }
#ifndef _WIN32
            case GenericFormat::kPgm: {
                HGLOBAL gray = px6_ReadPNM(source, &w, &h, 8, 0);
                // PGM rows hold gray values, not indices. A ramp where entry i is (i, i, i) lets
                // the palette expansion copy each value into all three channels, so 200 becomes
                // 200, 200, 200.
                RGBQUAD ramp[256];
                for (uint32_t i = 0; i < 256; ++i) {
                    const auto v = static_cast<BYTE>(i);
                    ramp[i] = RGBQUAD{v, v, v, 0};
                }
                return Expand8(gray, w, h, ramp);
            }
            case GenericFormat::kPbm: {
                HGLOBAL bits = px6_ReadPNM(source, &w, &h, 1, 0);
                // A PBM bit 1 is black.
                const RGBQUAD pal[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
                return Expand1(bits, w, h, pal);
            }
            case GenericFormat::kPpm: return Done(px6_ReadPNM(source, &w, &h, 24, 0), w, h, 24);
#endif
            case GenericFormat::kQor: return Done(px6_ReadQOR(source, &w, &h, nullptr, 3, nullptr, 0), w, h, 24);
            case GenericFormat::kPhotoCd: return Done(px6_ReadPCD(source, &w, &h, 3, 0), w, h, 24);
            case GenericFormat::kWmf:
            case GenericFormat::kEmf: return Metafile(1);
            default: return PX_ERR_CANTOPEN;
        }
    }

    // The reader's w x h block `in` converted into a new block of outBytes
    // per pixel by convert(in, out, st), which becomes the read's block; `in`
    // is freed. The reader's code stands unless the conversion fails.
    template <typename Convert>
    uint32_t Converted(HGLOBAL in, uint32_t code, DWORD w, DWORD h, uint32_t outBytes, Convert&& convert) {
        // Without a block there is nothing to convert or free, and the reader's own code explains
        // why.
        if (!in) return code;
        uint32_t error = 0;
        // The 64-bit product keeps a very wide row from wrapping before NewBlock checks it. For
        // RGB, 100 pixels ask for 300 bytes a row.
        HGLOBAL out = NewBlock(h, uint64_t{w} * outBytes, &error);
        OperationStatus st;
        if (out) convert(BlockData(in), BlockData(out), st);
        // Freed whether or not the new block could be made, so callers must not touch the handle
        // they passed in.
        GlobalFree(in);
        if (!out) {
            r.Reset();
            return error;
        }
        r.block = out, r.width = w, r.height = h, r.bitsPerPixel = outBytes * 8;
        // A conversion error takes precedence over the reader's code, but the block stays in r
        // either way.
        return st.error ? st.error : code;
    }

    // The reader's 8-bit or 1-bit block expanded through a palette into R,
    // G, B.
    uint32_t Expand8(HGLOBAL indices, DWORD w, DWORD h, const RGBQUAD* pal) {
        // LastCode() is an argument here, so it is evaluated before Converted does any work. Input
        // rows are w bytes without padding and output rows w * 3: a width of 5 gives 5 and 15.
        return Converted(indices, LastCode(), w, h, 3, [&](const uint8_t* in, uint8_t* out, OperationStatus& st) {
            Convert8BitToRGB(in, w, h, w, out, w * 3, pal, 0, st);
        });
    }
    uint32_t Expand1(HGLOBAL bits, DWORD w, DWORD h, const RGBQUAD* pal) {
        // Input rows are rounded up to whole bytes, so 10 pixels take 2 bytes.
        return Converted(bits, LastCode(), w, h, 3, [&](const uint8_t* in, uint8_t* out, OperationStatus& st) {
            Convert1BitToRGB(in, w, h, (w + 7) / 8, pal, out, w * 3, st);
        });
    }

    // 32-bit R, G, B, A rows.
    uint32_t Rgba(const Probe& p) {
        DWORD w = 0, h = 0;
        switch (p.format) {
            case GenericFormat::kBmp: return Done(px6_ReadBMP(source, &w, &h, 32, nullptr, 0), w, h, 32);
            case GenericFormat::kPng: return Done(px6_ReadPNG(source, &w, &h, 32, nullptr, 0), w, h, 32);
            case GenericFormat::kTga: return Done(px6_ReadTGA(source, &w, &h, 32, nullptr, 0), w, h, 32);
            case GenericFormat::kTiff: return Done(px6_ReadTIFF(source, &w, &h, 32, nullptr, 0, 0), w, h, 32);
            case GenericFormat::kQor: return Done(px6_ReadQOR(source, &w, &h, nullptr, 4, nullptr, 0), w, h, 32);
            case GenericFormat::kGif: {
                LONG transparent = -1;
                HGLOBAL indices = px6_ReadGIF(source, &w, &h, &transparent, r.palette, 0);
                const uint32_t code = LastCode();
                RGBQUAD pal[256];
                for (uint32_t i = 0; i < 256; ++i) {
                    pal[i] = r.palette[i];
                    // Puts alpha in the entry's spare byte for the RGBA expansion. With
                    // transparent index 5, entry 5 gets 0 and the others 255; the initial -1
                    // matches no entry, which leaves the image fully opaque.
                    pal[i].rgbReserved = static_cast<LONG>(i) == transparent ? 0 : 255;
                }
                return Converted(indices, code, w, h, 4, [&](const uint8_t* in, uint8_t* out, OperationStatus& st) {
                    Convert8BitToRGBA(in, w, h, w, out, w * 4, pal, 0, st);
                });
            }
            default: {
                // Formats without a 32-bit read here go through Rgb and gain an alpha of 255 for
                // each pixel.
                const uint32_t code = Rgb(p);
                const DWORD width = r.width, height = r.height;
                // Release hands the 24-bit block to Converted, which frees it. If r kept the
                // handle as well, the Reset on a failed allocation would free it a second time.
                return Converted(r.Release(), code, width, height, 4,
                                 [&](const uint8_t* in, uint8_t* out, OperationStatus& st) {
                                     ExpandRGBToRGBA(in, width, height, width * 3, out, width * 4, 255, st);
                                 });
            }
        }
    }

    // 1-bit rows: the file's own bits where it has them, else the 24-bit
    // read made gray and thresholded by Otsu's method.
    uint32_t OneBit(Probe p) {
        DWORD w = 0, h = 0;
        const bool pbmBits = p.format == GenericFormat::kPbm && (p.pnmFormat == 1 || p.pnmFormat == 4);
        // The depth alone does not settle it for PNG: a 1-bit gray file also has depth 1, but only
        // a palette one is read as bits. IsPalettePng runs last, so its extra query is spent on
        // 1-bit PNG files alone.
        const bool ownBits = p.depth == 1 && (p.format == GenericFormat::kBmp || p.format == GenericFormat::kPcx ||
                                              p.format == GenericFormat::kTiff ||
                                              (p.format == GenericFormat::kPng && IsPalettePng()));
        if (ownBits || pbmBits) {
            // p is a copy, so repeating the query leaves the caller's probe as it was.
            const uint32_t code = AskDimensions(source, &p);
            px6_Seek(source, 0, 0);
            if (code) return code;
            switch (p.format) {
                case GenericFormat::kBmp: return Done(px6_ReadBMP(source, &w, &h, 1, r.palette, 0), w, h, 1);
                case GenericFormat::kPcx: return Done(px6_ReadPCX(source, &w, &h, 1, r.palette, 0), w, h, 1);
                case GenericFormat::kTiff: return Done(px6_ReadTIFF(source, &w, &h, 1, r.palette, 0, 0), w, h, 1);
                case GenericFormat::kPng: return Done(px6_ReadPNG(source, &w, &h, 1, r.palette, 0), w, h, 1);
#ifndef _WIN32
                case GenericFormat::kPbm: return Done(px6_ReadPNM(source, &w, &h, 1, 0), w, h, 1);
#endif
                default: break;
            }
        }
        // Reached by whatever has no bits of its own to give, such as JPEG, GIF or a 1-bit gray
        // PNG.
        const uint32_t code = Rgb(p);
        if (!r.block) return code;
        const uint32_t width = r.width, height = r.height;
        std::vector<uint8_t> gray;
        uint32_t error = 0;
        HGLOBAL bits = nullptr;
        // The gray plane is one byte per pixel and can be large. The exception is turned into a
        // code here so that the 24-bit block is still dropped below and nothing is thrown through
        // the export.
        try {
            gray.resize(static_cast<size_t>(width) * height);
        } catch (...) {
            error = PX_ERR_OUTOFMEMORY;
        }
        // Skipped after a failed resize, which leaves bits null with the out-of-memory code
        // already in error. Widening before the + 7 keeps a width near the 32-bit limit from
        // wrapping.
        if (!error) bits = NewBlock(height, (uint64_t{width} + 7) / 8, &error);
        OperationStatus st;
        // Thresholding runs only if the gray conversion succeeded; both report through st, which
        // is checked once the 24-bit block is gone.
        if (bits && ImageToGrayScaleSingle<uint8_t>(BlockData(r.block), width, height, 3, width * 3, gray.data(),
                                                    width, 0, st))
            ThresholdGrayscaleTo1Bit(gray.data(), BlockData(bits), width, height, width, (width + 7) / 8, 4, 0, 0,
                                     false, nullptr, st);
        // The 24-bit block is no longer needed on any path. This also clears r's size, which is
        // why width and height were copied above.
        r.Reset();
        if (!bits) return error;
        if (st.error) {
            // The bits are not yet in r, so its destructor would not free them.
            GlobalFree(bits);
            return st.error;
        }
        r.block = bits, r.width = width, r.height = height, r.bitsPerPixel = 1;
        return code;
    }

    // Rewinds after its query, so the reader that follows starts at 0 again.
    bool IsPalettePng() {
        DWORD w = 0, h = 0, bits = 0, type = 0, interlace = 0;
        INT ti = 0, tr = 0, tg = 0, tb = 0, tgray = 0;
        px6_GetPNGDims(source, &w, &h, &bits, &type, &interlace, &ti, &tr, &tg, &tb, &tgray, nullptr, 0);
        px6_Seek(source, 0, 0);
        return type == PX6_PNG_PALETTE;
    }

    // The format's packed DIB.
    uint32_t Dib(const Probe& p) {
        DWORD w = 0, h = 0;
        // With this flag the reader returns a header, its colour table and the rows in one block,
        // so no conversion step follows.
        const DWORD dib = kFormatFlagDib;
        switch (p.format) {
            case GenericFormat::kJpeg: return Done(px6_ReadJPG(source, &w, &h, 24, JpegFlags(PX6_JPGREAD_DIB)), w, h, 24);
            case GenericFormat::kBmp: return Done(px6_ReadBMP(source, &w, &h, 24, nullptr, dib), w, h, 24);
            case GenericFormat::kPcx: return Done(px6_ReadPCX(source, &w, &h, 24, nullptr, dib), w, h, 24);
            case GenericFormat::kTga: return Done(px6_ReadTGA(source, &w, &h, 24, nullptr, dib), w, h, 24);
            case GenericFormat::kPsd: return Done(px6_ReadPSD(source, &w, &h, 24, nullptr, dib), w, h, 24);
            // PNG and TIFF are asked for the depth the probe found; the other formats have a fixed
            // one here, so a gray JPEG still gives a 24-bit DIB.
            case GenericFormat::kPng: return Done(px6_ReadPNG(source, &w, &h, p.depth, r.palette, dib), w, h, p.depth);
            case GenericFormat::kTiff:
                return Done(px6_ReadTIFF(source, &w, &h, p.depth, r.palette, 0, dib), w, h, p.depth);
            case GenericFormat::kGif: return Done(px6_ReadGIF(source, &w, &h, nullptr, r.palette, dib), w, h, 8);
            case GenericFormat::kWbmp: return Done(px6_ReadWBMP(source, &w, &h, r.palette, 1, dib), w, h, 1);
#ifndef _WIN32
            case GenericFormat::kPbm: return Done(px6_ReadPNM(source, &w, &h, 1, dib), w, h, 1);
            case GenericFormat::kPgm: return Done(px6_ReadPNM(source, &w, &h, 8, dib), w, h, 8);
            case GenericFormat::kPpm: return Done(px6_ReadPNM(source, &w, &h, 24, dib), w, h, 24);
#endif
            case GenericFormat::kQor: return Done(px6_ReadQOR(source, &w, &h, "", 3, nullptr, dib), w, h, 24);
            case GenericFormat::kPhotoCd: return Done(px6_ReadPCD(source, &w, &h, 3, dib), w, h, 24);
            case GenericFormat::kWmf:
            case GenericFormat::kEmf: return Metafile(3);
            default: return PX_ERR_CANTOPEN;
        }
    }
};

}  // namespace

GenericFormat FormatOfFileType(int32_t fileType) {
    for (const FileTypeEntry& e : kFileTypes)
        if (e.fileType == fileType) return e.format;
    return GenericFormat::kUnknown;
}

GenericFormat FormatOfExtension(const char* name) {
    if (!name) return GenericFormat::kUnknown;
    // Only the last dot counts, and the comparison runs to the end of the name: "scan.old.PNG"
    // yields ".PNG" and matches, while "my.dir/scan" yields ".dir/scan" and does not.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return GenericFormat::kUnknown;
    for (const ExtensionEntry& e : kExtensions)
        if (SameIgnoringCase(dot, e.extension)) return e.format;
    return GenericFormat::kUnknown;
}

// Reset and Reader release blocks with GlobalFree, so while this object lives they must not come
// from a caller's allocator.
CPXGenericReadBase::CPXGenericReadBase() {
    ThreadState* ts = GetThreadState();
    if (ts) {
        saved_ = ts->allocCallbacks;
        ts->allocCallbacks = FileReadAllocCallbacks{};
    }
}

// Restores the callbacks in the state of the thread that runs the destructor, so the object has to
// be created and destroyed on the same thread. Nested objects must end in reverse order.
CPXGenericReadBase::~CPXGenericReadBase() {
    Reset();
    if (ThreadState* ts = GetThreadState()) ts->allocCallbacks = saved_;
}

// Can be called repeatedly, since the handle is nulled after the free. The palette and
// applyOrientation keep their values.
void CPXGenericReadBase::Reset() {
    if (block) GlobalFree(block);
    block = nullptr;
    bitsPerPixel = height = width = 0;
}

// Forgetting the handle stops the destructor from freeing the caller's block. The size fields stay
// as they were.
HGLOBAL CPXGenericReadBase::Release() {
    HGLOBAL b = block;
    block = nullptr;
    return b;
}

HGLOBAL ReadImageAnyFormat(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t mode, uint32_t flags,
                           OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    // Created before the probe, so the callbacks are already cleared when the first export runs,
    // and restored on each return below.
    CPXGenericReadBase r;
    r.applyOrientation = !(flags & 1);
    Probe probe;
    st.error = ProbeSource(source, &probe);
    // *width and *height are written only when a block is returned; on failure they keep what the
    // caller had in them.
    if (st.error) return nullptr;
    Reader reader{source, r, *ts};
    switch (mode) {
        case kGenericModeRgba: st.error = reader.Rgba(probe); break;
        case kGenericModeDib: st.error = reader.Dib(probe); break;
        case kGenericModeOneBit: st.error = reader.OneBit(probe); break;
        default: st.error = reader.Rgb(probe); break;
    }
    // The block decides between success and failure. A reader that gives both a block and a code
    // has its image returned with the code left in st.
    if (!r.block) {
        // A reader that failed without a code has still failed.
        if (!st.error) st.error = PX_ERR_BADARG;
        return nullptr;
    }
    if (mode == kGenericModeDib) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(static_cast<const void*>(r.block));
        r.width = static_cast<uint32_t>(header->biWidth);
        // A top-down DIB stores its height as a negative number, so -480 is reported as 480.
        r.height = static_cast<uint32_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    }
    *width = r.width;
    *height = r.height;
    // Has to be Release and not a plain read of r.block, because r's destructor runs on return and
    // frees what it still holds.
    return r.Release();
}

}  // namespace px
