/*
 * Guesses an image's type by cheap tests, strongest evidence first. The source's first bytes are
 * compared with a table of signatures, and a match other than an icon's settles the type without
 * looking at the name. Failing that, the name's extension decides, then a TGA footer at the end of
 * the source, then a Photo CD marker deep inside it. An icon match is held back until the name
 * confirms it. The guess moves the source's position, so a caller that goes on to decode has to
 * position it again.
 */
#include "codecs/file_type.h"

#include <cstring>
#include <strings.h>

#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

#define PX_SIG(...) (reinterpret_cast<const unsigned char*>(__VA_ARGS__))

// Bytes are given as strings; the lengths say how many count (some contain
// zero bytes).
const FileTypeSignature kSignatures[] = {
    {kFileTypeBmp, 0, 2, PX_SIG("BM")},
    {kFileTypeZev, 0, 3, PX_SIG("ZEV")},
    {kFileTypeGif, 0, 6, PX_SIG("GIF89a")},
    {kFileTypeGif, 0, 6, PX_SIG("GIF87a")},
    {kFileTypeJpeg, 0, 4, PX_SIG("\xFF\xD8\xFF\xE0")},
    {kFileTypeJpeg, 0, 3, PX_SIG("\xFF\xD8\xFF")},
    {kFileTypePcx, 0, 2, PX_SIG("\x0A\x00")},
    {kFileTypePcx, 0, 2, PX_SIG("\x0A\x02")},
    {kFileTypePcx, 0, 2, PX_SIG("\x0A\x03")},
    {kFileTypePcx, 0, 2, PX_SIG("\x0A\x05")},
    {kFileTypeTiff, 0, 2, PX_SIG("MM")},
    {kFileTypeTiff, 0, 2, PX_SIG("II")},
    {kFileTypePng, 0, 8, PX_SIG("\x89PNG\x0D\x0A\x1A\x0A")},
    {kFileTypeWmf, 0, 5, PX_SIG("\x01\x00\x09\x00\x00")},
    {kFileTypeWmf, 0, 4, PX_SIG("\xD7\xCD\xC6\x9A")},
    {kFileTypeEmf, 40, 4, PX_SIG(" EMF")},
    {kFileTypePsd, 0, 4, PX_SIG("8BPS")},
    {kFileTypeQor, 0, 4, PX_SIG("QOR\x01")},
    {kFileTypeQorU, 0, 4, PX_SIG("QORU")},
    {kFileTypePcdOverview, 0, 7, PX_SIG("PCD_OPA")},
    {kFileTypeJp2, 4, 5, PX_SIG("\x6A\x50\x20\x20\x0D")},
    {kFileTypeJp2, 0, 2, PX_SIG("\xFF\x4F")},
    {kFileTypeJ2kAt4, 4, 2, PX_SIG("\xFF\x4F")},
    {kFileTypeTga, 0, 0, nullptr},  // TGA has no signature: footer test below
    {kFileTypeOle, 0, 4, PX_SIG("\xD0\xCF\x11\xE0")},
    {kFileTypePbm, 0, 2, PX_SIG("P1")},
    {kFileTypePbm, 0, 2, PX_SIG("P4")},
    {kFileTypePgm, 0, 2, PX_SIG("P2")},
    {kFileTypePgm, 0, 2, PX_SIG("P5")},
    {kFileTypePpm, 0, 2, PX_SIG("P3")},
    {kFileTypePpm, 0, 2, PX_SIG("P6")},
    // Icons and cursors: provisional, decided only with the ".ico" name.
    {kFileTypeIco, 0, 4, PX_SIG("\x00\x00\x01\x00")},
    {kFileTypeIco, 0, 4, PX_SIG("\x00\x00\x02\x00")},
};

#undef PX_SIG

// Just enough for the row that reaches furthest, EMF with 4 bytes at offset 40; a row reaching
// further needs a larger value here.
constexpr uint32_t kHeadBytes = 44;
constexpr uint32_t kTgaFooterBytes = 18;
constexpr uint32_t kPcdMarkerOffset = 2048;

}  // namespace

