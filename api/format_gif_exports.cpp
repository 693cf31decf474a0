// Exports of the GIF reader, frame list, writers and animation renderer.
#include <cstring>

#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/frame_records.h"
#include "formats/gif/gif_codec.h"
#include "px6/px6_formats.h"

namespace {

// Reads, writes and animates GIF images, keeping decoded frame lists in the thread state. A
// multi-frame read fills that list, and the count and frame calls then serve from it until it is
// cleared or the next multi-frame read replaces it. Writing several frames and rendering an
// animation work through handles instead: an init call yields the handle, later calls take it, and
// a destroy call ends the sequence. Calls given a source or destination have it checked before any
// codec work, while calls given a writer or renderer handle pass it straight to the codec.
template <typename T>
bool Required(const T* p, OperationStatus& st) {
    // The code is touched only on failure. In a chain joined by || the first null pointer ends the
    // evaluation, so the later checks do not run.
    if (!p) st.error = PX_ERR_BADARG;
    return p != nullptr;
}

// The names the renderer's exports record under.
constexpr const char* kRenderInitName = "px6_InitRenderAnimatedGIF";
// Both recorded names differ from the exported function names, so look for these strings when
// tracing an error back to a renderer call.
constexpr const char* kRenderFrameName = "px6_AnimatedGIFGetNextFrame";

}  // namespace

// palette is the one output that may reach the codec as null; the other six are required.
PX6_EXPORT BOOL PX6_CALL px6_GetGIFDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                        DWORD* backgroundIndex, LONG* transparentIndex, RGBQUAD* palette,
                                        DWORD* interlaced, DWORD flags) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!Required(width, st) || !Required(height, st) || !Required(bitsPerPixel, st) ||
            !Required(backgroundIndex, st) || !Required(transparentIndex, st) || !Required(interlaced, st))
            return FALSE;
        // Results land in locals first, so a failed read leaves the caller's six scalars
        // unchanged. The palette is outside this protection because the codec gets the caller's
        // pointer directly.
        uint32_t w = 0, h = 0, bits = 0, bg = 0, inter = 0;
        // Starts at -1 and not 0, since 0 is a usable palette index.
        int32_t trans = -1;
        if (!px::GetGifDims(io, &w, &h, &bits, &bg, &trans, palette, &inter, flags, st)) return FALSE;
        *width = w;
        *height = h;
        *bitsPerPixel = bits;
        *backgroundIndex = bg;
        *transparentIndex = trans;
        *interlaced = inter;
        return TRUE;
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadGIF(HPXIO source, DWORD* width, DWORD* height, LONG* transparentIndex,
                                        RGBQUAD* palette, DWORD flags) {
    // The cast sets R for the whole export path, so the failure value and the lambda's result
    // share one type.
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!Required(width, st) || !Required(height, st)) return nullptr;
        const bool dib = (flags & px::kFormatFlagDib) != 0;
        // Two combinations are refused: the DIB flag together with the DIB-rows flag, and a
        // non-DIB read without a palette. With flags 0 and a null palette the call fails; with
        // just kFormatFlagDib set, a null palette is accepted here.
        if ((dib && (flags & px::kFormatFlagDibRows)) || (!dib && !palette)) return px::FailNull(st, PX_ERR_BADARG);
        uint32_t w = 0, h = 0;
        int32_t trans = -1;
        HGLOBAL block = px::ReadGif(io, &w, &h, &trans, palette, flags, st);
        // Sizes are stored only when a block came back, and a caller that does not care about
        // transparency may pass null for its index.
        if (block) {
            *width = w;
            *height = h;
            if (transparentIndex) *transparentIndex = trans;
        }
        return block;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ReadMultiFrameGIF(HPXIO source, DWORD* frameCount, DWORD* width, DWORD* height,
                                               DWORD* loopCount, DWORD* backgroundIndex, LONG* transparentIndex,
                                               RGBQUAD* palette, DWORD /*flags*/) {
    // RunExport is used directly so that the list can be emptied ahead of the handle check that
    // FormatExport would make first.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        GifFrameList& list = *GetThreadState()->gif;
        // Clearing comes before every check: even a call with a bad source or a null output leaves
        // no frames from an earlier read behind.
        list.Clear();
        if (!px::CheckIOArgument(source, st)) return FALSE;
        if (!Required(frameCount, st) || !Required(width, st) || !Required(height, st) || !Required(loopCount, st) ||
            !Required(backgroundIndex, st) || !Required(transparentIndex, st) || !Required(palette, st))
            return FALSE;
        // The outputs below are copied from the list after a successful read. The transparent
        // index is reported as -1 for the file as a whole; the value of each frame comes from
        // px6_GetGIFFrame.
        if (!px::ReadMultiFrameGif(*source, list, st)) return FALSE;
        *frameCount = list.frameCount;
        *width = list.screenWidth;
        *height = list.screenHeight;
        *loopCount = list.loopCount;
        *backgroundIndex = list.backgroundIndex;
        *transparentIndex = -1;
        // Copies the full array whatever number of colours the file has, so the caller's buffer
        // must be as large as globalPalette.
        std::memcpy(palette, list.globalPalette, sizeof list.globalPalette);
        return TRUE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetGIFFrameCount(void) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus&) -> DWORD {
        // Gives 0 once the list has been cleared, which is also the value returned on failure.
        return static_cast<DWORD>(GetThreadState()->gif->frames.size());
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetGIFFrame(DWORD index, HGLOBAL* pixels, DWORD* width, DWORD* height, DWORD* left,
                                         DWORD* top, DWORD* delay, DWORD* disposal, DWORD* userInput,
                                         DWORD* hasLocalPalette, LONG* transparentIndex, DWORD* interlaced,
                                         RGBQUAD* palette, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Every output is mandatory, so a caller interested in one field still has to supply
        // storage for all of them.
        if (!Required(pixels, st) || !Required(width, st) || !Required(height, st) || !Required(left, st) ||
            !Required(top, st) || !Required(delay, st) || !Required(disposal, st) || !Required(userInput, st) ||
            !Required(hasLocalPalette, st) || !Required(transparentIndex, st) || !Required(interlaced, st) ||
            !Required(palette, st))
            return FALSE;
        const GifFrameList& list = *GetThreadState()->gif;
        // Indexes count from 0: with 3 frames, 2 is the last valid index and 3 is a bad argument.
        // An empty list refuses every index.
        if (index >= list.frames.size()) return px::SetError(st, PX_ERR_BADARG);
        // The caller receives the handle stored in the record, not a copy of the pixels, so the
        // list and the caller refer to the same block.
        const GifFrameRecord& f = list.frames[index];
        *pixels = f.pixels;
        *width = f.width;
        *height = f.height;
        *left = f.left;
        *top = f.top;
        *delay = f.delay;
        *disposal = f.disposal;
        *userInput = f.userInput;
        *hasLocalPalette = f.hasLocalPalette;
        *transparentIndex = f.transparentIndex;
        *interlaced = f.interlaced;
        // The whole record palette is copied even when hasLocalPalette is 0, so the buffer size
        // does not depend on the frame.
        std::memcpy(palette, f.palette, sizeof f.palette);
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ClearGIFFrames(void) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus&) -> BOOL {
        // Handles obtained earlier from px6_GetGIFFrame belong to the records dropped here, so
        // finish with them before clearing.
        GetThreadState()->gif->Clear();
        return TRUE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteGIF(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                       DWORD backgroundIndex, LONG transparentIndex, DWORD bitsPerPixel,
                                       const RGBQUAD* palette, DWORD flags) {
    // Only the destination is checked at this level; pixels, sizes and palette go to the codec as
    // given. A rejected destination yields 0.
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::WriteGif(io, pixels, width, height, rowBytes, backgroundIndex, transparentIndex, bitsPerPixel,
                            palette, flags, st);
    });
}

