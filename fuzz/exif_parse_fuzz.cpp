// Fuzzes the EXIF block parser: every input is loaded as a block with the
// thumbnail, maker-note and user-comment options, listed, and copied into a
// writer whose rebuilt block is parsed again.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/metadata/exif_reader.h"
#include "codecs/metadata/exif_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    CPXEXIFReader reader;
    if (!reader.LoadFromByteArray(data, static_cast<uint32_t>(size),
                                  kExifLoadThumbnail | kExifLoadMakerNote | kExifLoadUserComment)) {
        return 0;
    }
    std::string text;
    reader.GetTagListText(text, 0x3F, 1);
    reader.GetTagListText(text, 0x3F | 0x200, 0);
    HGLOBAL records = nullptr;
    uint32_t count = 0;
    if (reader.GetTagList(&records, &count, 0x3F)) GlobalFree(records);

    CPXEXIFWriter writer(0);
    writer.CopyFromReader(reader);
    HGLOBAL block = nullptr;
    uint32_t blockSize = 0;
    if (writer.BuildBlock(&block, &blockSize, (size & 1) != 0)) {
        CPXEXIFReader again;
        again.LoadFromByteArray(static_cast<const uint8_t*>(block), blockSize, kExifLoadThumbnail);
        GlobalFree(block);
    }
    return 0;
}
