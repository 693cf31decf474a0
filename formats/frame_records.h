// Records of the icon and GIF codecs that the thread state keeps in its
// frame lists, with their release rules.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// One frame of an icon or cursor file: its image block (a packed DIB: the
// colour image, or the decoded PNG) and its mask block (a 1-bit packed DIB;
// none for PNG frames), with the frame's index and size.
struct IconFrameRecord {
    uint32_t index = 0;
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint8_t isPng = 0;
};

// Frees the mask block, then the image block, and clears the record.
void ReleaseIconFrame(IconFrameRecord& frame);
// Releases every record of a list and empties it.
void ClearIconFrames(std::vector<IconFrameRecord>& frames);

// One frame of a multi-frame GIF read.
struct GifFrameRecord {
    uint32_t frameIndex = 0;
    uint32_t reserved = 1;
    HGLOBAL pixels = nullptr;  // width * height bytes of 8-bit indices, top-down, unpadded
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t delay = 0;  // hundredths of a second
    uint32_t disposal = 0;
    uint32_t userInput = 0;
    uint32_t hasLocalPalette = 0;
    int32_t transparentIndex = -1;
    uint32_t interlaced = 0;
    RGBQUAD palette[256] = {};
};

// The GIF group of the thread state: frames and screen facts of the last
// multi-frame read.
struct GifFrameList {
    std::vector<GifFrameRecord> frames;
    uint32_t frameCount = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t loopCount = 0;
    uint32_t backgroundIndex = 0;
    RGBQUAD globalPalette[256] = {};

    // Frees every frame's block, empties the list and zeroes the header.
    void Clear();
};
