// The frame every control object is built on: identity and reference counting (with
// aggregation), IDispatch served from the library's tables, extents, in-place activation,
// drawing, stream and storage persistence, and the control's connection point.
//
// A control class derives from Control<Derived, ItsDualInterface>, implements its
// interface's members and provides `static const ControlClassInfo& classInfo()`. Windowed
// and self-drawing controls override the hooks at the end.
#pragma once

#include <memory>
#include <new>

#include "comlite-server/connection_point.hpp"
#include "comlite-server/module.hpp"
#include "comlite/interfaces.hpp"
#include "comlite/typeinfo.hpp"
#include "controls/control_info.hpp"
#include "controls/design_frame.hpp"
#include "controls/persistence.hpp"

namespace controls {

// Extents in HIMETRIC units (0.01 mm).
inline constexpr SIZEL kDefaultExtent{5080, 5080};
// The design-time size in pixels. A fixedSize control starts at this size, turned into HIMETRIC,
// instead of kDefaultExtent.
inline constexpr int kDesignWidthPixels = 160;
inline constexpr int kDesignHeightPixels = 20;
SIZEL pixelsToHimetric(int width, int height);

// Derived is the control class itself, reached through self() with no virtual calls. Interface is
// its dual interface. Each base carries its own IUnknown part, and all of them route to outer_, so
// the object has one identity and one count.
template <class Derived, class Interface>
class Control : public Interface,
                public IViewObject,
                public IOleInPlaceObject,
                public IOleObject,
                public IPersistStreamInit,
                public IPersistStorage,
                public IConnectionPointContainer {
  public:
    // inner_ is declared before outer_, so a non-aggregated object can point outer_ at inner_. Its
    // own QueryInterface, AddRef and Release then reach the inner unknown. extent_ starts at the
    // design size for fixedSize classes, else at 5080 x 5080 HIMETRIC.
    explicit Control(IUnknown* outer)
        : inner_(this),
          outer_(outer != nullptr ? outer : &inner_),
          extent_(Derived::classInfo().fixedSize
                      ? pixelsToHimetric(kDesignWidthPixels, kDesignHeightPixels)
                      : kDefaultExtent) {
        // Only classes that describe events get a connection point. For the others,
        // FindConnectionPoint gets null and interfaceFor refuses IConnectionPointContainer.
        if (const com::InterfaceInfo* events = Derived::classInfo().events) {
            connectionPoint_ = std::make_unique<comserver::ConnectionPoint>(
                outer_, static_cast<IConnectionPointContainer*>(this), events->iid);
        }
        // Paired with objectDestroyed in the destructor, so the module's object count follows live
        // controls.
        comserver::module::objectCreated();
    }
    // Releases the one reference held on each of the site and the view sink. connectionPoint_ is
    // freed after the body, through its unique_ptr.
    virtual ~Control() {
        if (clientSite_ != nullptr) {
            clientSite_->Release();
        }
        if (viewSink_ != nullptr) {
            viewSink_->Release();
        }
        comserver::module::objectDestroyed();
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The identity of a new object: the inner unknown when it is aggregated, else the
    // asked interface.
    static HRESULT create(IUnknown* outer, REFIID riid, void** object) {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // An aggregated object must hand its inner unknown to the outer object, so any other
        // interface asked with an outer is refused.
        if (outer != nullptr && !(riid == IID_IUnknown)) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* control = new (std::nothrow) Derived(outer);
        if (control == nullptr) {
            return E_OUTOFMEMORY;
        }
        // Count trace on success: AddRef 0→1, QueryInterface 1→2, Release 2→1, and the caller
        // holds the one reference left. If QueryInterface fails, Release goes 1→0 and deletes the
        // new object, so a failed create leaks nothing.
        IUnknown* inner = &control->inner_;
        inner->AddRef();
        const HRESULT hr = inner->QueryInterface(riid, object);
        inner->Release();
        return hr;
    }

    // ---- IUnknown: every interface delegates to the controlling unknown ----------------
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // For an aggregated object, each outer interface forwards to the outer object, so it
        // answers for both objects' interfaces and holds the lifetime.
        return outer_->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }

    // ---- IDispatch ----------------------------------------------------------------------
    HRESULT GetTypeInfoCount(UINT* count) override { return com::typeInfoCount(count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return com::noTypeInfo(info); }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // Names are resolved from the class's dual table. classInfo().dual must be non-null here,
        // and in interfaceFor too.
        return com::getIDsOfNames(*Derived::classInfo().dual, names, count, ids);
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        // The object is passed as Interface*, so the table calls land on the dual interface's
        // members as Derived implements them.
        return com::invoke(*Derived::classInfo().dual, static_cast<Interface*>(this), member, flags,
                           params, result, excepInfo, argErr);
    }

    // ---- IViewObject ----------------------------------------------------------------------
    HRESULT Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDevice,
                 const RECT* bounds, const RECT*, BOOL (*)(uintptr_t), uintptr_t) override {
        // Only the content aspect is drawn, and only on the draw device (the second HDC) within
        // `bounds`.
        if (aspect != DVASPECT_CONTENT) {
            return DV_E_DVASPECT;
        }
        if (drawDevice == nullptr || bounds == nullptr) {
            return E_INVALIDARG;
        }
        return self().draw(drawDevice, *bounds);
    }
    HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) override {
        if (set != nullptr) {
            *set = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
    // The new sink is added before the old one is released, so passing the current sink again does
    // not free it in between. A null sink clears the advise.
    HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
        if (sink != nullptr) {
            reinterpret_cast<IUnknown*>(sink)->AddRef();
        }
        if (viewSink_ != nullptr) {
            viewSink_->Release();
        }
        viewSink_ = reinterpret_cast<IUnknown*>(sink);
        viewAspects_ = aspects;
        viewFlags_ = flags;
        return S_OK;
    }
    // Each out pointer may be null. A returned sink carries its own reference.
    HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
        if (aspects != nullptr) {
            *aspects = viewAspects_;
        }
        if (flags != nullptr) {
            *flags = viewFlags_;
        }
        if (sink != nullptr) {
            *sink = reinterpret_cast<IAdviseSink*>(viewSink_);
            if (viewSink_ != nullptr) {
                viewSink_->AddRef();
            }
        }
        return S_OK;
    }

    // ---- IOleWindow / IOleInPlaceObject ----------------------------------------------------
    HRESULT GetWindow(HWND* window) override {
        if (window == nullptr) {
            return E_POINTER;
        }
        *window = self().window();
        // The default window() is null, so windowless controls report E_FAIL.
        return *window != nullptr ? S_OK : E_FAIL;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // InPlaceDeactivate, Close and OLEIVERB_HIDE all end in the same deactivate hook.
    HRESULT InPlaceDeactivate() override {
        self().deactivate();
        return S_OK;
    }
    HRESULT UIDeactivate() override { return S_OK; }
    HRESULT SetObjectRects(const RECT* position, const RECT*) override {
        if (position == nullptr) {
            return E_POINTER;
        }
        // Only the position rectangle is used; the clip rectangle is ignored.
        self().moveWindow(*position);
        return S_OK;
    }
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }

    // ---- IOleObject ---------------------------------------------------------------------
    HRESULT SetClientSite(IOleClientSite* site) override {
        // The same add-before-release order as SetAdvise. The site is kept only as an IUnknown.
        auto* unknown = reinterpret_cast<IUnknown*>(site);
        if (unknown != nullptr) {
            unknown->AddRef();
        }
        if (clientSite_ != nullptr) {
            clientSite_->Release();
        }
        clientSite_ = unknown;
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite** site) override {
        if (site == nullptr) {
            return E_POINTER;
        }
        *site = reinterpret_cast<IOleClientSite*>(clientSite_);
        if (clientSite_ != nullptr) {
            clientSite_->AddRef();
        }
        // Succeeds with a null site too; *site is then null.
        return S_OK;
    }
    HRESULT SetHostNames(const OLECHAR*, const OLECHAR*) override { return S_OK; }
    HRESULT Close(DWORD) override {
        self().deactivate();
        return S_OK;
    }
    HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker != nullptr) {
            *moniker = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject** data) override {
        if (data != nullptr) {
            *data = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND parent,
                   const RECT* position) override {
        // The four showing verbs all go to activate with the parent window and position. The site
        // argument is not used. OLEIVERB_HIDE deactivates, and any other verb gets E_NOTIMPL.
        switch (verb) {
            case OLEIVERB_PRIMARY:
            case OLEIVERB_SHOW:
            case OLEIVERB_UIACTIVATE:
            case OLEIVERB_INPLACEACTIVATE:
                return self().activate(parent, position);
            case OLEIVERB_HIDE:
                self().deactivate();
                return S_OK;
            default:
                return E_NOTIMPL;
        }
    }
    HRESULT EnumVerbs(IEnumOLEVERB** verbs) override {
        if (verbs != nullptr) {
            *verbs = nullptr;
        }
        return OLEOBJ_E_NOVERBS;
    }
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
    HRESULT GetUserType(DWORD, OLECHAR** type) override {
        if (type != nullptr) {
            *type = nullptr;
        }
        return E_NOTIMPL;
    }
    // For a fixedSize class, only the natural 5080 x 5080 size is accepted, and even that leaves
    // extent_ at the design size. Any other size gets E_FAIL. For other classes, extentChanged
    // runs only when the size differs, so setting the same size twice notifies once.
    HRESULT SetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT) {
            return DV_E_DVASPECT;
        }
        if (size == nullptr) {
            return E_POINTER;
        }
        const bool natural = size->cx == kDefaultExtent.cx && size->cy == kDefaultExtent.cy;
        if (Derived::classInfo().fixedSize) {
            return natural ? S_OK : E_FAIL;  // keeps its design size
        }
        if (size->cx != extent_.cx || size->cy != extent_.cy) {
            extent_ = *size;
            self().extentChanged();
        }
        return S_OK;
    }
    HRESULT GetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT) {
            return DV_E_DVASPECT;
        }
        if (size == nullptr) {
            return E_POINTER;
        }
        *size = extent_;
        return S_OK;
    }
    HRESULT Advise(IAdviseSink*, DWORD* connection) override {
        if (connection != nullptr) {
            *connection = 0;
        }
        return E_NOTIMPL;
    }
    HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumAdvise(IEnumSTATDATA** advise) override {
        if (advise != nullptr) {
            *advise = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetMiscStatus(DWORD, DWORD* status) override {
        if (status == nullptr) {
            return E_POINTER;
        }
        *status = Derived::classInfo().oleMisc;
        return S_OK;
    }
    HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // ---- IPersist, IPersistStreamInit, IPersistStorage --------------------------------
    HRESULT GetClassID(CLSID* clsid) override {
        if (clsid == nullptr) {
            return E_POINTER;
        }
        *clsid = Derived::classInfo().clsid;
        return S_OK;
    }
    // Always reports no unsaved changes, whatever properties were set.
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override {
        // Load and Save both hand the dual interface, extent_ and the class's persisted table to
        // the stream helpers, so properties travel through IDispatch rather than fields.
        return loadControlStream(stream, dispatch(), extent_, Derived::classInfo().persisted);
    }
    HRESULT Save(IStream* stream, BOOL) override {
        return saveControlStream(stream, dispatch(), extent_, Derived::classInfo().persisted);
    }
    HRESULT GetSizeMax(ULONGLONG* size) override {
        if (size == nullptr) {
            return E_POINTER;
        }
        *size = controlStreamSize(Derived::classInfo().persisted);
        return S_OK;
    }
    // Leaves the constructor's defaults in place.
    HRESULT InitNew() override { return S_OK; }
    HRESULT InitNew(IStorage* storage) override { return storage != nullptr ? S_OK : E_POINTER; }
    HRESULT Load(IStorage* storage) override {
        IStream* stream = nullptr;
        if (storage == nullptr) {
            return E_POINTER;
        }
        // A storage without a "Contents" stream gives the OpenStream error unchanged. The opened
        // stream is released whether or not loading succeeds.
        HRESULT hr = storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                         0, &stream);
        if (SUCCEEDED(hr)) {
            hr = Load(stream);
            stream->Release();
        }
        return hr;
    }
    HRESULT Save(IStorage* storage, BOOL) override {
        IStream* stream = nullptr;
        if (storage == nullptr) {
            return E_POINTER;
        }
        // STGM_CREATE replaces an existing "Contents" stream.
        HRESULT hr = storage->CreateStream(
            kContentsStream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        if (SUCCEEDED(hr)) {
            hr = Save(stream, TRUE);
            stream->Release();
        }
        return hr;
    }
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    // ---- IConnectionPointContainer ----------------------------------------------------
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        return comserver::enumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        // Gets a null point for classes without events.
        return comserver::findConnectionPoint(connectionPoint_.get(), iid, point);
    }

    // ---- hooks for the control class --------------------------------------------------
    // Draws the control for a container; by default the design-time frame with its name.
    HRESULT draw(HDC dc, const RECT& bounds) {
        // The design name is copied into a std::string to pass a NUL-terminated text to the frame
        // drawer.
        return DrawDesignTimeView(dc, bounds, std::string(Derived::classInfo().designName).c_str());
    }
    // In-place activation: windowed controls create their window in `parent`.
    HRESULT activate(HWND, const RECT*) { return S_OK; }
    void deactivate() {}
    void moveWindow(const RECT&) {}
    HWND window() const { return nullptr; }
    void extentChanged() {}

  protected:
    const SIZEL& extent() const { return extent_; }
    IDispatch* dispatch() { return static_cast<Interface*>(this); }
    comserver::ConnectionPoint* events() { return connectionPoint_.get(); }

  private:
    // The stream that stores the control's properties inside an IStorage.
    static constexpr OLECHAR kContentsStream[] = u"Contents";

    // The object's own identity, which an outer object holds when it aggregates this one.
    struct InnerUnknown final : IUnknown {
        explicit InnerUnknown(Control* control) : owner(control) {}
        HRESULT QueryInterface(REFIID riid, void** object) override {
            return owner->innerQueryInterface(riid, object);
        }
        // Counts only this object's own references. For an aggregated object, these come from the
        // outer object holding the inner unknown and from the temporary reference in create.
        ULONG AddRef() override { return ++owner->references_; }
        ULONG Release() override {
            const ULONG count = --owner->references_;
            if (count == 0) {
                // A Release that comes back during destruction then counts 1→0 again and stops
                // there, instead of wrapping below zero and deleting twice.
                owner->references_ = 1;  // guards against re-entry while it is destroyed
                delete owner;
            }
            // Returns the count taken before the guard, so the last Release reports 0.
            return count;
        }
        Control* owner;
    };

    HRESULT innerQueryInterface(REFIID riid, void** object) {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = interfaceFor(riid);
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        // The AddRef goes through the returned interface. For any interface but inner_, that
        // reaches outer_, so an aggregated object adds to the outer count.
        static_cast<IUnknown*>(*object)->AddRef();
        return S_OK;
    }

    // The interfaces in the order the control answers for them.
    IUnknown* interfaceFor(REFIID riid) {
        const ControlClassInfo& info = Derived::classInfo();
        // IUnknown always gives inner_, so identity comparisons see one pointer, whichever
        // interface asked.
        if (riid == IID_IUnknown) {
            return &inner_;
        }
        if (riid == info.dual->iid || riid == IID_IDispatch) {
            return static_cast<Interface*>(this);
        }
        if (riid == IID_IViewObject) {
            return static_cast<IViewObject*>(this);
        }
        // IOleWindow and IPersist are bases of the interfaces returned here, so they share those
        // pointers. IPersist maps to IPersistStreamInit, not IPersistStorage.
        if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow) {
            return static_cast<IOleInPlaceObject*>(this);
        }
        if (riid == IID_IOleObject) {
            return static_cast<IOleObject*>(this);
        }
        if (riid == IID_IPersistStreamInit || riid == IID_IPersist) {
            return static_cast<IPersistStreamInit*>(this);
        }
        if (riid == IID_IPersistStorage) {
            return static_cast<IPersistStorage*>(this);
        }
        if (riid == IID_IConnectionPointContainer && connectionPoint_ != nullptr) {
            return static_cast<IConnectionPointContainer*>(this);
        }
        return nullptr;
    }

    // Valid because Derived derives from this class; a control class built any other way breaks
    // every hook call.
    Derived& self() { return static_cast<Derived&>(*this); }

    InnerUnknown inner_;
    // Either &inner_ or the aggregating object, which this object does not hold a reference on.
    IUnknown* outer_;
    ULONG references_ = 0;
    // In HIMETRIC units. It changes only through SetExtent on a class that is not fixedSize.
    SIZEL extent_;
    // Each of these two holds one reference, taken in its setter and released on replacement or in
    // the destructor.
    IUnknown* clientSite_ = nullptr;
    IUnknown* viewSink_ = nullptr;
    DWORD viewAspects_ = 0;
    DWORD viewFlags_ = 0;
    std::unique_ptr<comserver::ConnectionPoint> connectionPoint_;
};

}  // namespace controls
