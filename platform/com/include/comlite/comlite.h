/*
 * COM-lite: the public C view of the object model that the control libraries speak.
 *
 * Types have the published OLE Automation layouts of a 64-bit platform, with fixed-width
 * integers. Interfaces are a pointer to a table of function pointers in the documented
 * slot order; each function takes the interface pointer first. The runtime functions are
 * exported with C linkage under the platform's own names.
 *
 * A C client includes only this header. C++ code gets the interfaces as abstract classes
 * with the same layout.
 */
#ifndef COMLITE_COMLITE_H
#define COMLITE_COMLITE_H

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(COMLITE_BUILDING_RUNTIME)
// Gives the runtime's declarations default visibility when the runtime itself is built. In every
// other build the macro is empty, and the declarations are plain externs.
#define COMLITE_API __attribute__((visibility("default")))
#else
#define COMLITE_API
#endif

#ifdef __cplusplus
// In C++, the declarations between the BEGIN and END macros get C linkage, so their names match
// the unmangled names the runtime exports. In C, the macros are empty.
#define COMLITE_EXTERN_C extern "C"
#define COMLITE_EXTERN_C_BEGIN extern "C" {
#define COMLITE_EXTERN_C_END }
#else
#define COMLITE_EXTERN_C
#define COMLITE_EXTERN_C_BEGIN
#define COMLITE_EXTERN_C_END
#endif

COMLITE_EXTERN_C_BEGIN

/* ---- scalar types --------------------------------------------------------------- */
typedef int32_t HRESULT;
// Fixed-width types stand in for C long and int, so LONG and ULONG stay 32 bits and every struct
// keeps the published layout whatever width the compiler gives long.
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int8_t CHAR;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t DISPID;
typedef uint32_t LCID;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;
typedef uint32_t OLE_COLOR;
typedef uint32_t COLORREF;
typedef double DATE;
typedef int64_t CY;
// OLECHAR is a UTF-16 code unit, so BSTR and LPOLESTR point to UTF-16 text. char16_t comes from
// uchar.h in C and is built into C++.
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// VARIANT_TRUE is -1, all bits set, not the BOOL TRUE of 1. A VARIANT_BOOL is tested against
// VARIANT_FALSE or VARIANT_TRUE, never against TRUE.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define TRUE 1
#define FALSE 0

/* ---- HRESULT codes -------------------------------------------------------------- */
#define S_OK ((HRESULT)0)
// S_FALSE is a success code, so SUCCEEDED(S_FALSE) holds. Telling it apart from S_OK takes a
// direct comparison, as with canUnloadNow's answer.
#define S_FALSE ((HRESULT)1)
// Error codes have the top bit set, so the cast makes each one a negative int32: 0x80004001
// becomes -2147467263.
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define REGDB_E_READREGDB ((HRESULT)0x80040150)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802B)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#define STG_E_READFAULT ((HRESULT)0x8003001E)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001D)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004)
#define DV_E_DVASPECT ((HRESULT)0x8004006B)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180)

// Both macros test only the sign. E_FAIL, 0x80004005, is negative as an int32 and fails, while
// S_OK and S_FALSE succeed.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* ---- GUID ----------------------------------------------------------------------- */
typedef struct GUID {
    // Data1 to Data3 are native integers and Data4 is eight raw bytes, sixteen bytes in all.
    // guidToString prints them as Data1-Data2-Data3, then the first two Data4 bytes, then the last
    // six.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
#ifdef __cplusplus
// C++ passes identifiers by reference and C by pointer. Both put an address on the call, so one
// exported function serves both languages.
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
#endif

/* ---- VARIANT -------------------------------------------------------------------- */
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    // Base types fill the low twelve bits, and VT_ARRAY and VT_BYREF are flags above them.
    // VT_ARRAY | VT_R8 is 0x2005, and masking that with VT_TYPEMASK gives back 5, VT_R8.
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF
};

typedef struct SAFEARRAY SAFEARRAY;
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;

// The record member of a VARIANT (VT_RECORD), declared outside the union so that C++
// compilers need no extension for it.
typedef struct BRECORD {
    void* pvRecord;
    void* pRecInfo;
} BRECORD;

