// A recording wrapper around a real object: every call by dispatch identifier is noted (its
// identifier, kind and arguments) and passed on, or made to fail with a description; a test
// may also act just before a call is passed on.
#pragma once

#include <QString>

#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "comlite/comlite.h"

namespace testing_support {

struct RecordedCall {
    DISPID id = 0;
    WORD flags = 0;
    std::vector<VARTYPE> types;  // arguments in source order
    std::vector<double> values;  // numbers and Booleans; NaN for anything else
};

class RecordingDispatch final : public IDispatch {
  public:
    explicit RecordingDispatch(IDispatch* inner) : inner_(inner) {}
    ~RecordingDispatch() {
        if (inner_ != nullptr) {
            inner_->Release();
        }
    }
    RecordingDispatch(const RecordingDispatch&) = delete;
    RecordingDispatch& operator=(const RecordingDispatch&) = delete;

    // Hands the wrapped object back to the caller, who releases it.
    IDispatch* release() {
        IDispatch* inner = inner_;
        inner_ = nullptr;
        return inner;
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override {
        return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
        RecordedCall call{id, flags, {}, {}};
        for (UINT i = params->cArgs; i > 0; --i) {
            const VARIANT& v = params->rgvarg[i - 1];
            call.types.push_back(v.vt);
            call.values.push_back(NumberOf(v));
        }
        calls.push_back(call);
        if (const auto act = before.find(id); act != before.end()) {
            act->second();
        }
        if (const auto failure = failures.find(id); failure != failures.end()) {
            if (exception != nullptr && !failure->second.isEmpty()) {
                *exception = EXCEPINFO{};
                exception->bstrDescription =
                    SysAllocStringLen(reinterpret_cast<const OLECHAR*>(failure->second.utf16()),
                                      static_cast<UINT>(failure->second.size()));
            }
            return DISP_E_EXCEPTION;
        }
        return inner_->Invoke(id, riid, lcid, flags, params, result, exception, argumentError);
    }

    std::vector<DISPID> ids() const {
        std::vector<DISPID> list;
        for (const RecordedCall& call : calls) {
            list.push_back(call.id);
        }
        return list;
    }

    std::vector<RecordedCall> calls;
    std::map<DISPID, QString> failures;              // calls that fail, with their description
    std::map<DISPID, std::function<void()>> before;  // what the test does before such a call

  private:
    static double NumberOf(const VARIANT& v) {
        switch (v.vt) {
            case VT_I4:
                return v.lVal;
            case VT_BYREF | VT_I4:
                return *v.plVal;
            case VT_R8:
                return v.dblVal;
            case VT_BOOL:
                return v.boolVal;
            default:
                return std::numeric_limits<double>::quiet_NaN();
        }
    }

    IDispatch* inner_;
};

}  // namespace testing_support
