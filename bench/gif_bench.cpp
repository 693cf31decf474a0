// GIF decoding and encoding of a 4096 x 4096 photo quantised to 256 colours
// with px6 against giflib in process (DGifSlurp; EGifPutLine per row), and
// against gifsicle and ImageMagick on the same file (their times include
// start-up and, for gifsicle, both decoding and encoding); the animation
// renderer's frames per second on a 100-frame 512 x 512 animation against
// ImageMagick's -coalesce. Each pair is timed in alternation in one run and
// reported as megapixels (or frames) per second with the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "px6.h"
#include "temp_dir.h"

#ifdef PX6_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

constexpr DWORD kSide = 4096;
constexpr double kMegapixels = double(kSide) * kSide / 1e6;
constexpr DWORD kAnimSide = 512;
constexpr int kAnimFrames = 100;

const std::string& Dir() {
    static const std::string dir = px_bench::MakeTempDir("px6gifbench");
    return dir;
}
std::string Path(const std::string& name) { return Dir() + "/" + name; }

std::vector<BYTE> ReadFile(const std::string& path) {
    std::vector<BYTE> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    BYTE buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// The photo: ImageMagick's built-in rose scaled up with a little noise and
// quantised to 256 colours; without ImageMagick a synthetic picture with
// gradients and noise, written by px6.
struct Photo {
    std::vector<BYTE> file;   // the GIF
    std::vector<BYTE> index;  // its indices
    RGBQUAD palette[256] = {};
    Photo() {
        const std::string path = Path("photo.gif");
        const std::string cmd = "/usr/bin/convert rose: -filter Cubic -resize 4096x4096! -attenuate 0.4 "
                                "+noise Gaussian -dither FloydSteinberg -colors 256 " + path + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0 || (file = ReadFile(path)).empty()) Synthetic(path);
        HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
        DWORD w = 0, h = 0;
        LONG t;
        HGLOBAL block = px6_ReadGIF(src, &w, &h, &t, palette, 0);
        px6_CloseSource(src);
        if (block && w == kSide && h == kSide) {
            const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
            index.assign(p, p + size_t(w) * h);
            GlobalUnlock(block);
        }
        if (block) GlobalFree(block);
    }
    void Synthetic(const std::string& path) {
        index.resize(size_t(kSide) * kSide);
        uint32_t seed = 1;
        for (DWORD y = 0; y < kSide; ++y)
            for (DWORD x = 0; x < kSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                index[size_t(y) * kSide + x] = BYTE((x / 32 + y / 24 + ((seed >> 16) % 5)) & 0xFF);
            }
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
        HPXIO d = px6_OpenFileDest(path.c_str(), FALSE);
        px6_WriteGIF(d, index.data(), kSide, kSide, kSide, 0, -1, 8, palette, 0);
        px6_CloseDest(d);
        file = ReadFile(path);
    }
};

const Photo& Pic() {
    static const Photo p;
    return p;
}

bool Px6Decode() {
    const Photo& p = Pic();
    HPXIO src = px6_OpenMemorySource(p.file.data(), DWORD(p.file.size()));
    DWORD w, h;
    LONG t;
    RGBQUAD pal[256];
    HGLOBAL block = px6_ReadGIF(src, &w, &h, &t, pal, 0);
    px6_CloseSource(src);
    const bool ok = block && px6_GetLastError() == 0;
    if (block) GlobalFree(block);
    return ok;
}

bool Px6Encode() {
    const Photo& p = Pic();
    HPXIO d = px6_OpenNullDest(0);
    const DWORD size = px6_WriteGIF(d, p.index.data(), kSide, kSide, kSide, 0, -1, 8, p.palette, 0);
    px6_CloseDest(d);
    return size != 0;
}

bool Tool(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

#ifdef PX6_HAVE_GIFLIB
struct MemReader {
    const std::vector<BYTE>* data;
    size_t pos;
};
int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<MemReader*>(gif->UserData);
    const size_t k = std::min(size_t(n), r->data->size() - r->pos);
    std::memcpy(buf, r->data->data() + r->pos, k);
    r->pos += k;
    return int(k);
}
int CountBytes(GifFileType* gif, const GifByteType*, int n) {
    *static_cast<size_t*>(gif->UserData) += size_t(n);
    return n;
}

bool GiflibDecode() {
    MemReader r{&Pic().file, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&r, ReadMem, &err);
    if (!gif) return false;
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1;
    DGifCloseFile(gif, &err);
    return ok;
}

bool GiflibEncode() {
    const Photo& p = Pic();
    size_t written = 0;
    int err = 0;
    GifFileType* gif = EGifOpen(&written, CountBytes, &err);
    if (!gif) return false;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {p.palette[i].rgbRed, p.palette[i].rgbGreen, p.palette[i].rgbBlue};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr) == GIF_OK;
    for (DWORD y = 0; ok && y < kSide; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(p.index.data() + size_t(y) * kSide), kSide) == GIF_OK;
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return ok && written > 0;
}

