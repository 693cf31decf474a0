// Exports of the text family: text through GDI into 1-bit, 8-bit, RGB and
// RGBA images, text measuring, the thread's text transparency and smooth
// text. The drawing exports leave the operation depth to the compositing
// step, so that it reports progress: they run through RunTextExport, the
// export path with the depth left to the body.
#include "api/export_path.h"
#include "px6.h"
#include "render/text/text_render.h"

namespace {

// Turns the bool of the body into the BOOL of the API. A failed body gives FALSE, the same value
// that RunExport is handed as its failure result, so callers see one kind of failure. The name has
// to be passed in from the export itself, because __func__ inside a lambda or a helper names that
// function and not the export.
template <typename Body>
BOOL RunTextExport(const char* name, Body&& body) {
    // The body, and the arguments it captured, are held by reference. That works because the
    // result is needed before this call can return, while the export's frame still exists.
    return px::RunExport<BOOL>(name, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return body(st) ? TRUE : FALSE;
    });
}

// The face-name forms: the font built from the name and size, then the body
// of the LOGFONTA form.
template <typename Body>
bool WithFaceFont(const char* faceName, INT size, uint32_t quality, OperationStatus& st, Body&& body) {
    // The font lives in this frame, so the pointer given to the body is good only until the body
    // returns. When the font can't be built the body is not run, and the error is the one
    // FontFromFaceName left in st.
    LOGFONTA font;
    if (!px::FontFromFaceName(faceName, size, quality, &font, st)) return false;
    return body(&font);
}

// Shared by both line-size exports. The size is the extent of the rectangle that MeasureText fills
// in, not its position: left 10, top 5, right 74, bottom 21 gives a width of 64 and a height of
// 16. On failure neither output is written, so the caller's old values stay.
bool MeasureLine(const void* text, const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags, INT* width,
                 INT* height, OperationStatus& st) {
    // Font and rect are dereferenced in the MeasureText call below, so NULL has to stop here. In
    // the face-name form rect was tested once before, but text is first looked at here, after the
    // font was built.
    if (!rect || !text || !font) return px::SetError(st, PX_ERR_BADARG);
    // Starts as a zero rectangle, so a successful call that leaves it alone yields 0 for both
    // sizes.
    RECT result{0, 0, 0, 0};
    // An empty text measures nothing and gives 0 x 0.
    if (!px::MeasureText(text, *font, *rect, &result, nullptr, format, flags, st)) return false;
    // Either output may be NULL when the caller wants just one of the two sizes.
    if (width) *width = result.right - result.left;
    if (height) *height = result.bottom - result.top;
    return true;
}

}  // namespace

// ---- text through GDI ----

PX6_EXPORT BOOL PX6_CALL px6_DrawTextOn1Bit2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                             const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                             DWORD colour) {
    // The lambda names no return type, so its return statements must agree on one: px::SetError
    // and the drawing function have to give the same type, which RunTextExport then tests as true
    // or false.
    return RunTextExport(__func__, [&](OperationStatus& st) {
        // The drawing function takes *rect rather than the pointer, so NULL has to be stopped
        // before the dereference. The other pointers go on as they are.
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        return px::DrawTextOn1Bit(image, width, height, stride, text, font, *rect, format, flags, colour, st);
    });
}

// Ends in the same drawing call as px6_DrawTextOn1Bit2, with a font made for this one call. A
// caller who needs more control than a name and a size give fills in a LOGFONTA and uses the form
// ending in 2.
PX6_EXPORT BOOL PX6_CALL px6_DrawTextOn1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                            const char* faceName, INT size, const RECT* rect, DWORD format,
                                            DWORD flags, DWORD colour) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        // Tested before the font is made, so a NULL rectangle is reported as a bad argument
        // whatever the face name is.
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        return WithFaceFont(faceName, size, DEFAULT_QUALITY, st, [&](const LOGFONTA* font) {
            return px::DrawTextOn1Bit(image, width, height, stride, text, font, *rect, format, flags, colour, st);
        });
    });
}

