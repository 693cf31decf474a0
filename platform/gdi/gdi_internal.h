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
};

struct DC : Object {
    DC() : Object(Kind::DC) {}
    bool memory = false;  // memory DC (CreateCompatibleDC) or screen DC (GetDC)
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF backgroundColor = 0xFFFFFF;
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

// The surface a DC draws on: its selected bitmap (memory DCs) or the screen.
Bitmap* SurfaceOf(DC* dc);

// Device-dependent bitmaps.
// `zeroed` false: the caller writes every pixel at once.
std::unique_ptr<Bitmap> MakeDdb(int32_t width, int32_t height, int depth, bool zeroed = true);
// Depth of the bitmaps that CreateCompatibleBitmap makes for a DC (NULL: monochrome).
int CompatibleDepth(DC* dc);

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
