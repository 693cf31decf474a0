// Owners of the GDI resources that the bitmap bodies make or borrow, so that
// every path releases them: DCs, selected palettes, GDI objects and global
// blocks.
#pragma once

#include <windows.h>

namespace px {

// A DC that the body got itself: the screen DC (released with ReleaseDC) or a
// memory DC (DeleteDC). A borrowed DC is held without being released.
class DeviceContext {
public:
    DeviceContext() = default;
    static DeviceContext Borrow(HDC dc) { return DeviceContext(dc, Kind::Borrowed); }
    static DeviceContext Screen() { return DeviceContext(GetDC(nullptr), Kind::Screen); }
    static DeviceContext Memory(HDC compatibleWith) {
        return DeviceContext(CreateCompatibleDC(compatibleWith), Kind::Memory);
    }
    DeviceContext(DeviceContext&& o) noexcept : dc_(o.dc_), kind_(o.kind_) { o.dc_ = nullptr; }
    DeviceContext& operator=(DeviceContext&& o) noexcept {
        if (this != &o) {
            Release();
            dc_ = o.dc_;
            kind_ = o.kind_;
            o.dc_ = nullptr;
        }
        return *this;
    }
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext() { Release(); }

    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    enum class Kind { Borrowed, Screen, Memory };
    DeviceContext(HDC dc, Kind kind) : dc_(dc), kind_(kind) {}
    void Release() {
        if (!dc_) return;
        if (kind_ == Kind::Screen) ReleaseDC(nullptr, dc_);
        if (kind_ == Kind::Memory) DeleteDC(dc_);
        dc_ = nullptr;
    }
    HDC dc_ = nullptr;
    Kind kind_ = Kind::Borrowed;
};

// Owns a GDI object (DeleteObject on destruction unless released).
template <typename H>
class GdiObject {
public:
    explicit GdiObject(H h = nullptr) : h_(h) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { Reset(); }
    H Get() const { return h_; }
    H Release() {
        H h = h_;
        h_ = nullptr;
        return h;
    }
    void Reset(H h = nullptr) {
        if (h_) DeleteObject(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

private:
    H h_;
};

// Selects a palette into a DC and realizes it; the DC's previous palette is
// selected back on destruction.
class PaletteSelection {
public:
    PaletteSelection() = default;
    PaletteSelection(const PaletteSelection&) = delete;
    PaletteSelection& operator=(const PaletteSelection&) = delete;
    ~PaletteSelection() { Restore(); }
    void Select(HDC dc, HPALETTE palette) {
        Restore();
        if (!dc || !palette) return;
        HPALETTE old = SelectPalette(dc, palette, FALSE);
        if (!old) return;
        dc_ = dc;
        old_ = old;
        RealizePalette(dc);
    }
    void Restore() {
        if (dc_) SelectPalette(dc_, old_, FALSE);
        dc_ = nullptr;
        old_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
    HPALETTE old_ = nullptr;
};

// Owns a global block (GlobalFree on destruction unless released).
class GlobalBlock {
public:
    explicit GlobalBlock(HGLOBAL h = nullptr) : h_(h) {}
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    ~GlobalBlock() {
        if (h_) GlobalFree(h_);
    }
    HGLOBAL Get() const { return h_; }
    HGLOBAL Release() {
        HGLOBAL h = h_;
        h_ = nullptr;
        return h;
    }

private:
    HGLOBAL h_;
};

}  // namespace px