// The 8-bit forms take an index, a palette and its entry count where the other depths take one
// colour. All three are passed on unchanged to px::DrawTextOn8Bit; rect is the only argument
// tested at this level.
PX6_EXPORT BOOL PX6_CALL px6_DrawTextOn8Bit2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                             const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                             DWORD colourIndex, const RGBQUAD* palette, DWORD colourCount) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        return px::DrawTextOn8Bit(image, width, height, stride, text, font, *rect, format, flags, colourIndex,
                                  palette, colourCount, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawTextOn8Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                            const char* faceName, INT size, const RECT* rect, DWORD format,
                                            DWORD flags, DWORD colourIndex, const RGBQUAD* palette,
                                            DWORD colourCount) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // The inner result passes through WithFaceFont unchanged. A failed font and a failed
        // drawing therefore both end as FALSE, and only the error in st tells them apart.
        return WithFaceFont(faceName, size, DEFAULT_QUALITY, st, [&](const LOGFONTA* font) {
            return px::DrawTextOn8Bit(image, width, height, stride, text, font, *rect, format, flags, colourIndex,
                                      palette, colourCount, st);
        });
    });
}

// The pixel layout is fixed by the function called, not by an argument. Nothing here can tell one
// layout from another, so the caller must pick the export that fits the image.
PX6_EXPORT BOOL PX6_CALL px6_DrawTextOnRGB2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                            const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                            DWORD colour) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        return px::DrawTextOnRGB(image, width, height, stride, text, font, *rect, format, flags, colour, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawTextOnRGB(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                           const char* faceName, INT size, const RECT* rect, DWORD format,
                                           DWORD flags, DWORD colour) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // If the font can't be built, the drawing call is never reached and the image stays as it
        // was.
        return WithFaceFont(faceName, size, DEFAULT_QUALITY, st, [&](const LOGFONTA* font) {
            return px::DrawTextOnRGB(image, width, height, stride, text, font, *rect, format, flags, colour, st);
        });
    });
}

// The parameter types are the same as those of px6_DrawTextOnRGB2, so the compiler won't notice if
// the two are mixed up during an edit. The call to px::DrawTextOnRGBA is what sets them apart.
PX6_EXPORT BOOL PX6_CALL px6_DrawTextOnRGBA2(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                             const LOGFONTA* font, const RECT* rect, DWORD format, DWORD flags,
                                             DWORD colour) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        return px::DrawTextOnRGBA(image, width, height, stride, text, font, *rect, format, flags, colour, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawTextOnRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride, const void* text,
                                            const char* faceName, INT size, const RECT* rect, DWORD format,
                                            DWORD flags, DWORD colour) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // The font pointer must not be kept beyond this lambda, as it points into the frame of
        // WithFaceFont.
        return WithFaceFont(faceName, size, DEFAULT_QUALITY, st, [&](const LOGFONTA* font) {
            return px::DrawTextOnRGBA(image, width, height, stride, text, font, *rect, format, flags, colour, st);
        });
    });
}

