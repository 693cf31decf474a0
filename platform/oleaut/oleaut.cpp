// BSTR, SAFEARRAY and VARIANT of the stand-in.
//
// A BSTR is one heap block: a 32-bit byte count, the characters, a zero
// character; the BSTR points at the first character. A vector SAFEARRAY is
// one heap block for the descriptor and a second for the elements.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* PrefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix); }

// Element sizes of the vectors the stand-in makes (plain values only, so
// that destroying a vector never has to free what its elements point at).
size_t ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_UI1: return 1;
        case VT_I2: case VT_UI2: return 2;
        case VT_I4: case VT_UI4: case VT_R4: return 4;
        case VT_R8: return 8;
        default: return 0;
    }
}

}  // namespace

extern "C" {

W32API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The byte count must fit the 32-bit prefix.
    if (length > (UINT32_MAX - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
    const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

W32API BSTR WINAPI SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

W32API void WINAPI SysFreeString(BSTR text) {
    if (text) std::free(PrefixOf(text));
}

W32API UINT WINAPI SysStringLen(BSTR text) {
    if (!text) return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, PrefixOf(text), kPrefix);
    return bytes / sizeof(OLECHAR);
}

W32API SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    const size_t size = ElementSize(vt);
    if (!size) return nullptr;
    if (elements > UINT32_MAX / size) return nullptr;
    SAFEARRAY* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array) return nullptr;
    array->cDims = 1;
    array->fFeatures = FADF_HAVEVARTYPE;
    array->cbElements = static_cast<ULONG>(size);
    array->rgsabound[0].cElements = elements;
    array->rgsabound[0].lLbound = lowerBound;
    // A zero-length vector still gets a block, so that its data pointer is
    // never NULL.
    array->pvData = std::calloc(elements ? elements : 1, size);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

W32API HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    if (array->cLocks == UINT32_MAX) return E_UNEXPECTED;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

W32API HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

W32API HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

W32API void WINAPI VariantInit(VARIANTARG* value) {
    if (!value) return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

W32API HRESULT WINAPI VariantClear(VARIANTARG* value) {
    if (!value) return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (value->vt & VT_ARRAY) {
        hr = SafeArrayDestroy(value->parray);
        if (hr != S_OK) return hr;
    } else if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    }
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
    return hr;
}

}  // extern "C"
