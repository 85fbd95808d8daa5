/*
 * Runs one outgoing event interface for an object. Sinks connect with Advise, which stores the
 * sink's event or IDispatch pointer under a new cookie, and they leave with Unadvise. The point
 * keeps no reference count of its own: AddRef and Release go to the owning object, so holding the
 * point keeps that object alive. fire calls Invoke on each sink connected when it starts, giving
 * each sink its own argument copies. findConnectionPoint serves containers that expose a single
 * point.
 */
#include "comlite-server/connection_point.hpp"

#include <algorithm>

namespace comserver {

ConnectionPoint::ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container,
                                 const IID& events)
    : owner_(owner), container_(container), events_(events) {}

// Each sink still connected gives up the reference Advise took.
ConnectionPoint::~ConnectionPoint() {
    for (auto& [cookie, sink] : sinks_) {
        sink->Release();
    }
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() {
    return owner_->AddRef();
}
ULONG ConnectionPoint::Release() {
    return owner_->Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) {
        return E_POINTER;
    }
    *iid = events_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) {
        return E_POINTER;
    }
    *container = container_;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) {
        return E_POINTER;
    }
    *cookie = 0;
    void* events = nullptr;
    if (FAILED(sink->QueryInterface(events_, &events)) &&
        FAILED(sink->QueryInterface(IID_IDispatch, &events))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = nextCookie_++;
    // A sink that answers neither query leaves *cookie at 0. The reference from the successful
    // query is the one kept here until Unadvise or destruction.
    sinks_.emplace_back(*cookie, static_cast<IDispatch*>(events));
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [cookie](const auto& entry) { return entry.first == cookie; });
    if (it == sinks_.end()) {
        return CONNECT_E_NOCONNECTION;
    }
    // The entry leaves the list before Release, so any code that runs during Release already sees
    // the list without it.
    IDispatch* sink = it->second;
    sinks_.erase(it);
    sink->Release();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections != nullptr) {
        *connections = nullptr;
    }
    return E_NOTIMPL;
}

void ConnectionPoint::fire(DISPID id, std::span<const VARIANT> args) {
    // A sink may disconnect (itself or others) while it handles the event.
    std::vector<std::pair<DWORD, IDispatch*>> snapshot = sinks_;
    // The extra reference keeps a sink alive until its own call, even if an earlier sink's handler
    // unadvises it. Such a sink is still called, because it remains in the snapshot.
    for (auto& [cookie, sink] : snapshot) {
        sink->AddRef();
    }
    for (auto& [cookie, sink] : snapshot) {
        std::vector<VARIANT> copies(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            VariantInit(&copies[i]);
            if (const HRESULT hr = VariantCopy(&copies[i], &args[i]); FAILED(hr)) {
                copies[i].vt = VT_ERROR;  // the sink still sees which argument failed
                copies[i].scode = hr;
            }
        }
        // Arguments go through in the order given, which DISPPARAMS treats as reverse order, and
        // none are named. Invoke's result is ignored.
        DISPPARAMS params{copies.data(), nullptr, static_cast<UINT>(copies.size()), 0};
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
        for (VARIANT& copy : copies) {
            VariantClear(&copy);
        }
        sink->Release();
    }
}

HRESULT findConnectionPoint(ConnectionPoint* only, REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    *point = nullptr;
    if (only == nullptr || !(only->eventInterface() == iid)) {
        return CONNECT_E_NOCONNECTION;
    }
    *point = only;
    only->AddRef();
    return S_OK;
}

HRESULT enumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

}  // namespace comserver