// Takes the same text, font, rectangle, format and flags as a drawing export, so a caller can
// measure with the values it will draw with. The test of rect is left to MeasureLine, which gets
// the pointer and not the rectangle.
PX6_EXPORT BOOL PX6_CALL px6_GetTextLineSize2(const void* text, const LOGFONTA* font, const RECT* rect, DWORD format,
                                              DWORD flags, INT* width, INT* height) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        return MeasureLine(text, font, rect, format, flags, width, height, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetTextLineSize(const void* text, const char* faceName, INT size, const RECT* rect,
                                             DWORD format, DWORD flags, INT* width, INT* height) {
    return RunTextExport(__func__, [&](OperationStatus& st) {
        // MeasureLine tests rect as well. Testing it here first keeps the order of the face-name
        // drawing forms, where a bad rectangle is reported before the font is tried.
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        return WithFaceFont(faceName, size, DEFAULT_QUALITY, st, [&](const LOGFONTA* font) {
            return MeasureLine(text, font, rect, format, flags, width, height, st);
        });
    });
}

// The value is kept in the thread's state, so other threads keep their own. It is clamped to 0
// through 1: 1.5 is stored as 1.0, -0.2 as 0.0 and 0.25 as it is. The export returns nothing, so
// the caller isn't told of the clamping.
PX6_EXPORT void PX6_CALL px6_SetTextTransparency(double transparency) {
    px::WithThreadState(0, [&](ThreadState& ts) {
        // This export does not go through RunTextExport, so it records error 0 itself.
        RecordError(0, __func__, nullptr);
        // NaN counts as 0.
        ts.textTransparency = transparency >= 1.0 ? 1.0 : (transparency > 0.0 ? transparency : 0.0);
        // The result only satisfies WithThreadState, which was given 0 as its other value; the
        // export drops it.
        return 0;
    });
}

// ---- smooth text ----

namespace {

// font: the LOGFONTA of the forms ending in 2 (faceName NULL), or NULL with
// the face name and size of the other forms.
BOOL SmoothText(const char* name, BYTE* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                const void* text, const LOGFONTA* font, bool faceForm, const char* faceName, INT size, DWORD factor,
                const RECT* rect, DWORD format, DWORD flags, DWORD colour) {
    // All four smooth text exports meet here. They differ in the channel count, 3 or 4, and in
    // where the font comes from.
    return RunTextExport(name, [&](OperationStatus& st) {
        if (!rect) return px::SetError(st, PX_ERR_BADARG);
        // This one flag chooses the drawing function, the quality of a font built here, and
        // whether a NULL image is refused before that font is made.
        const bool measured = (flags & px::kTextMeasured) != 0;
        // With the font as its only parameter, the lambda serves both sources: it is called
        // directly with the caller's LOGFONTA or handed to WithFaceFont as the body. Mind that
        // factor follows the rectangle in the first call and precedes it in the second.
        auto draw = [&](const LOGFONTA* f) {
            if (measured)
                return px::DrawSmoothTextMeasured(image, width, height, channels, stride, text, f, *rect, factor,
                                                  format, flags, colour, st);
            return px::DrawSmoothTextInBox(image, width, height, channels, stride, text, f, factor, *rect, format,
                                           flags, colour, st);
        };
        // The decision rests on faceForm and not on font being NULL. A NULL font from a form
        // ending in 2 thus goes on to the drawing function and is not mistaken for a request to
        // build one from a face name.
        if (!faceForm) return draw(font);
        // The box method checks the image before it makes the font.
        if (!measured && !image) return px::SetError(st, PX_ERR_BADARG);
        // The two qualities apply only to a font built here; a LOGFONTA from the caller is passed
        // on with the quality it has.
        return WithFaceFont(faceName, size, measured ? DEFAULT_QUALITY : PROOF_QUALITY, st, draw);
    });
}

}  // namespace

// The false, nullptr and 0 fill the face-name parameters, which SmoothText does not read when
// faceForm is false.
PX6_EXPORT BOOL PX6_CALL px6_DrawSmoothTextOnRGB2(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                                  const void* text, const LOGFONTA* font, DWORD factor,
                                                  const RECT* rect, DWORD format, DWORD flags, DWORD colour) {
    return SmoothText(__func__, image, width, height, 3, stride, text, font, false, nullptr, 0, factor, rect, format,
                      flags, colour);
}

// Here faceForm is true and font is nullptr, so SmoothText builds the font from faceName and size
// and never looks at font.
PX6_EXPORT BOOL PX6_CALL px6_DrawSmoothTextOnRGB(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                                 const void* text, const char* faceName, INT size, DWORD factor,
                                                 const RECT* rect, DWORD format, DWORD flags, DWORD colour) {
    return SmoothText(__func__, image, width, height, 3, stride, text, nullptr, true, faceName, size, factor, rect,
                      format, flags, colour);
}

// Same call as the RGB form with 4 channels in place of 3; the count must match the image, since
// SmoothText has no other sign of the layout.
PX6_EXPORT BOOL PX6_CALL px6_DrawSmoothTextOnRGBA2(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                                   const void* text, const LOGFONTA* font, DWORD factor,
                                                   const RECT* rect, DWORD format, DWORD flags, DWORD colour) {
    return SmoothText(__func__, image, width, height, 4, stride, text, font, false, nullptr, 0, factor, rect, format,
                      flags, colour);
}

PX6_EXPORT BOOL PX6_CALL px6_DrawSmoothTextOnRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                                  const void* text, const char* faceName, INT size, DWORD factor,
                                                  const RECT* rect, DWORD format, DWORD flags, DWORD colour) {
    return SmoothText(__func__, image, width, height, 4, stride, text, nullptr, true, faceName, size, factor, rect,
                      format, flags, colour);
}
