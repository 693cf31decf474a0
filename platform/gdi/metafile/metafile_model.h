// The record model shared by the EMF and WMF code of the software GDI: a
// metafile is a header (frame, reference device, bounds) and a list of
// decoded records of the calls the engine knows. The parsers turn file bytes
// into this list (records the engine does not know are dropped), the writers
// turn it into exact EMF or WMF bytes, the converters and the player walk it.
// Coordinates are the logical units of the recording; object indices follow
// the EMF rules (1 and up; 0x80000000 | n names stock object n).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace w32meta {

enum class Op : uint8_t {
    SetMapMode,       // v0 mode
    SetWindowExt,     // v0 x, v1 y
    SetWindowOrg,
    SetViewportExt,
    SetViewportOrg,
    SaveDC,
    RestoreDC,        // v0 level (negative: relative)
    SetBkColor,       // v0 colour
    SetBkMode,        // v0 mode
    SetPolyFillMode,  // v0 mode
    SetStretchBltMode,
    SetTextColor,
    CreatePen,    // v0 index, v1 style, v2 width, v3 colour
    CreateBrush,  // v0 index, v1 style, v2 colour, v3 hatch
    SelectObject, // v0 index
    DeleteObject, // v0 index
    Rectangle,    // v0..v3 left, top, right, bottom
    Ellipse,
    Polygon,      // points
    PolyPolygon,  // points, counts
    Polyline,     // points
    MoveTo,       // v0 x, v1 y
    LineTo,
    // Bitmaps: v0..v3 destination x, y, width, height; v4..v7 source x, y,
    // width, height; v8 colour usage; v9 raster operation; v10, v11 start
    // scan and scan count (SetDIBitsToDevice). `info` holds the
    // BITMAPINFOHEADER and colour table, `bits` the rows; both are empty for
    // a blit without a source (PATCOPY).
    StretchDIBits,
    SetDIBitsToDevice,
    StretchBlt,
};

struct Record {
    Op op;
    int32_t v[12] = {};
    std::vector<POINT> points;
    std::vector<int32_t> counts;
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

// Stock objects in EMF object indices.
constexpr uint32_t kStockFlag = 0x80000000u;

struct Metafile {
    RECT bounds{};  // device units of the reference device, inclusive
    RECT frame{};   // 0.01 mm, inclusive
    SIZE devicePixels{};
    SIZE deviceMillimetres{};
    uint32_t handles = 1;  // object table size (index 0 is the metafile itself)
    std::vector<Record> records;
};

// The two files' record types (EMF: MS-EMF RecordType; WMF: MS-WMF
// RecordType, the function word).
namespace emr {
enum : uint32_t {
    kHeader = 1,
    kPolygon = 3,
    kPolyline = 4,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetStretchBltMode = 21,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kSaveDC = 33,
    kRestoreDC = 34,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kLineTo = 54,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDIBitsToDevice = 80,
    kStretchDIBits = 81,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyPolygon16 = 91,
};
constexpr uint32_t kSignature = 0x464D4520u;  // " EMF"
constexpr uint32_t kHeaderBytes = 108;
}  // namespace emr

namespace meta {
enum : uint16_t {
    kEof = 0x0000,
    kSaveDC = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kRestoreDC = 0x0127,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePenIndirect = 0x02FA,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kPolyPolygon = 0x0538,
    kDibBitBlt = 0x0940,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};
constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
}  // namespace meta

// Checks a DIB (header and colour table in `info`, rows in `bits`) the way
// every reader of metafile bitmaps must: a BITMAPINFOHEADER of 1, 4, 8, 16,
// 24 or 32 bits, BI_RGB or BI_BITFIELDS, a colour table that fits, and rows
// for `scans` lines (the whole height when negative) inside `bits`.
bool DibIsSound(const uint8_t* info, uint64_t infoBytes, uint64_t bitsBytes, int64_t scans);
// Bytes of the header and colour table a DIB header asks for (0 when unsound).
uint64_t DibInfoBytes(const BITMAPINFOHEADER& h);
// Bytes of `lines` rows of the DIB.
uint64_t DibRowBytes(const BITMAPINFOHEADER& h);

// Parsers: false when the bytes are not a sound file of that kind (every
// record size, offset and DIB size is checked against the bytes).
bool ParseEmf(const uint8_t* data, size_t size, Metafile& out);
bool ParseWmf(const uint8_t* data, size_t size, Metafile& out);
// Writers of exact files.
std::vector<uint8_t> WriteEmf(const Metafile& mf);
std::vector<uint8_t> WriteWmf(const Metafile& mf);

// The reference device of a DC (the screen's for NULL): pixels and millimetres.
void DeviceSizeOf(HDC dc, SIZE& pixels, SIZE& millimetres);

// EMF to WMF records in the reference device's pixels, with the frame as the
// window (MM_ANISOTROPIC or MM_ISOTROPIC as asked).
Metafile EmfToWmf(const Metafile& emf, int mapMode, SIZE refPixels, SIZE refMillimetres);
// WMF to EMF: the frame from the picture's extents (0.01 mm) when both are
// positive, else from the window extent in the reference device's pixels.
Metafile WmfToEmf(Metafile wmf, LONG extX, LONG extY, SIZE refPixels, SIZE refMillimetres);
// Bounds of the drawing records in reference device pixels (sets mf.bounds).
void ComputeBounds(Metafile& mf);

// Plays the records onto a DC with the frame mapped onto `target` (device
// pixels of the DC).
bool PlayRecords(HDC dc, const Metafile& mf, const RECT& target);

}  // namespace w32meta
