// Fuzzes the Photoshop resource parser and the reading of a file's resource
// block: every input is parsed as a resource block (all resources, and
// counting only), each resource is fetched, the block is exported and
// parsed again; the input is also read as a file (JPEG, TIFF or PSD) from
// a memory source.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "codecs/metadata/photoshop_resources.h"
#include "core/containers.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu || !GetThreadState()) return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    CPXPSDResourceManager manager;
    manager.FillFromByteArray(data, n, CPXPSDResourceParser::kExamineOnly);
    if (manager.FillFromByteArray(data, n, 0)) {
        for (const auto& r : manager.Resources()) {
            HGLOBAL block = nullptr, name = nullptr;
            uint32_t blockSize = 0, nameSize = 0;
            if (manager.GetResource(r->id, &block, &blockSize, &name, &nameSize)) {
                if (block) GlobalFree(block);
                if (name) GlobalFree(name);
            }
        }
        PXArray<unsigned char> exported;
        if (manager.ExportBlock(exported, 0)) {
            CPXPSDResourceManager again;
            again.FillFromByteArray(exported.Data(), exported.Count(), 0);
        }
    }
    CPXIO_Memory source;
    if (source.OpenSource(data, n)) {
        CPXPSDResourceManager fromFile;
        fromFile.iptcTagFallback = 1;
        fromFile.FillFromSource(source, 0, 0);
    }
    return 0;
}