// vt names the live union member. The three reserved words bring the union to offset 8, and with
// BRECORD's two pointers as the largest member, the whole VARIANT is 24 bytes.
typedef struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        // The pointer members from here serve VT_BYREF combinations, such as pdblVal for VT_BYREF
        // | VT_R8; byref is the untyped view of the same pointer.
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        struct VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        BRECORD brecVal;
    };
} VARIANT;
// VARIANTARG is the same type, named for variants passed as arguments.
typedef VARIANT VARIANTARG;

/* VariantChangeType flag: do not convert an object through its value property. */
#define VARIANT_NOVALUEPROP 0x01

/* ---- SAFEARRAY ------------------------------------------------------------------ */
typedef struct SAFEARRAYBOUND {
    // A bound covers lLbound to lLbound + cElements - 1, so {2, 0} means indices 0 and 1. A
    // cElements of 0 gives an empty dimension whose upper bound is one below its lower.
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

/* Bounds are stored last dimension first; data is column-major (first dimension fastest). */
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    // Element size in bytes. readByteArray accepts only arrays where it is 1, and
    // ReleaseSafeArrayOut skips destroying an array where it is 0.
    ULONG cbElements;
    // Outstanding locks, raised by SafeArrayLock and SafeArrayAccessData and lowered by their
    // counterparts.
    ULONG cLocks;
    void* pvData;
    // One bound is declared. An array of cDims dimensions continues its bounds past this member,
    // stored last dimension first.
    SAFEARRAYBOUND rgsabound[1];
};

// Feature bits held in fFeatures. The first four describe how the descriptor and data are held;
// FADF_BSTR, FADF_UNKNOWN, FADF_DISPATCH and FADF_VARIANT mark the element kind.
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
#define FADF_HAVEVARTYPE 0x0080

