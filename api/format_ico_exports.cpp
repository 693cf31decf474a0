// Exports of the icon and cursor frames.
#include <vector>

#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/frame_records.h"
#include "formats/ico/ico_codec.h"
#include "px6/px6_formats.h"

// Reads and writes icon and cursor frames through two lists in the thread state. A read is
// followed by px6_GetIconFrame calls, which pick frames from the read list by index. For writing,
// px6_AddIcon takes one frame per call and the destination appears only in the finishing call, so
// all adds come first.
PX6_EXPORT BOOL PX6_CALL px6_ReadIconFrames(HPXIO source, DWORD* frameCount) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        return px::ReadIconFrames(io, px::DwordOut(frameCount), st) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetIconFrame(DWORD index, PXIconFrame* frame) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!frame) return px::SetError(st, PX_ERR_BADARG);
        const std::vector<IconFrameRecord>& list = GetThreadState()->iconFramesRead;
        // An index past the end returns FALSE without setting a code here.
        if (index >= list.size()) return FALSE;
        const IconFrameRecord& r = list[index];
        frame->index = r.index;
        // The image and mask handles are copied as they stand, so they still refer to the blocks
        // in the list.
        frame->image = r.image;
        frame->mask = r.mask;
        frame->width = r.width;
        frame->height = r.height;
        frame->bitsPerPixel = r.bitsPerPixel;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ClearIcons(DWORD whichList) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus&) -> BOOL {
        ThreadState* ts = GetThreadState();
        // Zero clears the frames read, any other value the frames waiting to be written.
        ClearIconFrames(whichList ? ts->iconFramesToWrite : ts->iconFramesRead);
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddIcon(const PXIconFrame* frame, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!frame) return px::SetError(st, PX_ERR_BADARG);
        // The frame is passed field by field, with index after the two handles rather than first
        // as in the read copy.
        return px::AddIconFrame(frame->image, frame->mask, frame->index, frame->width, frame->height,
                                frame->bitsPerPixel, flags, st)
                   ? TRUE
                   : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FinishIconWrite(HPXIO dest, DWORD /*flags*/) {
    return px::FormatExport(__func__, FALSE, dest, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        return px::FinishIconWrite(io, st) ? TRUE : FALSE;
    });
}
