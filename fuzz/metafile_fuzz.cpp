// EMF and WMF files from outside bytes: the GDI's loaders and converter
// (GetEnhMetaFileA, SetWinMetaFileBits) and playback onto a small memory DC,
// then the whole reader (px6_ReadMetafile: EMF, WMF, placeable WMF) at a
// small given size. The bytes go through a file because the loaders read
// files; every GDI object made is released again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "px6.h"

namespace {

const std::string& InputPath() {
    static const std::string path = "/tmp/px6-metafile-fuzz-" + std::to_string(getpid()) + ".bin";
    return path;
}

void Play(HENHMETAFILE emf) {
    if (!emf) return;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 24, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT target{0, 0, 24, 16};
    PlayEnhMetaFile(dc, emf, &target);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteEnhMetaFile(emf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Play(GetEnhMetaFileA(InputPath().c_str()));
    Play(SetWinMetaFileBits(static_cast<UINT>(size), data, nullptr, nullptr));
    if (size > 22) Play(SetWinMetaFileBits(static_cast<UINT>(size - 22), data + 22, nullptr, nullptr));
    DWORD w = 0, h = 0;
    HGLOBAL block = px6_ReadMetafile(InputPath().c_str(), &w, &h, 24, 16, 0xFFFFFF, PX6_METAFILE_SIZE);
    if (block) GlobalFree(block);
    std::remove(InputPath().c_str());
    return 0;
}
