// Sinks on the connection points of the encoder and the logger: each takes the events
// through IDispatch and hands them to the window's handlers.
#pragma once

#include "comlite/interfaces.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "mainwindow/HostedObjects.hpp"

namespace mainwindow {

// One advice on a source's connection point, undone on destruction.
class Advice {
  public:
    Advice() = default;
    ~Advice() { disconnect(); }
    Advice(const Advice&) = delete;
    Advice& operator=(const Advice&) = delete;

    bool connect(IUnknown* source, const IID& events, IUnknown* sink);
    void disconnect();

  private:
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// A sink of the events interface described by `Info`: IDispatch over the interface's
// table, which calls the derived class's event members. The sink lives as long as its
// owner; the source's references only count.
template <class Events, const com::InterfaceInfo& Info>
class EventSink : public Events {
  public:
    explicit EventSink(HostedEventHandler& handler) : handler_(handler) {}
    bool connect(IUnknown* source) { return advice_.connect(source, Info.iid, this); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == Info.iid) {
            *object = static_cast<Events*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override { return --references_; }
    HRESULT GetTypeInfoCount(UINT* count) override { return com::typeInfoCount(count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return com::noTypeInfo(info); }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return com::getIDsOfNames(Info, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        return com::invoke(Info, static_cast<Events*>(this), id, flags, params, result, excepInfo,
                           argErr);
    }

  protected:
    HostedEventHandler& handler_;

  private:
    Advice advice_;
    ULONG references_ = 0;
};

class EncoderEventSink final
    : public EventSink<activeffmpeg::IFFEncoderEvents, activeffmpeg::kFFEncoderEventsInterface> {
  public:
    using EventSink::EventSink;
    HRESULT Progress(LONG frames, LONGLONG done, LONGLONG total) override;
    HRESULT Status(LONG code, LONG frames, VARIANT_BOOL isError, BSTR message) override;
};

class LoggerEventSink final
    : public EventSink<activeffmpeg::IFFLoggerEvents, activeffmpeg::kFFLoggerEventsInterface> {
  public:
    using EventSink::EventSink;
    HRESULT Log(LONG level, BSTR source, BSTR text) override;
};

}  // namespace mainwindow