PX6_EXPORT HPXGIFWRITER PX6_CALL px6_InitWriteMultiframedGIF(HPXIO dest, DWORD width, DWORD height,
                                                             DWORD bitsPerPixel, const RGBQUAD* palette,
                                                             DWORD backgroundIndex, LONG transparentIndex,
                                                             DWORD loopCount, LONG loopSwitch) {
    return px::FormatExport(__func__, static_cast<HPXGIFWRITER>(nullptr), dest,
                            [&](CPXIO& io, OperationStatus& st) -> HPXGIFWRITER {
        // The handle is the codec's own writer pointer under an opaque type, so a null from the
        // codec reaches the caller as a null handle.
        return reinterpret_cast<HPXGIFWRITER>(px::InitWriteMultiframeGif(
            io, width, height, bitsPerPixel, palette, backgroundIndex, transparentIndex, loopCount, loopSwitch, st));
    });
}

// Takes no destination, because that was given when the writer was created. Without an HPXIO to
// check, it uses RunExport, and the handle itself goes to the codec.
PX6_EXPORT BOOL PX6_CALL px6_AddGIFFrame(HPXGIFWRITER handle, const BYTE* pixels, DWORD width, DWORD height,
                                         DWORD rowBytes, DWORD left, DWORD top, DWORD delay, LONG transparentIndex,
                                         DWORD bitsPerPixel, const RGBQUAD* palette, DWORD disposal, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::AddGifFrame(handle, pixels, width, height, rowBytes, left, top, delay, transparentIndex,
                               bitsPerPixel, palette, disposal, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyMultiGIF(HPXGIFWRITER handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyMultiGif(handle, st); });
}

PX6_EXPORT HPXGIFRENDER PX6_CALL px6_AnimatedGIFRenderInit(HPXIO source, DWORD* width, DWORD* height,
                                                           DWORD /*flags*/) {
    return px::FormatExport(kRenderInitName, static_cast<HPXGIFRENDER>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HPXGIFRENDER {
        if (!Required(width, st) || !Required(height, st)) return nullptr;
        uint32_t w = 0, h = 0;
        // The size goes to locals and is stored only if a render state was created, so a failed
        // init leaves the caller's variables alone.
        px::GifRenderState* s = px::InitGifRender(io, &w, &h, st);
        if (!s) return nullptr;
        *width = w;
        *height = h;
        return reinterpret_cast<HPXGIFRENDER>(s);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AnimatedGIFRenderNextFrame(HPXGIFRENDER handle, BYTE* rgbaBuffer, DWORD* delay,
                                                        DWORD flags) {
    return px::RunExport(kRenderFrameName, FALSE, [&](OperationStatus& st) -> BOOL {
        // Neither the buffer nor delay is tested for null before the codec call.
        return px::RenderNextGifFrame(handle, rgbaBuffer, px::DwordOut(delay), flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyAnimatedGIFRender(HPXGIFRENDER handle) {
    // Errors in destroying a renderer are recorded under the same name as errors in drawing a
    // frame.
    return px::RunExport(kRenderFrameName, FALSE, [&](OperationStatus& st) { return px::DestroyGifRender(handle, st); });
}