void BM_DecodeVsGiflib(benchmark::State& state) {
    Pic();  // made before the timing starts
    px_bench::RunPaired(state, kMegapixels, Px6Decode, GiflibDecode);
}
BENCHMARK(BM_DecodeVsGiflib)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_EncodeVsGiflib(benchmark::State& state) {
    Pic();
    px_bench::RunPaired(state, kMegapixels, Px6Encode, GiflibEncode);
}
BENCHMARK(BM_EncodeVsGiflib)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
#endif

// gifsicle decodes and re-encodes every image when it writes a file.
void BM_DecodeEncodeVsGifsicle(benchmark::State& state) {
    Pic();
    const std::string cmd = "/usr/bin/gifsicle --no-warnings " + Path("photo.gif") + " -o " + Path("sicle.gif");
    px_bench::RunPaired(state, kMegapixels, [] { return Px6Decode() && Px6Encode(); }, [&] { return Tool(cmd); });
}
BENCHMARK(BM_DecodeEncodeVsGifsicle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DecodeVsImageMagick(benchmark::State& state) {
    Pic();
    const std::string cmd = "/usr/bin/convert " + Path("photo.gif") + " ppm:/dev/null 2>/dev/null";
    px_bench::RunPaired(state, kMegapixels, Px6Decode, [&] { return Tool(cmd); });
}
BENCHMARK(BM_DecodeVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ImageMagick reads the GIF and writes it again (no quantising: the image is
// already a palette image of 256 colours).
void BM_DecodeEncodeVsImageMagick(benchmark::State& state) {
    Pic();
    const std::string cmd = "/usr/bin/convert " + Path("photo.gif") + " " + Path("im.gif") + " 2>/dev/null";
    px_bench::RunPaired(state, kMegapixels, [] { return Px6Decode() && Px6Encode(); }, [&] { return Tool(cmd); });
}
BENCHMARK(BM_DecodeEncodeVsImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The animation: a full first frame, then 99 frames of moving blocks with
// disposals 1, 2 and 3 and a transparent index.
const std::string& Animation() {
    static const std::string path = [] {
        const std::string p = Path("anim.gif");
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i * 3), BYTE(i), BYTE(255 - i), 0};
        HPXIO d = px6_OpenFileDest(p.c_str(), FALSE);
        HPXGIFWRITER h = px6_InitWriteMultiframedGIF(d, kAnimSide, kAnimSide, 8, pal, 0, -1, 0, 0);
        std::vector<BYTE> full(size_t(kAnimSide) * kAnimSide);
        for (size_t i = 0; i < full.size(); ++i) full[i] = BYTE((i % kAnimSide) / 2 + i / kAnimSide / 4);
        px6_AddGIFFrame(h, full.data(), kAnimSide, kAnimSide, kAnimSide, 0, 0, 4, -1, 8, nullptr, 1, 0);
        for (int f = 1; f < kAnimFrames; ++f) {
            const DWORD w = 96 + (f * 37) % 160, hgt = 80 + (f * 53) % 170;
            std::vector<BYTE> px(size_t(w) * hgt);
            for (size_t i = 0; i < px.size(); ++i) px[i] = BYTE((i * 7 + f * 13) % 251);
            px6_AddGIFFrame(h, px.data(), w, hgt, w, (f * 41) % (kAnimSide - w), (f * 29) % (kAnimSide - hgt), 4,
                            f % 4 == 0 ? 0 : -1, 8, nullptr, 1 + f % 3, 0);
        }
        px6_DestroyMultiGIF(h);
        px6_CloseDest(d);
        return p;
    }();
    return path;
}

bool Px6RenderAll() {
    HPXIO src = px6_OpenFileSource(Animation().c_str());
    DWORD w, h, delay;
    HPXGIFRENDER r = px6_AnimatedGIFRenderInit(src, &w, &h, 0);
    bool ok = r != nullptr;
    std::vector<BYTE> rgba(size_t(kAnimSide) * kAnimSide * 4);
    for (int f = 0; ok && f < kAnimFrames; ++f)
        ok = px6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 1) || px6_GetLastError() == 79;
    if (r) px6_DestroyAnimatedGIFRender(r);
    px6_CloseSource(src);
    return ok;
}

// Frames per second: the "megapixels" of one pass are its frame count.
void BM_RenderVsImageMagickCoalesce(benchmark::State& state) {
    const std::string cmd = "/usr/bin/convert " + Animation() + " -coalesce rgba:/dev/null 2>/dev/null";  // made first
    px_bench::RunPaired(state, double(kAnimFrames), Px6RenderAll, [&] { return Tool(cmd); });
    state.SetLabel("counters are frames per second");
}
BENCHMARK(BM_RenderVsImageMagickCoalesce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
