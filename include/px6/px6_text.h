/* px6 - text drawn through GDI into 1-bit, 8-bit, RGB and RGBA images, text
   measuring, the thread's text transparency and smooth (supersampled) text.

   text: a NUL-terminated string, bytes through the ANSI code page, or UTF-16
   units (a 16-bit 0 ends it) when flags bit 0x4 is set.
   rect: the layout rectangle in image pixels, top-down; format: DrawTextEx
   format flags (DT_CALCRECT is removed before drawing).
   flags: 0x1 exchange bytes 0 and 2 of the colour (RGB, RGBA); 0x2 the image
   rows are bottom-up; 0x4 UTF-16 text; 0x8, 0x10 the alpha treatment of
   RGBA images; 0x40 an 8-bit grey mask instead of a 1-bit mask (RGB, RGBA).
   Smooth text: 0x20 keeps the alpha of RGBA images; 0x80 the measured
   method instead of the box method.
   The exports whose names end in 2 take a LOGFONTA; the others a face name
   and a size, made into a font with DEFAULT_QUALITY (PROOF_QUALITY for the
   smooth box method). A NULL rect gives error 5. */
#ifndef PX6_TEXT_H
#define PX6_TEXT_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- text through GDI ---- */
/* colour: 0 clears the text bits, any other value sets them. */
PX6_API BOOL PX6_CALL px6_DrawTextOn1Bit2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                          const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                          DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawTextOn1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                         const char* faceName, INT size, const RECT* rect, DWORD format, DWORD flags,
                                         DWORD colour);
/* colourIndex: the palette entry of the text; palette: colourCount entries. */
PX6_API BOOL PX6_CALL px6_DrawTextOn8Bit2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                          const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                          DWORD colourIndex, const RGBQUAD* palette, DWORD colourCount);
PX6_API BOOL PX6_CALL px6_DrawTextOn8Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                         const char* faceName, INT size, const RECT* rect, DWORD format, DWORD flags,
                                         DWORD colourIndex, const RGBQUAD* palette, DWORD colourCount);
/* colour: 0x00BBGGRR, byte 0 of a pixel receives the low byte; the top byte
   is the alpha of the RGBA treatments 0x8 and 0x10. */
PX6_API BOOL PX6_CALL px6_DrawTextOnRGB2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                         const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                         DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawTextOnRGB(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                        const char* faceName, INT size, const RECT* rect, DWORD format, DWORD flags,
                                        DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawTextOnRGBA2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                          const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                          DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawTextOnRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                         const char* faceName, INT size, const RECT* rect, DWORD format, DWORD flags,
                                         DWORD colour);
/* The laid-out size of the text in rect; an empty text gives 0 x 0. */
PX6_API BOOL PX6_CALL px6_GetTextLineSize2(const void* text, const LOGFONTA* font, const RECT* rect, DWORD format,
                                           DWORD flags, INT* width, INT* height);
PX6_API BOOL PX6_CALL px6_GetTextLineSize(const void* text, const char* faceName, INT size, const RECT* rect,
                                          DWORD format, DWORD flags, INT* width, INT* height);
/* The calling thread's text transparency, clamped to 0..1 (1 at first). */
PX6_API void PX6_CALL px6_SetTextTransparency(double transparency);

/* ---- smooth text ---- */
/* factor: the supersampling factor (1 hard edges, 0 draws nothing). */
PX6_API BOOL PX6_CALL px6_DrawSmoothTextOnRGB2(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                               const void* text, const LOGFONTA* font, DWORD factor,
                                               const RECT* rect, DWORD format, DWORD flags, DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawSmoothTextOnRGB(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                              const void* text, const char* faceName, INT size, DWORD factor,
                                              const RECT* rect, DWORD format, DWORD flags, DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawSmoothTextOnRGBA2(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                                const void* text, const LOGFONTA* font, DWORD factor,
                                                const RECT* rect, DWORD format, DWORD flags, DWORD colour);
PX6_API BOOL PX6_CALL px6_DrawSmoothTextOnRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                               const void* text, const char* faceName, INT size, DWORD factor,
                                               const RECT* rect, DWORD format, DWORD flags, DWORD colour);

PX6_END_DECLS

#endif
