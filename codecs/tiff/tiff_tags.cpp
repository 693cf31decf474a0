/*
 * Turns the tags of a TIFF page into VARIANTs or plain byte arrays. Both kinds of read go through
 * libtiff's variadic TIFFGetField, which cannot check argument types, so each branch first chooses
 * a variable of exactly the width that libtiff writes for that tag. Pointers obtained this way
 * stay libtiff's property; texts and blocks are copied before they are handed out. The byte-block
 * read can work on an open reader or open one for a single call, and the second way simply wraps
 * the first. Failures put their code in the OperationStatus and return FALSE.
 */
#include "codecs/tiff/tiff_tags.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"

namespace {

// Text tags become BSTRs through the ANSI code page.
bool TextToBstr(const char* text, BSTR* out) {
    *out = nullptr;
    // With length -1 the terminator is counted too, so "abc" gives n = 4 and an empty text gives
    // 1. Only a failed conversion gives 0.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n) != n) return false;
    *out = SysAllocString(wide.data());
    return *out != nullptr;
}

// Sets the error and returns FALSE, so that a failing branch can end in one return statement.
BOOL Fail54(OperationStatus& st) {
    st.error = PX_ERR_TIFFTAG;
    return FALSE;
}

}  // namespace

namespace px {

// The results are array positions shared with the code that fills the blocks, so renumbering one
// here means moving its block as well.
int TiffBinaryTagSlot(uint32_t tag) {
    switch (tag) {
        case 34377: return 0;  // Photoshop resources
        case 32932: return 1;  // annotations
        case 700: return 2;    // XMP
        case 33723: return 3;  // IPTC
        default: return -1;
    }
}

}  // namespace px

BOOL GetTiffTagVariant(PXTiffReader* reader, uint32_t tag, VARIANT* value, OperationStatus& st) {
    TIFF* tif = reader->tif;
    switch (tag) {
        case 256: case 257: case 278: case 322: case 323: {
            uint32_t v = 0;
            const int ok = TIFFGetField(tif, tag, &v);
            // Type and value are set even when the tag is absent. The caller then gets FALSE
            // together with a well-formed variant holding 0.
            value->vt = VT_UI4;
            value->ulVal = v;
            return ok ? TRUE : Fail54(st);
        }
        case 258: case 259: case 262: case 274: case 296: case 334: {
            uint16_t v = 0;
            const int ok = TIFFGetField(tif, tag, &v);
            value->vt = VT_UI2;
            value->uiVal = v;
            return ok ? TRUE : Fail54(st);
        }
        case 332: {
            // libtiff stores this one as 16 bits, so it is read into a uint16_t and widened only
            // for the variant.
            uint16_t v = 0;
            const int ok = TIFFGetField(tif, tag, &v);
            value->vt = VT_UI4;
            value->ulVal = v;
            return ok ? TRUE : Fail54(st);
        }
        case 282: case 283: {
            float v = 0;
            const int ok = TIFFGetField(tif, tag, &v);
            value->vt = VT_R4;
            value->fltVal = v;
            return ok ? TRUE : Fail54(st);
        }
        case 34665: {
            // libtiff keeps the EXIF directory offset as an 8-byte value.
            uint64_t v = 0;
            const int ok = TIFFGetField(tif, tag, &v);
            value->vt = VT_UI4;
            value->ulVal = static_cast<ULONG>(v);
            return ok ? TRUE : Fail54(st);
        }
        case 305: case 333: {
            char* text = nullptr;
            const int ok = TIFFGetField(tif, tag, &text);
            value->vt = VT_BSTR;
            // Null before the first failure return, so that clearing the variant after an error
            // has no stray pointer to free.
            value->bstrVal = nullptr;
            if (!ok || !text) return Fail54(st);
            if (!TextToBstr(text, &value->bstrVal)) {
                st.error = PX_ERR_OUTOFMEMORY;
                return FALSE;
            }
            return TRUE;
        }
        case 338: {
            uint16_t count = 0;
            uint16_t* samples = nullptr;
            value->vt = VT_ARRAY | VT_UI2;
            value->parray = nullptr;
            // Absence is no error here: the result is TRUE with a null parray, as it also is when
            // the array cannot be created. Callers have to test parray before using it.
            if (TIFFGetFieldDefaulted(tif, tag, &count, &samples) && count > 0 && samples) {
                SAFEARRAY* array = SafeArrayCreateVector(VT_UI2, 0, count);
                void* data = nullptr;
                if (array && SafeArrayAccessData(array, &data) == S_OK) {
                    std::memcpy(data, samples, sizeof(uint16_t) * count);
                    SafeArrayUnaccessData(array);
                    value->parray = array;
                } else if (array) {
                    SafeArrayDestroy(array);
                }
            }
            return TRUE;
        }
        default:
            value->vt = VT_NULL;
            return Fail54(st);
    }
}

