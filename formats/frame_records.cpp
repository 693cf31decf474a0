/*
 * Frees the global memory blocks that icon and GIF frame records own; the records have no
 * destructors, so dropping or overwriting one without these calls leaks its blocks, and copies
 * share the same handles.
 */
#include "formats/frame_records.h"

#include <cstring>

void ReleaseIconFrame(IconFrameRecord& frame) {
    if (frame.mask) GlobalFree(frame.mask);
    if (frame.image) GlobalFree(frame.image);
    frame = IconFrameRecord{};
}

void ClearIconFrames(std::vector<IconFrameRecord>& frames) {
    for (IconFrameRecord& f : frames) ReleaseIconFrame(f);
    frames.clear();
}

void GifFrameList::Clear() {
    for (GifFrameRecord& f : frames) {
        if (f.pixels) GlobalFree(f.pixels);
        f.pixels = nullptr;
    }
    frames.clear();
    frameCount = screenWidth = screenHeight = loopCount = backgroundIndex = 0;
    std::memset(globalPalette, 0, sizeof(globalPalette));
}
