// Icon and cursor files from outside bytes: every frame read into the
// thread's list, each frame added to the list to write and the list written
// again, through the exports over a memory source.
#include <cstddef>
#include <cstdint>

#include "px6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    HPXIO src = px6_OpenMemorySource(data, static_cast<DWORD>(size));
    if (!src) return 0;
    DWORD count = 0;
    px6_ReadIconFrames(src, &count);
    px6_ClearIcons(1);
    for (DWORD i = 0; i < count; ++i) {
        PXIconFrame frame;
        if (px6_GetIconFrame(i, &frame)) px6_AddIcon(&frame, frame.mask ? 0 : PX6_ICON_PNG);
    }
    if (count) {
        HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
        px6_FinishIconWrite(dest, 0);
        px6_CloseDest(dest);
    }
    px6_ClearIcons(1);
    px6_ClearIcons(0);
    px6_CloseSource(src);
    return 0;
}