BOOL ReadTiffBinaryTagOnReader(PXTiffReader* reader, uint32_t tag, PXArray<unsigned char>& out, OperationStatus& st) {
    // Emptied first, so that no failure below leaves the bytes of an earlier read behind.
    out.Release();
    TIFF* tif = reader->tif;
    // A tag libtiff has no description of is absent (looked up quietly, so
    // that the error list is not filled with libtiff's complaint).
    const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
    if (!field) return Fail54(st);
    const void* data = nullptr;
    uint64_t bytes = 0;
    // For such tags TIFFGetField writes a count before the pointer. The count is 32 bits wide for
    // TIFF_VARIABLE2 and 16 bits otherwise; a variable of the wrong width would be overrun or half
    // filled.
    if (TIFFFieldPassCount(field)) {
        uint64_t count = 0;
        int ok = 0;
        if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
            uint32_t n = 0;
            ok = TIFFGetField(tif, tag, &n, &data);
            count = n;
        } else {
            uint16_t n = 0;
            ok = TIFFGetField(tif, tag, &n, &data);
            count = n;
        }
        if (!ok) return Fail54(st);
        // Values wider than a byte (the IPTC tag is kept as 32-bit values)
        // give their bytes as libtiff holds them.
        const int width = TIFFFieldSetGetSize(field);
        // The count is in values, not bytes: 5 values of width 4 give 20 bytes.
        bytes = count * static_cast<uint64_t>(width > 0 ? width : 1);
    } else if (TIFFFieldDataType(field) == TIFF_ASCII) {
        // An uncounted text has its length measured here, without the terminator.
        const char* text = nullptr;
        if (!TIFFGetField(tif, tag, &text)) return Fail54(st);
        data = text;
        bytes = text ? std::strlen(text) : 0;
    } else {
        return Fail54(st);
    }
    if (!data || bytes == 0) {
        st.error = PX_ERR_UNSUPPORTED;
        return FALSE;
    }
    // The limit is tested on the 64-bit size, before the cast to 32 bits.
    if (bytes >= px::kGlobalAllocLimit || !out.Resize(static_cast<uint32_t>(bytes))) {
        st.error = PX_ERR_OUTOFMEMORY;
        return FALSE;
    }
    // The copy lets the result outlive the reader, which ReadTiffBinaryTag destroys right after
    // this call.
    std::memcpy(out.Data(), data, static_cast<size_t>(bytes));
    return TRUE;
}

BOOL ReadTiffBinaryTag(CPXIO* source, uint32_t page, uint32_t tag, PXArray<unsigned char>& out, OperationStatus& st) {
    out.Release();
    PXTiffReader* reader = CreateTiffReader(st, source, page, 0);
    if (!reader) return FALSE;
    const BOOL ok = ReadTiffBinaryTagOnReader(reader, tag, out, st);
    DestroyTiffReader(reader);
    return ok;
}
