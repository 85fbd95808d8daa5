// The frame of a server's plain classes (not controls): reference counting, IDispatch
// served from the class's member table, and an optional connection point for its events.
#pragma once

#include <atomic>
#include <memory>
#include <new>

#include "comlite-server/connection_point.hpp"
#include "comlite-server/module.hpp"
#include "comlite/interfaces.hpp"
#include "comlite/typeinfo.hpp"

namespace comserver {

// Derived provides `static const com::InterfaceInfo& dispatchInfo()` and
// `static const com::InterfaceInfo* eventInfo()` (null when it fires no events).
template <class Derived, class Interface>
class DispatchObject : public Interface, public IConnectionPointContainer {
  public:
    DispatchObject() {
        // Only classes that fire events get a connection point. Without one, QueryInterface
        // refuses IConnectionPointContainer and FindConnectionPoint receives null.
        if (const com::InterfaceInfo* events = Derived::eventInfo()) {
            // The point's owner is the Interface base, which is the object's identity, so the
            // point's references land on this object's count.
            connectionPoint_ = std::make_unique<ConnectionPoint>(
                static_cast<Interface*>(this), static_cast<IConnectionPointContainer*>(this),
                events->iid);
        }
        // This is paired with objectDestroyed in the destructor, so each live instance is counted
        // by the module.
        module::objectCreated();
    }
    virtual ~DispatchObject() { module::objectDestroyed(); }
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    // The class object's CreateInstance: these classes cannot be aggregated.
    static HRESULT create(IUnknown* outer, REFIID riid, void** object) {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* instance = new (std::nothrow) Derived();
        if (instance == nullptr) {
            return E_OUTOFMEMORY;
        }
        Interface* identity = instance;
        // The temporary reference keeps the instance alive through QueryInterface. On success the
        // count ends at 1, held by the caller. On failure, Release drops it from 1 to 0 and
        // deletes the instance.
        identity->AddRef();
        const HRESULT hr = identity->QueryInterface(riid, object);
        identity->Release();
        return hr;
    }

    // ---- IUnknown -------------------------------------------------------------------------
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // IUnknown, IDispatch and the class's own interface IID all resolve to the Interface base,
        // so each query for them yields the same pointer.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == Derived::dispatchInfo().iid) {
            *object = static_cast<Interface*>(this);
        } else if (riid == IID_IConnectionPointContainer && connectionPoint_ != nullptr) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG count = --references_;
        if (count == 0) {
            // Deletes through Derived, so the whole object, connection point included, is freed.
            // The count read before deletion is what gets returned.
            delete static_cast<Derived*>(this);
        }
        return count;
    }

    // ---- IDispatch ------------------------------------------------------------------------
    HRESULT GetTypeInfoCount(UINT* count) override { return com::typeInfoCount(count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return com::noTypeInfo(info); }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // Names and member ids come from Derived's table. The interface and locale arguments are
        // ignored.
        return com::getIDsOfNames(Derived::dispatchInfo(), names, count, ids);
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        // Calls are dispatched against the Interface base, which is the same pointer
        // QueryInterface hands out.
        return com::invoke(Derived::dispatchInfo(), static_cast<Interface*>(this), member, flags,
                           params, result, excepInfo, argErr);
    }

    // ---- IConnectionPointContainer ----------------------------------------------------------
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        return enumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        return findConnectionPoint(connectionPoint_.get(), iid, point);
    }

  protected:
    // Lets Derived fire its events. This is null when eventInfo gave nothing, so callers must
    // check it.
    ConnectionPoint* events() { return connectionPoint_.get(); }

  private:
    // The count is atomic, so references taken and dropped from several threads cannot lose a
    // count.
    std::atomic<ULONG> references_{0};
    std::unique_ptr<ConnectionPoint> connectionPoint_;
};

}  // namespace comserver
