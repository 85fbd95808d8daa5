// One outgoing (event) interface of an object: sinks connect through IConnectionPoint and
// the object fires events to each of them through IDispatch.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "comlite/interfaces.hpp"

namespace comserver {

class ConnectionPoint final : public IConnectionPoint {
  public:
    // `owner` keeps the point alive: the point's references are the owner's.
    ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& events);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& eventInterface() const { return events_; }

    // Calls the event on every connected sink, in the order they connected. `args` are in
    // dispatch order (last argument first); each sink gets its own copy of every argument,
    // so a sink that changes or keeps one cannot affect the next.
    void fire(DISPID id, std::span<const VARIANT> args);

  private:
    IUnknown* owner_;
    IConnectionPointContainer* container_;
    IID events_;
    DWORD nextCookie_ = 1;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
};

// IConnectionPointContainer::FindConnectionPoint of an object with at most one point.
HRESULT findConnectionPoint(ConnectionPoint* only, REFIID iid, IConnectionPoint** point);

// IConnectionPointContainer::EnumConnectionPoints: not offered.
HRESULT enumConnectionPoints(IEnumConnectionPoints** points);

}  // namespace comserver
