// File-type guessing: signature bytes at a source's start, then the file
// name's extension, the TGA footer and the Photo CD marker at byte 2048.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

class CPXIO;

enum FileTypeCode : uint32_t {
    kFileTypeUnknown = 0,
    kFileTypeBmp = 1,
    kFileTypeGif = 2,
    kFileTypeJpeg = 3,
    kFileTypePng = 4,
    kFileTypePcx = 5,
    kFileTypeTiff = 6,
    kFileTypeWmf = 7,
    kFileTypeEmf = 8,
    kFileTypeZev = 9,
    kFileTypePsd = 10,
    kFileTypeQor = 11,
    kFileTypeQorU = 12,
    kFileTypeWbmp = 13,
    kFileTypeTga = 14,
    kFileTypePcdOverview = 15,
    kFileTypePcdImage = 16,
    kFileTypeJp2 = 17,
    kFileTypeJ2kAt4 = 18,
    kFileTypeOle = 19,
    kFileTypePbm = 20,
    kFileTypePgm = 21,
    kFileTypePpm = 22,
    kFileTypeCals = 23,
    kFileTypeIco = 24,
};

// One row of the signature table: the bytes at offset (a row of length 0
// never matches).
struct FileTypeSignature {
    int32_t type;
    int32_t offset;
    int32_t length;
    const unsigned char* bytes;
};

namespace px {

// The table, in the order it is tested.
const FileTypeSignature* FileTypeSignatures(uint32_t* count);

// The guesser: st.error 0, or 3 when the source could not be read where the
// guess had to read. The source is left where the last read left it.
uint32_t GuessFileTypeFromSource(OperationStatus& st, CPXIO* source);

// 13, 14, 23 or 24 from a file source's name extension (ignoring case), 0
// for anything else and for sources of other kinds.
uint32_t GuessFileTypeFromExtension(CPXIO* source);

}  // namespace px
