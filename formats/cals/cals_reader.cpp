// The CALS reader: header records, the result block and the raster.
#include "formats/cals/cals_reader.h"

#include <cstring>

#include "core/errors.h"
#include "formats/cals/g4_code_trees.h"
#include "formats/cals/g4_decoder.h"
#include "formats/format_frame.h"

namespace px {

namespace {

constexpr uint32_t kDefaultDensity = 300;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Case-blind comparison of a piece of the record with a keyword.
bool KeywordIs(const char* piece, size_t length, const char* keyword) {
    if (std::strlen(keyword) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = piece[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i]) return false;
    }
    return true;
}

// A decimal number after optional blanks; false when there is no digit.
// Values past 32 bits stay at the 32-bit maximum (the size check refuses them).
bool ParseNumber(const char* p, const char* end, uint32_t* value) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end || *p < '0' || *p > '9') return false;
    uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<uint32_t>(*p - '0');
        if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
        ++p;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

void ParseCalsRecord(const uint8_t* record, CalsHeader& header) {
    // The record is text up to its 128th byte (or a NUL before it).
    char text[kCalsRecordBytes];
    std::memcpy(text, record, kCalsRecordBytes);
    const char* end = static_cast<const char*>(std::memchr(text, 0, kCalsRecordBytes));
    if (!end) end = text + kCalsRecordBytes;
    // The keyword: the text before the first ':' (':' at the start are skipped).
    const char* p = text;
    while (p < end && *p == ':') ++p;
    const char* keyword = p;
    while (p < end && *p != ':') ++p;
    const size_t keywordLength = static_cast<size_t>(p - keyword);
    if (p == end) return;
    // The value: the text up to the next ':'.
    while (p < end && *p == ':') ++p;
    const char* value = p;
    while (p < end && *p != ':') ++p;
    const char* valueEnd = p;

    uint32_t n = 0;
    if (KeywordIs(keyword, keywordLength, "rtype") || KeywordIs(keyword, keywordLength, "dtype")) {
        if (ParseNumber(value, valueEnd, &n)) {
            header.type = n;
            header.haveType = true;
        }
    } else if (KeywordIs(keyword, keywordLength, "rpelcnt")) {
        const char* comma = static_cast<const char*>(std::memchr(value, ',', static_cast<size_t>(valueEnd - value)));
        uint32_t w = 0, h = 0;
        if (comma && ParseNumber(value, comma, &w) && ParseNumber(comma + 1, valueEnd, &h)) {
            header.width = w;
            header.height = h;
            header.haveSize = true;
        }
    } else if (KeywordIs(keyword, keywordLength, "rdensity") || KeywordIs(keyword, keywordLength, "rdensty")) {
        if (ParseNumber(value, valueEnd, &n)) {
            header.density = n ? n : kDefaultDensity;
            header.haveDensity = true;
        }
    }
}

uint32_t ReadCalsHeader(CPXIO& source, CalsHeader& header) {
    header = CalsHeader{};
    uint8_t record[kCalsRecordBytes];
    for (uint32_t i = 0; i < kCalsRecordCount; ++i) {
        if (source.Read(record, kCalsRecordBytes) != kCalsRecordBytes) return PX_ERR_CALSHEADER;
        ParseCalsRecord(record, header);
    }
    if (!header.haveType || !header.haveSize || !header.haveDensity) return PX_ERR_CALSHEADER;
    if (header.type != 1) return PX_ERR_CALSTYPE;
    return 0;
}

BOOL GetCalsDims(CPXIO& source, uint32_t* width, uint32_t* height, ResolutionInfo* resolution, OperationStatus& st) {
    CalsHeader header;
    if (const uint32_t e = ReadCalsHeader(source, header)) return SetError(st, e);
    if (resolution) {
        resolution->x = resolution->y = header.density;
        resolution->unit = kCalsResolutionUnit;
    }
    *width = header.width;
    *height = header.height;
    return TRUE;
}

HGLOBAL ReadCals(CPXIO& source, uint32_t* width, uint32_t* height, OperationStatus& st) {
    G4CodeTrees trees;
    if (const uint32_t e = BuildG4CodeTrees(trees)) return SetError(st, e), nullptr;
    CalsHeader header;
    if (const uint32_t e = ReadCalsHeader(source, header)) return SetError(st, e), nullptr;
    *width = header.width;
    *height = header.height;

    // A size no block can hold is a header the reader cannot use.
    const uint64_t rowBytes = (static_cast<uint64_t>(header.width) + 7) / 8;
    uint64_t size = 0;
    if (header.width == 0 || header.height == 0 || !FileSizeProduct(rowBytes, header.height, 1, &size))
        return SetError(st, PX_ERR_CALSHEADER), nullptr;
    // The raster must be reachable; checked before the block is made, so a
    // header alone costs no memory.
    if (!source.Seek(static_cast<int32_t>(kCalsRasterOffset), CPXIO::kSeekStart))
        return SetError(st, PX_ERR_CALSHEADER), nullptr;
    ResultBlock block;
    if (const uint32_t e = block.Allocate(size)) {
        return SetError(st, e == PX_ERR_BADARG ? PX_ERR_CALSHEADER : e), nullptr;
    }
    std::memset(block.Data(), 0xFF, static_cast<size_t>(size));

    G4Raster raster;
    raster.rows = block.Data();
    raster.width = header.width;
    raster.height = header.height;
    raster.rowBytes = static_cast<uint32_t>(rowBytes);
    const uint32_t e = DecodeG4(source, trees, raster);
    if (e == PX_ERR_OUTOFMEMORY) return SetError(st, e), nullptr;
    SetError(st, e);
    return block.Release();
}

}  // namespace px
