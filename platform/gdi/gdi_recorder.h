// The recording hook of the software GDI (internal): a DC that records the
// drawing and state calls made on it instead of drawing them, the base of
// the metafile DCs. The design is described in platform/include/win32/gdi.h.
//
// A recording DC has no surface. Every state call on it (map mode, extents
// and origins, SaveDC/RestoreDC, colours, modes, object selection) updates
// the DC's own state as on any DC, so the Get* calls, LPtoDP and DPtoLP keep
// answering, and then tells the recorder; every drawing call only tells the
// recorder. Coordinates are passed as the caller gave them (logical units).
// A recorder method that returns false makes the call fail (for example when
// the recorder cannot grow its buffer). Pointers passed to a method are valid
// for that call only.
//
// DeleteObject of a pen or brush that succeeds is told to every recording DC
// (DeleteObject has no DC); a recorder ignores handles it never saw.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

// The three calls below are visible outside libwin32compat so that tests
// can drive a recording DC with a recorder of their own.
#define W32GDI_RECORDING_API __attribute__((visibility("default")))

namespace w32gdi {

// A pen or brush as SelectObject hands it to a recorder.
struct RecordedObject {
    HGDIOBJ handle = nullptr;
    bool isPen = false;  // a pen (logPen) or a brush (logBrush)
    LOGPEN logPen{};
    LOGBRUSH logBrush{};
    int stockIndex = -1;  // GetStockObject index of a stock object, -1 otherwise
};

// A BitBlt or StretchBlt onto a recording DC.
struct RecordedBlt {
    bool stretched = false;  // StretchBlt (width/height and the source size may differ)
    int x = 0, y = 0, width = 0, height = 0;  // destination, logical units
    int sourceX = 0, sourceY = 0;             // as given (source DC device units)
    int sourceWidth = 0, sourceHeight = 0;    // as given (BitBlt: width and height)
    DWORD rop = SRCCOPY;
    LOGBRUSH brush{};  // the recording DC's brush (what PATCOPY paints)
    COLORREF sourceBkColor = 0xFFFFFF;
    COLORREF sourceTextColor = 0;
    // SRCCOPY: the source rectangle's pixels as a bottom-up 32-bit BI_RGB DIB
    // of |sourceWidth| x |sourceHeight| (pixels outside the source surface
    // black); `bits` holds `bitsSize` bytes. PATCOPY: info and bits NULL.
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    size_t bitsSize = 0;
};

class GdiRecorder {
public:
    virtual ~GdiRecorder() = default;

    // State.
    virtual bool SetMapMode(int mode) = 0;
    virtual bool SetWindowExtEx(int x, int y) = 0;
    virtual bool SetWindowOrgEx(int x, int y) = 0;
    virtual bool SetViewportExtEx(int x, int y) = 0;
    virtual bool SetViewportOrgEx(int x, int y) = 0;
    virtual bool SaveDC() = 0;
    virtual bool RestoreDC(int saved) = 0;  // as the caller gave it (negative: relative)
    virtual bool SetBkColor(COLORREF color) = 0;
    virtual bool SetBkMode(int mode) = 0;
    virtual bool SetTextColor(COLORREF color) = 0;
    virtual bool SetPolyFillMode(int mode) = 0;
    virtual bool SetStretchBltMode(int mode) = 0;
    virtual bool SelectObject(const RecordedObject& object) = 0;
    virtual void DeleteObject(HGDIOBJ handle) = 0;

    // Drawing.
    virtual bool Rectangle(int left, int top, int right, int bottom) = 0;
    virtual bool Ellipse(int left, int top, int right, int bottom) = 0;
    virtual bool Polygon(const POINT* points, int count) = 0;
    virtual bool PolyPolygon(const POINT* points, const INT* counts, int polygons) = 0;
    virtual bool Polyline(const POINT* points, int count) = 0;
    virtual bool MoveToEx(int x, int y) = 0;
    virtual bool LineTo(int x, int y) = 0;
    virtual bool FillRect(const RECT& rect, const RecordedObject& brush) = 0;
    virtual bool StretchDIBits(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                               int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                               DWORD rop) = 0;
    virtual bool SetDIBitsToDevice(int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT start,
                                   UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) = 0;
    virtual bool Blt(const RecordedBlt& blt) = 0;
};

// Makes a recording DC that owns `recorder`. Its device capabilities are
// those of the screen (the reference DC, when given, must be a live DC).
// NULL when the reference DC is not a DC or the recorder is NULL.
W32GDI_RECORDING_API HDC CreateRecordingDC(HDC referenceDC, std::unique_ptr<GdiRecorder> recorder);

// The recorder of a recording DC (NULL for any other handle); the DC keeps it.
W32GDI_RECORDING_API GdiRecorder* RecorderOf(HDC dc);

// Frees a recording DC and hands its recorder back (NULL, and nothing freed,
// when `dc` is not a recording DC). Objects selected into it are let go.
W32GDI_RECORDING_API std::unique_ptr<GdiRecorder> CloseRecordingDC(HDC dc);

}  // namespace w32gdi
