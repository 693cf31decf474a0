// Facts of the QOR file layout shared by its writer and reader: magic,
// record tags, class status codes with their library codes, the strip
// filters and the pixel conversions of the reader.
//
// A protected file is enciphered with Sapphire II under a key hashed from the
// password without salt; this obscures the image, it does not protect it.
#pragma once

#include <cstdint>

namespace px {

constexpr uint32_t kQorRecordHeaderBytes = 7;
constexpr uint32_t kQorMaxPalette = 256;
constexpr uint32_t kQorDefaultRowsPerStrip = 20;

enum : uint32_t {
    kQorTagVersion = 100,
    kQorTagInfo = 101,
    kQorTagTextCount = 102,
    kQorTagPixels = 103,
    kQorTagPalette = 104,
    kQorTagText = 105,
    kQorTagStrip = 106,
};

// Filter flags of a strip.
enum : uint32_t { kQorFilterSub = 1, kQorFilterUp = 2, kQorFilterPaeth = 4 };

// Status codes of CPXQORRead and CPXQORWrite.
enum : uint32_t {
    kQorOk = 0,
    kQorBadArg = 1,
    kQorBadRecord = 3,
    kQorRead = 4,
    kQorWrite = 5,
    kQorNotReading = 6,
    kQorNotWriting = 7,
    kQorInflate = 8,
    kQorDeflate = 9,
    kQorNoPalette = 10,
    kQorBadVersion = 11,
    kQorBadFilters = 12,
    kQorRowCount = 13,
    kQorNoMemory = 14,
};

uint32_t QorErrorToLibError(uint32_t code);

// The filters of one strip of `rows` rows of rowBytes bytes, b bytes a pixel,
// in place: Sub, then Up, then Paeth, each on the result of the one before
// (the first row has no row above, the first pixel of a row no left
// neighbour). UnfilterQorStrip undoes them.
void FilterQorStrip(uint8_t* strip, uint32_t rows, uint32_t rowBytes, uint32_t b, uint32_t flags);
void UnfilterQorStrip(uint8_t* strip, uint32_t rows, uint32_t rowBytes, uint32_t b, uint32_t flags);

// One row of stored pixels (1..4 bytes) to the output depth (1..4 bytes):
// kQorNoPalette when indices are asked of a file without a palette.
uint32_t ConvertQorRow(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t storedBytes,
                       uint32_t outputBytes, const uint8_t* paletteBgra);

}  // namespace px