/* ---- dispatch ------------------------------------------------------------------- */
typedef struct DISPPARAMS {
    VARIANTARG* rgvarg; /* arguments in reverse order */
    DISPID* rgdispidNamedArgs;
    // cArgs counts every argument, named ones included, so the positional count is cArgs -
    // cNamedArgs.
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

// Exception details an Invoke can fill in when it returns DISP_E_EXCEPTION; wCode and scode carry
// the error code.
typedef struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(struct EXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

// Invoke flag bits. They can be combined, such as DISPATCH_METHOD | DISPATCH_PROPERTYGET, 0x3,
// when a member may be either.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
// The named-argument id that marks the new value in a property put.
#define DISPID_PROPERTYPUT (-3)
// Locale ids for the user's default and the system's default; fire passes the user's.
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

typedef struct ITypeInfo ITypeInfo;

/* ---- geometry and windowing handles -------------------------------------------- */
typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
typedef struct POINT {
    LONG x;
    LONG y;
} POINT;
typedef struct SIZEL {
    LONG cx;
    LONG cy;
} SIZEL;
/* A window handle is the host toolkit's widget pointer; a device context is the runtime's
 * drawing context (see the GDI-lite functions below). */
typedef struct HWND__* HWND;
// Each handle kind points to its own incomplete struct, so the compiler rejects an HDC where an
// HWND is due. HPEN and HBRUSH share HGDIOBJ's type, so the compiler does not tell them apart.
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HBRUSH;
typedef struct HPALETTE__* HPALETTE;

/* ---- class contexts ------------------------------------------------------------- */
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
// Class contexts are bits: 0x17 is 0x1 | 0x2 | 0x4 | 0x10, and the last of these has no name here.
#define CLSCTX_ALL 0x17

/* ---- interfaces for C clients --------------------------------------------------- */
#ifndef __cplusplus
typedef struct IUnknownVtbl {
    // For C, the tables are spelled out. Slots follow the C++ classes' declaration order, and each
    // object starts with its table pointer, so a C caller writes p->lpVtbl->AddRef(p).
    HRESULT (*QueryInterface)(IUnknown* self, REFIID riid, void** object);
    ULONG (*AddRef)(IUnknown* self);
    ULONG (*Release)(IUnknown* self);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

// A derived table repeats its base's three IUnknown slots first and appends its own slots after
// them.
typedef struct IDispatchVtbl {
    HRESULT (*QueryInterface)(IDispatch* self, REFIID riid, void** object);
    ULONG (*AddRef)(IDispatch* self);
    ULONG (*Release)(IDispatch* self);
    HRESULT (*GetTypeInfoCount)(IDispatch* self, UINT* count);
    HRESULT (*GetTypeInfo)(IDispatch* self, UINT index, LCID lcid, ITypeInfo** info);
    /* clang-format off */
    HRESULT (*GetIDsOfNames)(IDispatch* self, REFIID riid, LPOLESTR* names, UINT count,
                             LCID lcid, DISPID* ids);
    HRESULT (*Invoke)(IDispatch* self, DISPID member, REFIID riid, LCID lcid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
    /* clang-format on */
} IDispatchVtbl;
struct IDispatch {
    const IDispatchVtbl* lpVtbl;
};

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    HRESULT (*QueryInterface)(IClassFactory* self, REFIID riid, void** object);
    ULONG (*AddRef)(IClassFactory* self);
    ULONG (*Release)(IClassFactory* self);
    HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, REFIID riid, void** object);
    HRESULT (*LockServer)(IClassFactory* self, BOOL lock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl* lpVtbl;
};
#endif

/* ---- well-known interface identifiers ------------------------------------------- */
extern COMLITE_API const IID IID_IUnknown;
// Defined in the runtime library; they are compared with operator== in C++ or IsEqualGUID in C.
extern COMLITE_API const IID IID_IDispatch;
extern COMLITE_API const IID IID_IClassFactory;
extern COMLITE_API const IID IID_NULL;
extern COMLITE_API const GUID GUID_NULL;

/* ---- exported entry points of a server library ---------------------------------- */
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID clsid, REFIID riid, void** object);
// LPFNGETCLASSOBJECT, LPFNCANUNLOADNOW and LPFNREGISTERSERVER type a server library's entry
// points: class-object lookup, the unload check answering S_OK or S_FALSE, and registration.
typedef HRESULT (*LPFNCANUNLOADNOW)(void);
typedef HRESULT (*LPFNREGISTERSERVER)(void);

/* ---- strings -------------------------------------------------------------------- */
COMLITE_API BSTR SysAllocString(const OLECHAR* text);
COMLITE_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
COMLITE_API BSTR SysAllocStringByteLen(const char* bytes, UINT length);
COMLITE_API int SysReAllocString(BSTR* target, const OLECHAR* text);
COMLITE_API int SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
COMLITE_API void SysFreeString(BSTR text);
// A BSTR's length is kept with the string, so SysStringLen reports it without scanning for a NUL,
// and the text may contain NULs.
COMLITE_API UINT SysStringLen(BSTR text);
COMLITE_API UINT SysStringByteLen(BSTR text);
/* UTF-8 conversions: a new BSTR from UTF-8 text (length in bytes, or -1 for
 * NUL-terminated); and UTF-8 text of a BSTR into buf (always NUL-terminated when
 * capacity > 0), returning the bytes the whole text needs without the NUL. */
COMLITE_API BSTR SysAllocStringUtf8(const char* utf8, int length);
// The text fits only when the result is below capacity. If it needs 10 bytes and capacity is 8,
// buf gets at most 7 bytes and the NUL; call again with result + 1.
COMLITE_API size_t SysStringToUtf8(BSTR text, char* buf, size_t capacity);

/* ---- variants ------------------------------------------------------------------- */
COMLITE_API void VariantInit(VARIANTARG* value);
COMLITE_API HRESULT VariantClear(VARIANTARG* value);
// VariantCopy gives the target its own copy. fire relies on this, so a sink writing into an array
// argument leaves the next sink's copy unchanged, as the test shows.
COMLITE_API HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);
COMLITE_API HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source);
COMLITE_API HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags,
                                      VARTYPE type);
COMLITE_API HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID lcid,
                                        USHORT flags, VARTYPE type);

