/*
 * OLE Automation layer of the Win32 stand-in: VARIANT, SAFEARRAY and BSTR
 * with the functions that make and free them.
 *
 * A BSTR points at 16-bit characters that follow a 32-bit byte count and end
 * with a zero character; NULL is a valid, empty BSTR. A SAFEARRAY made by
 * SafeArrayCreateVector holds its elements in one block; its data is reached
 * with SafeArrayAccessData and released with SafeArrayUnaccessData.
 */
#ifndef PX6_WIN32COMPAT_OLEAUT_H
#define PX6_WIN32COMPAT_OLEAUT_H

#include "types.h"

W32_BEGIN_DECLS

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057u)
#endif
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008u)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000Du)

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;
typedef unsigned short VARTYPE;

/* The VARIANT types the stand-in makes and frees. */
#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_R4 4
#define VT_R8 5
#define VT_BSTR 8
#define VT_UI1 17
#define VT_UI2 18
#define VT_UI4 19
#define VT_ARRAY 0x2000

/* SAFEARRAY features. */
#define FADF_FIXEDSIZE 0x0010u
#define FADF_HAVEVARTYPE 0x0080u

typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        double dblVal;
        BSTR bstrVal;
        SAFEARRAY* parray;
        USHORT uiVal;
        ULONG ulVal;
        PVOID byref;
    };
} VARIANT, VARIANTARG;

W32API BSTR WINAPI SysAllocString(const OLECHAR* text);
W32API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
W32API void WINAPI SysFreeString(BSTR text);
W32API UINT WINAPI SysStringLen(BSTR text);

W32API SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
W32API HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* array, void** data);
W32API HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* array);
W32API HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array);

W32API void WINAPI VariantInit(VARIANTARG* value);
W32API HRESULT WINAPI VariantClear(VARIANTARG* value);

W32_END_DECLS

#endif
