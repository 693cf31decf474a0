// DIB transfers onto DCs (StretchDIBits, SetDIBitsToDevice) and StretchBlt.
#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

using namespace w32gdi;

namespace {

DC* FindDC(HDC handle) { return State::Instance().FindAs<DC>(handle, Kind::DC); }

}  // namespace

extern "C" {

W32API int WINAPI StretchDIBits(HDC handle, int x, int y, int width, int height, int sourceX, int sourceY,
                                int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                                UINT usage, DWORD rop) {
    if (w32::ConsumeFailure("StretchDIBits")) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !info || !bits) return 0;
    if (dc->recorder)
        return dc->recorder->StretchDIBits(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits,
                                           info, usage, rop)
                   ? (sourceHeight < 0 ? -sourceHeight : sourceHeight)
                   : 0;
    return 0;
}

W32API int WINAPI SetDIBitsToDevice(HDC handle, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                                    UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (w32::ConsumeFailure("SetDIBitsToDevice")) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !info || !bits) return 0;
    if (dc->recorder)
        return dc->recorder->SetDIBitsToDevice(x, y, width, height, sourceX, sourceY, start, lines, bits, info,
                                               usage)
                   ? static_cast<int>(lines)
                   : 0;
    return 0;
}

W32API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, DWORD rop) {
    (void)dest, (void)x, (void)y, (void)width, (void)height, (void)source, (void)sourceX, (void)sourceY;
    (void)sourceWidth, (void)sourceHeight, (void)rop;
    return FALSE;
}

}  // extern "C"