// The count includes the TGA row of length 0, so a caller that walks the table has to skip it as
// the guesser does. The table is static and is not to be freed.
const FileTypeSignature* FileTypeSignatures(uint32_t* count) {
    *count = static_cast<uint32_t>(sizeof kSignatures / sizeof kSignatures[0]);
    return kSignatures;
}

uint32_t GuessFileTypeFromExtension(CPXIO* source) {
    if (!source || source->Kind() != CPXIO::kKindFile) return kFileTypeUnknown;
    const char* name = source->GetName();
    if (!name) return kFileTypeUnknown;
    // The last dot counts, so "a.tga.ico" is an icon name. If the last dot is in a directory name,
    // the text after it includes the slash and matches nothing.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return kFileTypeUnknown;
    if (!strcasecmp(dot, ".wbmp") || !strcasecmp(dot, ".wbm")) return kFileTypeWbmp;
    if (!strcasecmp(dot, ".tga")) return kFileTypeTga;
    if (!strcasecmp(dot, ".cals") || !strcasecmp(dot, ".cal")) return kFileTypeCals;
    if (!strcasecmp(dot, ".ico")) return kFileTypeIco;
    return kFileTypeUnknown;
}

uint32_t GuessFileTypeFromSource(OperationStatus& st, CPXIO* source) {
    unsigned char head[kHeadBytes] = {};
    // The head is read from where the source stands, without a seek, so the caller must have it at
    // the start of the image.
    const uint32_t got = source->Read(head, kHeadBytes);
    if (got == 0) {
        st.error = PX_ERR_READ;
        return kFileTypeUnknown;
    }
    st.error = 0;

    uint32_t provisional = kFileTypeUnknown;
    for (const FileTypeSignature& row : kSignatures) {
        // Skips rows without bytes, whose pointer may be null, and rows that reach past what a
        // short source delivered.
        if (row.length <= 0 || static_cast<uint32_t>(row.offset + row.length) > got) continue;
        if (std::memcmp(head + row.offset, row.bytes, static_cast<size_t>(row.length)) != 0) continue;
        // The first match wins, so the order of the table is part of the result.
        if (row.type != kFileTypeIco) return static_cast<uint32_t>(row.type);
        // These four bytes are weak evidence: an uncompressed true-colour TGA file can also begin
        // 00 00 02 00. The icon rows stand last, so stopping here passes over no other row.
        provisional = kFileTypeIco;
        break;
    }

    const uint32_t byName = GuessFileTypeFromExtension(source);
    bool tryFooter = true;
    switch (byName) {
        case kFileTypeWbmp:
        case kFileTypeTga:
        case kFileTypeCals:
            return byName;
        case kFileTypeIco:
            if (provisional != kFileTypeUnknown) return provisional;
            tryFooter = false;  // an .ico name without the icon signature: Photo CD test only
            break;
        default:
            break;
    }

    if (tryFooter) {
        unsigned char footer[kTgaFooterBytes];
        if (!source->Seek(-static_cast<int32_t>(kTgaFooterBytes), CPXIO::kSeekEnd) ||
            !source->ReadExact(footer, kTgaFooterBytes)) {
            st.error = PX_ERR_READ;
            return kFileTypeUnknown;
        }
        // Only the 17 characters are compared; the last of the 18 bytes read is ignored.
        if (std::memcmp(footer, "TRUEVISION-XFILE.", 17) == 0) return kFileTypeTga;
    }

    // A refused seek means an unknown type with st.error still 0, while a short read of the marker
    // below reports PX_ERR_READ.
    if (!source->Seek(static_cast<int32_t>(kPcdMarkerOffset), CPXIO::kSeekStart)) return kFileTypeUnknown;
    unsigned char marker[3];
    if (!source->ReadExact(marker, 3)) {
        st.error = PX_ERR_READ;
        return kFileTypeUnknown;
    }
    return std::memcmp(marker, "PCD", 3) == 0 ? kFileTypePcdImage : kFileTypeUnknown;
}

}  // namespace px