/* ---- safe arrays ---------------------------------------------------------------- */
COMLITE_API SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, const SAFEARRAYBOUND* bounds);
// A one-dimensional array starting at lowerBound: SafeArrayCreateVector(VT_R8, 0, 2) holds indices
// 0 and 1.
COMLITE_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements);
COMLITE_API HRESULT SafeArrayAllocDescriptor(UINT dims, SAFEARRAY** out);
COMLITE_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE type, UINT dims, SAFEARRAY** out);
COMLITE_API HRESULT SafeArrayAllocData(SAFEARRAY* array);
COMLITE_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
COMLITE_API HRESULT SafeArrayDestroyData(SAFEARRAY* array);
COMLITE_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* array);
COMLITE_API UINT SafeArrayGetDim(SAFEARRAY* array);
COMLITE_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
// Dimensions are numbered from 1 in these getters, so readByteArray asks for 1, 2 and 3.
COMLITE_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
COMLITE_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
COMLITE_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
COMLITE_API HRESULT SafeArrayLock(SAFEARRAY* array);
COMLITE_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and hands out its data pointer. Each AccessData is paired with an UnaccessData,
// as the tests do.
COMLITE_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
COMLITE_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
COMLITE_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);
COMLITE_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
COMLITE_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
COMLITE_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target);

/* ---- identifiers ---------------------------------------------------------------- */
COMLITE_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
COMLITE_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);
COMLITE_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
COMLITE_API int IsEqualGUID(REFGUID a, REFGUID b);
COMLITE_API void* CoTaskMemAlloc(size_t size);
COMLITE_API void CoTaskMemFree(void* block);

/* ---- objects -------------------------------------------------------------------- */
COMLITE_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
COMLITE_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid,
                                     void** object);
COMLITE_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                     void** object);
COMLITE_API HRESULT OleRun(IUnknown* object);

/* ---- colours and device metrics ------------------------------------------------- */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// No index 25 is defined; the list skips from 24 to 26.
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define LOGPIXELSX 88
#define LOGPIXELSY 90

COMLITE_API COLORREF GetSysColor(int index);
COMLITE_API HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result);
// MulDiv scales number by numerator over denominator. Converting 12 points to pixels at the 96 per
// inch that GetScreenLogPixels reports gives MulDiv(12, 96, 72), which is 16.
COMLITE_API int MulDiv(int number, int numerator, int denominator);
/* The screen's resolution: 96 logical pixels per inch in both directions. */
COMLITE_API int GetScreenLogPixels(int index);

/* ---- registry ------------------------------------------------------------------- */
typedef struct HKEY__* HKEY;
// The predefined roots are fixed handle values, not keys returned by RegOpenKeyA or RegCreateKeyA.
// They are passed as the parent of a subkey path.
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4
// Registry functions return these codes as LONG, not as HRESULTs, so a result is checked against
// ERROR_SUCCESS. FAILED(ERROR_FILE_NOT_FOUND) is false, because 2 is positive.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L

/* Key and value names are UTF-8 and compared without regard to ASCII case. */
COMLITE_API LONG RegCreateKeyA(HKEY parent, const char* subKey, HKEY* result);
COMLITE_API LONG RegOpenKeyA(HKEY parent, const char* subKey, HKEY* result);
COMLITE_API LONG RegCloseKey(HKEY key);
COMLITE_API LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type,
                                const BYTE* data, DWORD size);
COMLITE_API LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type,
                                  BYTE* data, DWORD* size);
COMLITE_API LONG RegDeleteValueA(HKEY key, const char* name);
/* Deletes a key without subkeys; ERROR_ACCESS_DENIED when it still has some. */
COMLITE_API LONG RegDeleteKeyA(HKEY parent, const char* subKey);
/* Deletes a key with all its subkeys and values. */
COMLITE_API LONG RegDeleteTreeA(HKEY parent, const char* subKey);
// Writes the name of subkey number index into name. Callers count index up from 0 until
// ERROR_NO_MORE_ITEMS.
COMLITE_API LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD capacity);

COMLITE_EXTERN_C_END

#ifdef __cplusplus
/* C++ view of the interfaces above: abstract classes with the same table layout. */
struct IUnknown {
    // The C++ interfaces declare no virtual destructor, since one would add table slots and break
    // the layout shared with the C structs. Objects are freed through Release instead.
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IDispatch : IUnknown {
    // IDispatch's four methods take slots 3 to 6, after the three it inherits, matching
    // IDispatchVtbl's order.
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

inline bool operator==(const GUID& a, const GUID& b) {
    // Compares field by field, with Data4 as eight raw bytes; it is the C++ counterpart of
    // IsEqualGUID.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
#endif

#endif /* COMLITE_COMLITE_H */
