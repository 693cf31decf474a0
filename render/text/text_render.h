// Text into caller images: the text is laid out and rendered by GDI
// (DrawTextEx) white on black into a monochrome bitmap or a 32-bit DIB
// section, the render becomes a 1-bit or 8-bit mask, and the overlay engine
// composites the mask in the text colour.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"
#include "core/operation_status.h"

namespace px {

// Flags of the text exports.
constexpr uint32_t kTextSwapRedBlue = 0x1;
constexpr uint32_t kTextBottomUp = 0x2;
constexpr uint32_t kTextWide = 0x4;  // UTF-16 text (DrawTextExW)
constexpr uint32_t kTextAlphaTreatment = 0x18;
constexpr uint32_t kTextKeepAlpha = 0x20;  // smooth text on RGBA: R, G, B only
constexpr uint32_t kTextGreyMask = 0x40;
constexpr uint32_t kTextMeasured = 0x80;  // smooth text: the measured method

// The text's length in its own units (bytes, or 16-bit units with kTextWide).
size_t TextLength(const void* text, uint32_t flags);

// Lays the text out in rect (DT_CALCRECT added) into *result; the advance
// of one space into *spaceWidth when it is wanted. An empty text returns
// true and writes nothing.
bool MeasureText(const void* text, const LOGFONTA& font, RECT rect, RECT* result, int32_t* spaceWidth,
                 uint32_t format, uint32_t flags, OperationStatus& st);

// Renders the text into a (width + 2 margin) x height mask, the text drawn
// into {margin, 0, margin + width, height}: 1-bit rows of (maskWidth + 7) / 8
// bytes, or one byte a pixel. Masks are top-down unless kTextBottomUp.
bool RenderTextMask1Bit(const void* text, const LOGFONTA& font, uint32_t width, uint32_t height, uint32_t margin,
                        uint32_t format, uint32_t flags, uint32_t* maskWidth, uint32_t* maskHeight,
                        PXArray<uint8_t>* mask, bool keepClipping, OperationStatus& st);
bool RenderTextMask8Bit(const void* text, const LOGFONTA& font, uint32_t width, uint32_t height, uint32_t margin,
                        uint32_t format, uint32_t flags, uint32_t* maskWidth, uint32_t* maskHeight,
                        PXArray<uint8_t>* mask, OperationStatus& st);
// kTextGreyMask chooses the 8-bit renderer; an empty mask fails with
// PX_ERR_OUTOFMEMORY.
bool RenderTextMask(const void* text, const LOGFONTA& font, uint32_t width, uint32_t height, uint32_t margin,
                    uint32_t format, uint32_t flags, uint32_t* maskWidth, uint32_t* maskHeight,
                    PXArray<uint8_t>* mask, OperationStatus& st);

// The grey of each pixel of a bottom-up 32-bit DIB, (306 b0 + 601 b1 + 117
// b2) >> 10 of its bytes in memory order, written top-down (last DIB row
// first) into rows dstStride apart.
bool TextMaskFromDIB32(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t srcStride, uint32_t dstStride, uint32_t flags, uint8_t* dst, OperationStatus& st);

// Places a mask box of width x height (plus the margins) in rect by the
// format's alignment; *x and *y start at rect.left - margin and rect.top.
// Divisions are signed and truncate toward zero.
void AlignTextBox(int32_t* x, int32_t* y, const RECT& rect, int32_t margin, int32_t width, int32_t height,
                  uint32_t format);
// The x of a clipped mask in rect.
int32_t AlignClippedTextBox(const RECT& rect, const RECT& clipped, uint32_t format);

// Cuts the part of a mask at (x, y) that lies in rect into dest; *clipped
// gets that part in image coordinates. Returns a code: PX_ERR_OUTOFMEMORY
// when nothing of the mask lies in rect.
uint32_t ClipTextMask1Bit(int32_t x, int32_t y, const RECT& rect, RECT* clipped, const PXArray<uint8_t>& source,
                          uint32_t sourceWidth, uint32_t sourceHeight, PXArray<uint8_t>* dest);
uint32_t ClipTextMask8Bit(int32_t x, int32_t y, const RECT& rect, RECT* clipped, const PXArray<uint8_t>& source,
                          uint32_t sourceWidth, uint32_t sourceHeight, PXArray<uint8_t>* dest);

// The rectangle a mask is clipped to: rect itself, or for bottom-up images
// (kTextBottomUp) rect in memory rows, so that the clip keeps what the
// caller sees inside rect.
RECT ClipRectInRows(const RECT& rect, uint32_t height, uint32_t flags);

// Each mask byte v becomes trunc(v * transparency) unless the transparency
// is exactly 1.
void ScaleMaskByTransparency(uint8_t* mask, uint32_t width, uint32_t height, uint32_t stride, double transparency);

// The calling thread's text transparency (1 without a thread state).
double ThreadTextTransparency();
// trunc(255 x the thread's text transparency).
uint8_t TransparencyAlpha();

// Builds the LOGFONTA of a face name and size as the face-name exports do:
// the size through DPtoLP of a memory DC, CreateFontA with FW_NORMAL,
// ANSI_CHARSET, pitch and family 0x30 and the quality, read back with
// GetObjectA.
bool FontFromFaceName(const char* faceName, int32_t size, uint32_t quality, LOGFONTA* font, OperationStatus& st);

// The drawing bodies (rect already checked for NULL by the exports).
bool DrawTextOn1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                    const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colour,
                    OperationStatus& st);
bool DrawTextOn8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                    const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colourIndex,
                    const RGBQUAD* palette, uint32_t colourCount, OperationStatus& st);
bool DrawTextOnRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                   const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colour,
                   OperationStatus& st);
bool DrawTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                    const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colour,
                    OperationStatus& st);

// Smooth text: rendered factor times larger and shrunk by box averaging.
bool DrawSmoothTextInBox(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                         const void* text, const LOGFONTA* font, uint32_t factor, RECT rect, uint32_t format,
                         uint32_t flags, uint32_t colour, OperationStatus& st);
bool DrawSmoothTextMeasured(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                            const void* text, const LOGFONTA* font, RECT rect, uint32_t factor, uint32_t format,
                            uint32_t flags, uint32_t colour, OperationStatus& st);

}  // namespace px
