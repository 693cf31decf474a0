// The software GDI's handle table, stock objects, DeleteObject, GetObject and
// the row access shared by the bitmap and blit code.
#include <cstring>

#include "common/fail_hooks.h"
#include "gdi/font_objects.h"
#include "gdi/gdi_internal.h"

namespace w32gdi {

namespace {

// GDI handles are small tagged numbers, distinct from the kernel's handles
// and from pointers, and never reused.
constexpr uintptr_t kFirstHandle = 0x0A000010u;
// Handles run 0x0A000010, 0x0A000014, 0x0A000018 and so on, in the order of Add calls; the stock
// objects take the first ones.
constexpr uintptr_t kHandleStep = 4;

// Clears all 256 entries to 0, then puts static colours 0 to 9 in entries 0 to 9 and static
// colours 10 to 19 in entries 246 to 255. Entries 10 to 245 stay 0 until RealizePalette fills
// them.
void ResetSystemPalette(uint32_t* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = 0;
    for (int i = 0; i < 10; ++i) {
        palette[i] = EntryToBgrx(kStaticColors[i]);
        palette[246 + i] = EntryToBgrx(kStaticColors[10 + i]);
    }
}

}  // namespace

State& State::Instance() {
    static State* state = new State;  // outlives static destructors of callers
    return *state;
}

// Runs while Instance() is still initialising its static pointer, so nothing called from here may
// call Instance() again: re-entering that initialisation is undefined behaviour. Stock slots that
// get no object stay null, and Stock() returns null for them.
State::State() : nextHandle_(kFirstHandle) {
    ResetSystemPalette(systemPalette);
    struct BrushDef {
        int index;
        UINT style;
        COLORREF color;
    };
    const BrushDef brushes[] = {{WHITE_BRUSH, BS_SOLID, 0xFFFFFF}, {LTGRAY_BRUSH, BS_SOLID, 0xC0C0C0},
                                {GRAY_BRUSH, BS_SOLID, 0x808080},  {DKGRAY_BRUSH, BS_SOLID, 0x404040},
                                {BLACK_BRUSH, BS_SOLID, 0x000000}, {NULL_BRUSH, BS_NULL, 0}};
    for (const BrushDef& d : brushes) {
        auto b = std::make_unique<Brush>();
        // The flag is what makes DeleteObject report success for this object without freeing it.
        b->stock = true;
        b->logBrush.lbStyle = d.style;
        b->logBrush.lbColor = d.color;
        stock_[d.index] = Add(std::move(b));
    }
    struct PenDef {
        int index;
        UINT style;
        COLORREF color;
    };
    const PenDef pens[] = {{WHITE_PEN, PS_SOLID, 0xFFFFFF}, {BLACK_PEN, PS_SOLID, 0}, {NULL_PEN, PS_NULL, 0}};
    for (const PenDef& d : pens) {
        auto p = std::make_unique<Pen>();
        p->stock = true;
        p->logPen.lopnStyle = d.style;
        p->logPen.lopnWidth.x = 1;
        p->logPen.lopnColor = d.color;
        stock_[d.index] = Add(std::move(p));
    }
    // The font every DC starts with (platform/gdi/font_objects.cpp).
    stock_[SYSTEM_FONT] = Add(MakeStockFont());
    auto pal = std::make_unique<Palette>();
    pal->stock = true;
    pal->entries.assign(kStaticColors, kStaticColors + 20);
    stock_[DEFAULT_PALETTE] = Add(std::move(pal));
    // The default bitmap has the stock flag but no slot in stock_, so StockIndexOf gives -1 for
    // it.
    auto mono = MakeDdb(1, 1, 1);
    mono->stock = true;
    defaultBitmap_ = Add(std::move(mono));
    // Must follow the last Add above: LiveCount subtracts this number, and a stock object added
    // later would be counted as a live one.
    stockObjects_ = static_cast<int>(table_.size());
}

// Takes ownership and hands out the next handle. A null object gives a null handle and uses up no
// number, so the result of a maker that can fail, such as MakeDdb, can be passed straight in.
HGDIOBJ State::Add(std::unique_ptr<Object> object) {
    if (!object) return nullptr;
    uintptr_t h = nextHandle_;
    nextHandle_ += kHandleStep;
    table_.emplace(h, std::move(object));
    return reinterpret_cast<HGDIOBJ>(h);
}

// The pointer is borrowed: it stays good until Remove is called for the handle, however much the
// table grows, because the table holds owning pointers. Null, unknown and removed handles all give
// null.
Object* State::Find(HGDIOBJ handle) {
    auto it = table_.find(reinterpret_cast<uintptr_t>(handle));
    return it == table_.end() ? nullptr : it->second.get();
}

// Frees the object whether or not it is stock or selected, so callers check that first, as
// DeleteObject does. An unknown handle is ignored.
void State::Remove(HGDIOBJ handle) { table_.erase(reinterpret_cast<uintptr_t>(handle)); }

// DCs count too, but the screen's framebuffer does not, as it is held outside the table.
int State::LiveCount() const { return static_cast<int>(table_.size()) - stockObjects_; }

// The order follows the hash table and means nothing. The pointers are borrowed, so hold the lock
// while using them.
std::vector<DC*> State::RecordingDCs() {
    std::vector<DC*> out;
    for (auto& entry : table_) {
        Object* o = entry.second.get();
        if (o->kind == Kind::DC && static_cast<DC*>(o)->recorder) out.push_back(static_cast<DC*>(o));
    }
    return out;
}

int StockIndexOf(HGDIOBJ handle) {
    State& s = State::Instance();
    // Empty stock slots are null, so without this test a null handle would match the first of
    // them.
    if (!handle) return -1;
    for (int i = 0; i < kStockCount; ++i)
        if (s.Stock(i) == handle) return i;
    return -1;
}

RecordedObject DescribeObject(HGDIOBJ handle) {
    RecordedObject r;
    Object* o = State::Instance().Find(handle);
    if (!o || (o->kind != Kind::Pen && o->kind != Kind::Brush)) return r;
    r.handle = handle;
    r.isPen = o->kind == Kind::Pen;
    if (r.isPen)
        r.logPen = static_cast<Pen*>(o)->logPen;
    else
        r.logBrush = static_cast<Brush*>(o)->logBrush;
    // The search is needed only for stock objects; a pen or brush made by a caller is in no stock
    // slot.
    r.stockIndex = o->stock ? StockIndexOf(handle) : -1;
    return r;
}

// The size and depth are read from `screen` only when the framebuffer is made, so a later change
// to `screen` shows only after ResetScreen. When MakeDdb fails the result is null and the next
// call tries again.
Bitmap* State::Screen() {
    if (!screenBitmap_) {
        screenBitmap_ = MakeDdb(screen.width, screen.height, screen.bitsPerPixel);
    }
    return screenBitmap_.get();
}

// Pointers got from Screen() dangle after this; the next Screen() call makes a new, zeroed
// framebuffer.
void State::ResetScreen() {
    screenBitmap_.reset();
    ResetSystemPalette(systemPalette);
}

Bitmap* SurfaceOf(DC* dc) {
    State& s = State::Instance();
    // Tested before `memory`, so a recording DC has no surface whatever its other flags say.
    if (!dc || dc->recorder) return nullptr;
    if (!dc->memory) return s.Screen();
    return s.FindAs<Bitmap>(dc->bitmap, Kind::Bitmap);
}

// The depth is only nominal: each pixel takes a 32-bit word, so a 1920 x 1080 bitmap takes
// 8,294,400 bytes at any depth. Bad sizes, other depths and failed allocations all give null.
std::unique_ptr<Bitmap> MakeDdb(int32_t width, int32_t height, int depth, bool zeroed) {
    if (width <= 0 || height <= 0) return nullptr;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return nullptr;
    // Multiplied in 64 bits, as 65536 x 65536 would wrap to 0 in 32 bits and slip past the limit
    // below.
    uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > (1ull << 28)) return nullptr;  // 1 GB of pixel words
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->bitsPixel = depth;
    if (!b->pixels.Allocate(static_cast<size_t>(count) * sizeof(uint32_t), zeroed)) return nullptr;
    return b;
}

