// The software GDI's objects, handle table and shared state (internal).
// The design is described in platform/include/win32/gdi.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi/gdi_recorder.h"
#include "gdi/pixel_formats.h"
#include "gdi/pixel_memory.h"

namespace w32gdi {

enum class Kind : uint8_t { Bitmap, Palette, Brush, Pen, Font, DC };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Kind kind;
    bool stock = false;
    int selectCount = 0;  // DC slots that hold this object
};

// A bitmap: a device-dependent bitmap (32-bit B, G, R, X words, top-down)
// or a DIB section (its own format and memory).
struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}

    int32_t width = 0;
    int32_t height = 0;
    int bitsPixel = 0;  // nominal depth (the section's depth for sections)
    bool section = false;
    HDC selectedInto = nullptr;  // DC whose surface this is

    // Device-dependent bitmap: width * height words.
    PixelMemory pixels;
    uint32_t* DdbRow(int32_t y) {
        return static_cast<uint32_t*>(pixels.Get()) + static_cast<size_t>(y) * static_cast<size_t>(width);
    }

    // DIB section.
    DibFormat format;
    BITMAPINFOHEADER header{};  // as made, biSizeImage filled in
    PixelMemory bits;
    uint8_t* SectionBits() const { return static_cast<uint8_t*>(bits.Get()); }
    uint8_t* SectionRow(int32_t y) const { return SectionBits() + format.MemoryRow(y) * format.stride; }
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    LOGBRUSH logBrush{};
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    LOGPEN logPen{};
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTA logFont{};  // as made (platform/gdi/font_objects.cpp)
};

// The drawing attributes of a DC besides its objects and colours.
struct DrawAttributes {
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    POINT position{0, 0};  // current position (MoveToEx, LineTo), logical units
};

// One SaveDC level: the objects (each counted as selected while saved) and
// the attributes.
struct SavedDCState {
    HPALETTE palette = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0;
    COLORREF backgroundColor = 0;
    DrawAttributes attributes;
};

struct DC : Object {
    DC() : Object(Kind::DC) {}
    bool memory = false;   // memory DC (CreateCompatibleDC) or screen DC (GetDC, CreateDCA)
    bool display = false;  // screen DC made by CreateDCA (freed by DeleteDC)
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF backgroundColor = 0xFFFFFF;
    DrawAttributes attributes;
    std::vector<SavedDCState> saved;  // SaveDC levels, oldest first
    // A recording DC (CreateRecordingDC): no surface, calls go to the recorder.
    std::unique_ptr<GdiRecorder> recorder;
};

struct ScreenConfig {
    int width = 1920;
    int height = 1080;
    int bitsPerPixel = 32;
    bool palettized = false;
    int dpiX = 96;
    int dpiY = 96;
    uint32_t rasterCapsOverride = 0xFFFFFFFFu;
};

enum StockIndex {
    kStockCount = 16,  // DEFAULT_PALETTE + 1
};

class State {
public:
    static State& Instance();

    std::recursive_mutex lock;

    HGDIOBJ Add(std::unique_ptr<Object> object);
    Object* Find(HGDIOBJ handle);
    template <typename T>
    T* FindAs(HGDIOBJ handle, Kind kind) {
        Object* o = Find(handle);
        return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
    }
    // Removes and frees an entry.
    void Remove(HGDIOBJ handle);
    int LiveCount() const;
    // The live recording DCs.
    std::vector<DC*> RecordingDCs();

    HGDIOBJ Stock(int index) const { return (index >= 0 && index < kStockCount) ? stock_[index] : nullptr; }
    HBITMAP DefaultBitmap() const { return defaultBitmap_; }

    ScreenConfig screen;
    // The virtual screen's framebuffer (made on first use).
    Bitmap* Screen();
    void ResetScreen();  // drops the framebuffer and resets the system palette

    // The system palette (256 entries) as B, G, R, X words.
    uint32_t systemPalette[256];
    bool PaletteDevice() const { return screen.palettized && screen.bitsPerPixel == 8; }

private:
    State();
    std::unordered_map<uintptr_t, std::unique_ptr<Object>> table_;
    uintptr_t nextHandle_;
    int stockObjects_ = 0;
    HGDIOBJ stock_[kStockCount] = {};
    HBITMAP defaultBitmap_ = nullptr;
    std::unique_ptr<Bitmap> screenBitmap_;
};

using Guard = std::lock_guard<std::recursive_mutex>;

// The surface a DC draws on: its selected bitmap (memory DCs) or the screen;
// NULL for a recording DC.
Bitmap* SurfaceOf(DC* dc);

// Lets go of everything a DC holds (saved levels included) and frees it.
void FreeDC(HDC handle, DC* dc);

// Moves a DC slot from its old object to a new one (selection counts);
// returns the old handle.
HGDIOBJ SwapSlot(HGDIOBJ& slot, HGDIOBJ next);
template <typename H>
H Swap(H& slot, HGDIOBJ next) {
    HGDIOBJ raw = slot;
    HGDIOBJ previous = SwapSlot(raw, next);
    slot = static_cast<H>(raw);
    return static_cast<H>(previous);
}

// The GetStockObject index of a stock handle, -1 for any other.
int StockIndexOf(HGDIOBJ handle);

// A pen or brush as a recorder is given it (handle NULL when it is neither).
RecordedObject DescribeObject(HGDIOBJ handle);

// The screen's size in millimetres (HORZSIZE, VERTSIZE).
SIZE ScreenMillimetres();

// Logical to device coordinates and back with a DC's mapping (rounded to
// the nearest integer, halves away from minus infinity; kept within the
// range of 32-bit coordinates).
POINT LogicalToDevice(const DrawAttributes& a, double x, double y);
POINT DeviceToLogical(const DrawAttributes& a, double x, double y);
// Device units per logical unit along x and y (signed).
double ScaleX(const DrawAttributes& a);
double ScaleY(const DrawAttributes& a);

// Device-dependent bitmaps.
// `zeroed` false: the caller writes every pixel at once.
std::unique_ptr<Bitmap> MakeDdb(int32_t width, int32_t height, int depth, bool zeroed = true);
// Depth of the bitmaps that CreateCompatibleBitmap makes for a DC (NULL: monochrome).
int CompatibleDepth(DC* dc);

// BitBlt onto a recording DC, with PATCOPY, or through a mapping other than
// the identity: done as StretchBlt (gdi_stretch.cpp), true with *result set;
// false leaves the plain copy to BitBlt.
bool BitBltThroughStretch(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD rop, BOOL* result);

// Reading and writing rows of any bitmap as B, G, R, X words.
void ReadPixels(Bitmap* b, int32_t y, int32_t x0, int32_t n, uint32_t* out);

// Writes rows into one bitmap, reducing colours to its format.
class PixelWriter {
public:
    explicit PixelWriter(Bitmap* b);
    // `px` may be changed (quantised in place).
    void Write(int32_t y, int32_t x0, int32_t n, uint32_t* px);

private:
    Bitmap* b_;
    std::unique_ptr<NearestColor> match_;
};

}  // namespace w32gdi
