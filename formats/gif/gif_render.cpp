// PXGifRenderState: plays an animated GIF. Every frame is read once into the
// object's own frame list; each call composes the next frame on an RGBA
// canvas of the logical screen's size (position, transparency, disposal)
// and hands the canvas out with the frame's delay.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/buffer/row_ops.h"
#include "core/errors.h"
#include "formats/format_frame.h"
#include "formats/gif/gif_codec.h"
#include "formats/gif/gif_reader.h"

namespace px {

// Keeps a decoded animation and its canvas behind a handle and delivers one composed picture per
// call. InitGifRender reads all the frames up front, so later calls need no source.
// RenderNextGifFrame draws the current frame over what earlier ones left, copies the canvas out,
// applies the frame's disposal and then moves on. The canvas and the counters persist between
// calls, so frames can only be played in order.
struct GifRenderState : FormatLineHandle {
    GifRenderState() : FormatLineHandle(kLineKindGifRender) {}
    ~GifRenderState() override { frames.Clear(); }

    uint32_t loopsDone = 0;
    uint32_t frameIndex = 0;
    std::vector<uint8_t> canvas;  // screen width * height * 4: R, G, B, A, top-down
    std::vector<uint8_t> saved;   // the canvas before a restore-to-previous frame
    GifFrameList frames;
};

GifRenderState* InitGifRender(CPXIO& source, uint32_t* width, uint32_t* height, OperationStatus& st) {
    std::unique_ptr<GifRenderState> s(new (std::nothrow) GifRenderState());
    if (!s) return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    if (uint32_t e = ReadGifFrames(source, &s->frames, PX_ERR_GIFVERSION)) return SetError(st, e), nullptr;
    // Playback indexes frames[0] and computes the frame count minus 1, so an empty list must be
    // refused here.
    if (s->frames.frames.empty()) return SetError(st, PX_ERR_BADGIF), nullptr;
    const uint32_t w = s->frames.screenWidth, h = s->frames.screenHeight;
    uint64_t bytes = 0;
    if (!FileSizeProduct(w, h, 4, &bytes)) return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    try {
        // The canvas starts as transparent black. Both buffers get their full size now, so saving
        // the canvas during playback needs no new memory.
        s->canvas.assign(static_cast<size_t>(bytes), 0);
        s->saved.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    }
    s->width = w;
    s->height = h;
    return HandOutLineReader(std::move(s), width, height, st);
}

BOOL RenderNextGifFrame(const void* handle, uint8_t* rgba, uint32_t* delay, uint32_t flags, OperationStatus& st) {
    GifRenderState* s = FindLineHandleAs<GifRenderState>(handle, kLineKindGifRender);
    if (!s || !rgba || !delay) return SetError(st, PX_ERR_BADARG);
    const GifFrameList& list = s->frames;
    const GifFrameRecord& f = list.frames[s->frameIndex];
    const uint32_t w = s->width, h = s->height, stride = w * 4;
    uint8_t* canvas = s->canvas.data();

    // The copy must be taken before the overlay draws, since disposal 3 brings back this state.
    if (f.disposal == 3) s->saved = s->canvas;
    const RGBQUAD* palette = f.hasLocalPalette ? f.palette : list.globalPalette;
    const bool transparent = f.transparentIndex >= 0;
    const uint8_t* pixels = static_cast<const uint8_t*>(GlobalLock(f.pixels));
    CPXImgOverlay overlay;
    overlay.Overlay8BitTransIdxOnRGBA(canvas, w, h, stride, pixels, f.width, f.height, f.width, palette,
                                      static_cast<int32_t>(f.left), static_cast<int32_t>(f.top),
                                      transparent ? static_cast<uint32_t>(f.transparentIndex) : 0,
                                      transparent ? 4u | 8u : 0u);
    GlobalUnlock(f.pixels);
    // The frame index has not moved yet, so after a failure the next call works on the same frame
    // again.
    if (overlay.error) return SetError(st, overlay.error);

    *delay = f.delay;
    // The caller gets the frame before its disposal, which only prepares the canvas for the next
    // one.
    std::memcpy(rgba, canvas, s->canvas.size());

    if (f.disposal == 2) {
        const RGBQUAD& bg = list.globalPalette[list.backgroundIndex & 0xFF];
        const bool hole = transparent && !f.hasLocalPalette &&
                          static_cast<uint32_t>(f.transparentIndex) == list.backgroundIndex;
        // Red is in the low byte: red 0x11, green 0x22, blue 0x33 with full alpha gives
        // 0xFF332211. A hole gets alpha 0.
        const uint32_t colour = static_cast<uint32_t>(bg.rgbRed) | (static_cast<uint32_t>(bg.rgbGreen) << 8) |
                                (static_cast<uint32_t>(bg.rgbBlue) << 16) | ((hole ? 0u : 255u) << 24);
        if (!FillRectColor(canvas, w, h, stride, f.left, f.top, f.width, f.height, colour, 4, 0, st)) return FALSE;
    } else if (f.disposal == 3) {
        // Swapping avoids a second copy; the drawn picture left in saved is overwritten before its
        // next use.
        s->canvas.swap(s->saved);
    }

    const uint32_t last = static_cast<uint32_t>(list.frames.size()) - 1;
    if (s->frameIndex < last) {
        ++s->frameIndex;
        return TRUE;
    }
    // PX_ERR_GIFEND comes with a valid last picture and delay. The index stays on the last frame
    // here, so another such call gives that frame again.
    if (flags & kGifRenderOnce) return SetError(st, PX_ERR_GIFEND);
    s->frameIndex = 0;
    if (list.loopCount == 0) return TRUE;
    // With a loop count of 3, loopsDone goes from 0 to 1 to 2 and the third pass ends playback; a
    // count of 0 repeats without end.
    if (s->loopsDone >= list.loopCount - 1) return SetError(st, PX_ERR_GIFEND);
    ++s->loopsDone;
    return TRUE;
}

BOOL DestroyGifRender(const void* handle, OperationStatus& st) {
    if (!DestroyLineHandle(handle, kLineKindGifRender)) return SetError(st, PX_ERR_BADARG);
    return TRUE;
}

}  // namespace px