int CompatibleDepth(DC* dc) {
    if (!dc) return 1;
    State& s = State::Instance();
    if (dc->memory) {
        Bitmap* b = s.FindAs<Bitmap>(dc->bitmap, Kind::Bitmap);
        // Only a monochrome device-dependent bitmap gives depth 1; a 1-bit section in the DC still
        // gives the screen's depth.
        if (b && !b->section && b->bitsPixel == 1) return 1;
    }
    return s.screen.bitsPerPixel;
}

// Nothing is clipped here: the caller keeps row y and pixels x0 to x0 + n - 1 inside the bitmap
// and gives `out` room for n words.
void ReadPixels(Bitmap* b, int32_t y, int32_t x0, int32_t n, uint32_t* out) {
    if (b->section)
        DecodeDibRow(b->format, b->SectionRow(y), x0, n, out);
    else
        std::memcpy(out, b->DdbRow(y) + x0, static_cast<size_t>(n) * 4);
}

// Sets up colour matching once for all rows. `match_` stays null for monochrome device-dependent
// bitmaps and for depths above 8, which have no colour table to search.
PixelWriter::PixelWriter(Bitmap* b) : b_(b) {
    if (b->section) {
        if (b->format.bitCount <= 8) {
            // A biClrUsed of 0 means a full table, for example 1 << 8 = 256 colours at 8 bits. The
            // next line keeps the count within the colours really held.
            uint32_t used = b->header.biClrUsed ? b->header.biClrUsed : (1u << b->format.bitCount);
            if (used > b->format.colors.size()) used = static_cast<uint32_t>(b->format.colors.size());
            match_ = std::make_unique<NearestColor>(b->format.colors.data(), static_cast<int>(used));
        }
    } else if (b->bitsPixel == 4) {
        match_ = std::make_unique<NearestColor>(kVgaColors, 16);
    } else if (b->bitsPixel == 8) {
        match_ = std::make_unique<NearestColor>(State::Instance().systemPalette, 256);
    }
}

