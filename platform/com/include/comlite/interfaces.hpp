// The object model's standard interfaces as C++ abstract classes. Each class has the
// documented slot order, so its table matches what any other client expects.
#pragma once

#include "comlite/comlite.h"

// ---- streams and storages ---------------------------------------------------------------
struct STATSTG;
// Only declared, so the interfaces below take these types by pointer alone and nothing in this
// header can read their fields.
struct IEnumSTATSTG;
struct SNB_;
struct FILETIME_;

// Origins for IStream::Seek, which takes the origin as a DWORD. The DWORD base lets these values
// pass without a cast; Seek(-4, STREAM_SEEK_END, &pos) asks for the position four bytes before the
// end.
enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// STGM_READ is zero, so a mode asks for reading only by carrying neither STGM_WRITE nor
// STGM_READWRITE. A bitwise test against STGM_READ is always false.
#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002
#define STGM_SHARE_EXCLUSIVE 0x00000010
#define STGM_CREATE 0x00001000
#define STGC_DEFAULT 0

// After IUnknown's three slots come Read, then Write. IStream inherits them, so its table holds
// the same five entries before Seek. Inserting or reordering any virtual here shifts every later
// slot and breaks clients built against the documented layout.
struct ISequentialStream : IUnknown {
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULONGLONG size, ULONGLONG* read,
                           ULONGLONG* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;
};

// The reserved parameters belong to the documented signatures. Dropping one changes how callers
// pass arguments to that slot, even though the table keeps its length.
struct IStorage : IUnknown {
    virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB_* exclude,
                                DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT CopyTo(DWORD excludeCount, const IID* exclude, SNB_* excludeNames,
                           IStorage* target) = 0;
    virtual HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                  DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** elements) = 0;
    virtual HRESULT DestroyElement(const OLECHAR* name) = 0;
    virtual HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
    virtual HRESULT SetElementTimes(const OLECHAR* name, const FILETIME_* created,
                                    const FILETIME_* accessed, const FILETIME_* modified) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// ---- persistence ------------------------------------------------------------------------
struct IPersist : IUnknown {
    // GetClassID is the first slot after IUnknown in both persistence interfaces below. A caller
    // holding either one can ask for the class without knowing which it has.
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

// IsDirty, Load, Save and GetSizeMax keep the order of the stream persistence interface whose IID
// is declared below, and InitNew is added last. Save's clearDirty decides whether IsDirty still
// reports changes afterwards.
struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
    virtual HRESULT InitNew() = 0;
};

// Save's second argument says whether the storage is the one that was loaded. SaveCompleted and
// HandsOffStorage follow it in the documented order.
struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;
};

// ---- embedding and in-place activation -------------------------------------------------
struct IOleClientSite;
struct IMoniker;
struct IDataObject;
struct IEnumOLEVERB;
struct IAdviseSink;
struct IEnumSTATDATA;
struct LOGPALETTE;
struct DVTARGETDEVICE;
struct MSG;

// Verb numbers for IOleObject::DoVerb's LONG verb argument. Zero is the object's primary verb, and
// the negative values are the standard verbs.
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
// The aspect value passed to SetExtent, GetExtent and IViewObject::Draw when the object's ordinary
// content is meant.
#define DVASPECT_CONTENT 1
// Values for IOleObject::Close's saveOption argument.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1

// Twenty-one methods follow IUnknown's three in documented order. Each position is fixed even if
// an object only returns an error from it.
struct IOleObject : IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT SetHostNames(const OLECHAR* app, const OLECHAR* object) = 0;
    virtual HRESULT Close(DWORD saveOption) = 0;
    virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
    virtual HRESULT DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                           const RECT* position) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT GetUserType(DWORD form, OLECHAR** type) = 0;
    virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT Unadvise(DWORD connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** advise) = 0;
    virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT SetColorScheme(LOGPALETTE* palette) = 0;
};

struct IOleWindow : IUnknown {
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};

// Deriving from IOleWindow puts GetWindow and ContextSensitiveHelp in the first two slots after
// IUnknown, ahead of the four in-place methods.
struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;
};

