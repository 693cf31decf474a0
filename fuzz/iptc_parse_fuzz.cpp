// Fuzzes the IPTC dataset parser: every input is parsed as raw datasets and
// as a Photoshop resource block, listed in both forms, copied into a writer
// and exported; the exported datasets are parsed again.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/metadata/iptc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    IptcTagMap resources;
    CPXIPTCParse asResources(resources);
    asResources.Parse(data, n, true);

    CPXIPTCMain main;
    if (!main.LoadFromByteArray(data, n)) return 0;
    std::string text = main.GetTagList(0);
    text += main.GetTagList(CPXIPTCMain::kListNamed);
    for (const auto& entry : main.Tags()) {
        HGLOBAL value = nullptr;
        uint32_t valueSize = 0;
        if (main.GetTag(entry.first.record, entry.first.dataset, entry.first.index, &value, &valueSize) && value)
            GlobalFree(value);
    }
    IptcWriter writer;
    main.CopyToWriter(writer);
    HGLOBAL block = nullptr;
    uint32_t blockSize = 0;
    if (writer.Export(&block, &blockSize, IptcWriter::kNoPrefix | IptcWriter::kNoResourceHeader |
                                              IptcWriter::kNoLength)) {
        CPXIPTCMain again;
        again.LoadFromByteArray(static_cast<const uint8_t*>(block), blockSize);
        GlobalFree(block);
    }
    return 0;
}
