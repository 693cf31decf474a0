// Bodies of the metafile exports: EMF, WMF and placeable WMF files played
// onto a bitmap by the GDI, and RGB images written as EMF or (placeable)
// WMF. Only Win32 calls draw and convert, so the same code runs on the
// stand-in and on the system's GDI.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace px {

// Read flags.
constexpr uint32_t kMetafileFlagGivenSize = 0x1;  // the size is the two size arguments
constexpr uint32_t kMetafileFlagDib = 0x2;        // return a packed DIB
constexpr uint32_t kMetafileFlagPercent = 0x4;    // multiply the size by the two percentages
// Write flags.
constexpr uint32_t kMetafileFlagBottomUp = 0x4;
constexpr uint32_t kMetafileFlagBgr = 0x8;
// Kinds of px6_WriteRGBToMetafile.
constexpr uint32_t kMetafileKindWmf = 0;
constexpr uint32_t kMetafileKindEmf = 1;
constexpr uint32_t kMetafileKindPlaceable = 2;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableHeaderBytes = 22;

// The operation object of the metafile exports: the placeable header of the
// file being read (zero when none). Constructing it raises the thread's
// operation depth; it is lowered when the object goes.
struct MetafileOperation {
    uint32_t error = 0;
    uint8_t placeable[kPlaceableHeaderBytes] = {};
    OperationScope scope;

    bool HasPlaceable() const;
};

// The 22-byte placeable header of a bounding box at 1000 or other units per
// inch, with its checksum (XOR of the ten words before it).
void BuildPlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch,
                          uint8_t out[kPlaceableHeaderBytes]);

HGLOBAL ReadMetafileFile(MetafileOperation& op, const char* path, uint32_t* width, uint32_t* height, uint32_t a,
                         uint32_t b, COLORREF background, uint32_t flags, OperationStatus& st);
HGLOBAL RenderEnhMetafile(MetafileOperation& op, HENHMETAFILE metafile, uint32_t* width, uint32_t* height,
                          uint32_t a, uint32_t b, COLORREF background, uint32_t flags, OperationStatus& st);
// An EMF handle from a file (EMF, WMF or placeable WMF); the caller deletes it.
HENHMETAFILE OpenMetafileFile(MetafileOperation& op, const char* path, uint32_t defaultWidth,
                              uint32_t defaultHeight, OperationStatus& st);
HENHMETAFILE ReadWmfFromSource(MetafileOperation& op, CPXIO& source, uint32_t defaultWidth, uint32_t defaultHeight,
                               OperationStatus& st);

// The destination's size after writing, 0 on failure.
uint32_t WriteRGBToMetafile(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                            uint32_t kind, uint32_t flags, OperationStatus& st);

}  // namespace px