// ---- drawing ----------------------------------------------------------------------------

struct IViewObject : IUnknown {
    // drawDevice is a device context of the kind CreateDeviceContext makes. An object that knows
    // its backend's kind can reach the backend with GetDeviceContextBackend, which gives null for
    // any other kind. bounds is a GDI rectangle with its right and bottom edges excluded, so {0,
    // 0, 100, 20} covers 100 by 20 pixels. shouldContinue is a plain function pointer, and its
    // argument travels separately as continueArg.
    virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                         HDC targetDevice, HDC drawDevice, const RECT* bounds,
                         const RECT* metafileBounds, BOOL (*shouldContinue)(uintptr_t),
                         uintptr_t continueArg) = 0;
    virtual HRESULT GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                HDC targetDevice, LOGPALETTE** colorSet) = 0;
    virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
    virtual HRESULT Unfreeze(DWORD freeze) = 0;
    virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

// ---- connection points ------------------------------------------------------------------
struct IConnectionPoint;
struct IConnectionPointContainer;

// dwCookie is the value that IConnectionPoint::Advise hands out and Unadvise takes back. An
// enumerator reports each sink together with its cookie.
struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

// Next fills at most count items and stores the number filled in fetched.
struct IEnumConnections : IUnknown {
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};

// GetConnectionInterface gives the IID of the outgoing interface that sinks must implement.
// IConnectionPointContainer::FindConnectionPoint looks a point up by that same IID.
struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

// ---- interface identifiers --------------------------------------------------------------
extern "C" {
// These are inside extern "C", so their names are not mangled. C and C++ code in every library
// then refers to the same exported objects. An interface is matched by the value of its IID.
extern COMLITE_API const IID IID_ISequentialStream;
extern COMLITE_API const IID IID_IStream;
extern COMLITE_API const IID IID_IStorage;
extern COMLITE_API const IID IID_IPersist;
extern COMLITE_API const IID IID_IPersistStream;
extern COMLITE_API const IID IID_IPersistStreamInit;
extern COMLITE_API const IID IID_IPersistStorage;
extern COMLITE_API const IID IID_IPersistPropertyBag;
extern COMLITE_API const IID IID_IOleObject;
extern COMLITE_API const IID IID_IOleWindow;
extern COMLITE_API const IID IID_IOleInPlaceObject;
extern COMLITE_API const IID IID_IOleInPlaceObjectWindowless;
extern COMLITE_API const IID IID_IOleInPlaceActiveObject;
extern COMLITE_API const IID IID_IOleControl;
extern COMLITE_API const IID IID_IOleClientSite;
extern COMLITE_API const IID IID_IViewObject;
extern COMLITE_API const IID IID_IViewObject2;
extern COMLITE_API const IID IID_IViewObjectEx;
extern COMLITE_API const IID IID_IQuickActivate;
extern COMLITE_API const IID IID_IDataObject;
extern COMLITE_API const IID IID_IProvideClassInfo;
extern COMLITE_API const IID IID_IProvideClassInfo2;
extern COMLITE_API const IID IID_IConnectionPoint;
extern COMLITE_API const IID IID_IConnectionPointContainer;
extern COMLITE_API const IID IID_IEnumConnections;
extern COMLITE_API const IID IID_IEnumConnectionPoints;
extern COMLITE_API const IID IID_ISupportErrorInfo;
extern COMLITE_API const IID IID_ISpecifyPropertyPages;
extern COMLITE_API const IID IID_ITypeInfo;
// IID of the sink interface that IOleObject::Advise and IViewObject::SetAdvise take.
extern COMLITE_API const IID IID_IAdviseSink;
// The marshaller class that dual interfaces name as their proxy/stub in the registry.
extern COMLITE_API const CLSID CLSID_PSOAInterface;

// Streams and storages held in memory.
COMLITE_API IStream* SHCreateMemStream(const BYTE* initial, UINT size);
// A storage; with no name it lives in memory (the only kind this runtime makes).
COMLITE_API HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD reserved,
                                     IStorage** storage);
}