void PixelWriter::Write(int32_t y, int32_t x0, int32_t n, uint32_t* px) {
    if (b_->section) {
        EncodeDibRow(b_->format, px, x0, n, b_->SectionRow(y), match_.get());
    } else {
        // Device-dependent bitmaps store colours already reduced to their depth, which is why
        // ReadPixels can copy their words unchanged. The caller's `px` is overwritten, so it must
        // be refilled before it is used for another row.
        QuantizeRow(px, n, b_->bitsPixel, match_.get());
        std::memcpy(b_->DdbRow(y) + x0, px, static_cast<size_t>(n) * 4);
    }
}

}  // namespace w32gdi

using namespace w32gdi;

extern "C" {

W32API BOOL WINAPI DeleteObject(HGDIOBJ object) {
    State& s = State::Instance();
    Guard g(s.lock);
    Object* o = s.Find(object);
    if (!o || o->kind == Kind::DC) return FALSE;
    // Success without freeing: stock objects stay in the table for good.
    if (o->stock) return TRUE;
    // SaveDC levels count as well, so an object that only a saved level holds is refused too.
    if (o->selectCount > 0) return FALSE;
    if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedInto) return FALSE;
    // Read before Remove, which frees `o`. The recorders are told afterwards and get the handle
    // only as an identity, since it no longer finds anything.
    const bool told = o->kind == Kind::Pen || o->kind == Kind::Brush;
    s.Remove(object);
    if (told)
        for (DC* dc : s.RecordingDCs()) dc->recorder->DeleteObject(object);
    return TRUE;
}

// A null buffer asks for the size needed, and a buffer too small for the basic structure gives 0.
// Otherwise the result is the number of bytes written.
static int GetObjectImpl(HGDIOBJ object, int size, LPVOID buffer) {
    State& s = State::Instance();
    Guard g(s.lock);
    Object* o = s.Find(object);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        Bitmap* b = static_cast<Bitmap*>(o);
        if (!buffer) return b->section ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        if (b->section) {
            bm.bmWidthBytes = static_cast<LONG>(b->format.stride);
            bm.bmBits = b->SectionBits();
        } else {
            // Row bytes at the nominal depth, rounded up to 16-bit words: 17 pixels at 1 bit give
            // (17 + 15) / 16 = 2 words, so 4 bytes. The 32-bit words really stored are not
            // reflected here.
            bm.bmWidthBytes = static_cast<LONG>(((static_cast<int64_t>(b->width) * b->bitsPixel + 15) / 16) * 2);
            bm.bmBits = nullptr;
        }
        // A section asked for with room for a BITMAP but not for a DIBSECTION falls through and
        // gets just the BITMAP part.
        if (b->section && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = b->header;
            if (b->format.compression == BI_BITFIELDS)
                for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->format.masks[i];
            ds.dshSection = nullptr;
            ds.dsOffset = 0;
            std::memcpy(buffer, &ds, sizeof ds);
            return static_cast<int>(sizeof ds);
        }
        std::memcpy(buffer, &bm, sizeof bm);
        return static_cast<int>(sizeof bm);
    }
    case Kind::Palette: {
        if (!buffer) return static_cast<int>(sizeof(WORD));
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        // CreatePalette allows at most 1024 entries, so the count fits a WORD.
        WORD count = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return static_cast<int>(sizeof count);
    }
    case Kind::Brush: {
        if (!buffer) return static_cast<int>(sizeof(LOGBRUSH));
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        std::memcpy(buffer, &static_cast<Brush*>(o)->logBrush, sizeof(LOGBRUSH));
        return static_cast<int>(sizeof(LOGBRUSH));
    }
    case Kind::Pen: {
        if (!buffer) return static_cast<int>(sizeof(LOGPEN));
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        std::memcpy(buffer, &static_cast<Pen*>(o)->logPen, sizeof(LOGPEN));
        return static_cast<int>(sizeof(LOGPEN));
    }
    case Kind::Font:
        return GetFontObject(static_cast<Font*>(o), size, buffer);
    default:
        return 0;
    }
}

W32API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectImpl(object, size, buffer); }
W32API int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectImpl(object, size, buffer); }

W32API HGDIOBJ WINAPI GetStockObject(int index) {
    State& s = State::Instance();
    Guard g(s.lock);
    return s.Stock(index);
}

W32API BOOL WINAPI GdiFlush(void) { return TRUE; }

W32API int Win32CompatGdiObjectCount(void) {
    State& s = State::Instance();
    Guard g(s.lock);
    return s.LiveCount();
}

// Leaves the handle table alone: objects and DCs made earlier survive, and only the screen
// settings, framebuffer, system palette and set failures go back to their start.
W32API void Win32CompatResetGdi(void) {
    State& s = State::Instance();
    Guard g(s.lock);
    s.screen = ScreenConfig();
    s.ResetScreen();
    Win32CompatClearFailures();
}

}  // extern "C"
