// Calls by dispatch identifier, as the program makes them, and an event sink for the
// encoder's connection point.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comlite/interfaces.hpp"
#include "comlite/utf.hpp"
#include "encoder/ActiveFFmpegControls.hpp"

namespace encoder::testing {

// Arguments in the order they are written in a call; owned strings are freed afterwards.
class Arguments {
  public:
    Arguments() = default;
    // Copying is not allowed, because two copies would free the same strings twice.
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    // VariantClear frees the strings allocated by text(). For the by-reference entries it leaves
    // the caller's variables untouched.
    ~Arguments() {
        for (VARIANT& v : values_) {
            VariantClear(&v);
        }
    }
    Arguments& i4(LONG value) {
        VARIANT& v = add();
        v.vt = VT_I4;
        v.lVal = value;
        return *this;
    }
    Arguments& boolean(bool value) {
        VARIANT& v = add();
        v.vt = VT_BOOL;
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return *this;
    }
    // The string is converted to UTF-16 and allocated with an explicit length. It belongs to this
    // object until the destructor runs.
    Arguments& text(const std::string& value) {
        const std::u16string wide = com::utf8ToUtf16(value);
        VARIANT& v = add();
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return *this;
    }
    // The callee writes through the pointer, so the LONG must outlive the call.
    Arguments& i4Ref(LONG* value) {
        VARIANT& v = add();
        v.vt = VT_I4 | VT_BYREF;
        v.plVal = value;
        return *this;
    }
    Arguments& textRef(BSTR* value) {
        VARIANT& v = add();
        v.vt = VT_BSTR | VT_BYREF;
        v.pbstrVal = value;
        return *this;
    }
    // Dispatch order: last argument first.
    std::vector<VARIANT> reversed() const { return {values_.rbegin(), values_.rend()}; }

  private:
    // emplace_back may move earlier entries, so the returned reference holds only until the next
    // add. Each builder method is done with it before returning. VariantInit makes the
    // destructor's VariantClear valid for every entry.
    VARIANT& add() {
        values_.emplace_back();
        VariantInit(&values_.back());
        return values_.back();
    }
    std::vector<VARIANT> values_;
};

// A result variant that frees itself.
struct Result {
    Result() { VariantInit(&value); }
    ~Result() { VariantClear(&value); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // E_FAIL until Call stores the result of Invoke.
    HRESULT hr = E_FAIL;
    VARIANT value;

    // A value that is not VT_I4 reads as -999999, so a type mismatch shows up in assertions as
    // that number.
    LONG i4() const { return value.vt == VT_I4 ? value.lVal : -999999; }
    bool isTrue() const { return value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE; }
    std::string text() const { return value.vt == VT_BSTR ? com::toUtf8(value.bstrVal) : "?"; }
};

// IDispatch::Invoke expects the last argument first. For example, i4(1).text("a") becomes
// rgvarg[0] = "a" and rgvarg[1] = 1. For a property put, rgvarg[0] is named DISPID_PROPERTYPUT, as
// Invoke requires.
inline void Call(IDispatch* object, DISPID id, WORD flags, const Arguments& args, Result& out) {
    std::vector<VARIANT> list = args.reversed();
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS params{list.data(), put ? &named : nullptr, static_cast<UINT>(list.size()),
                      put ? 1u : 0u};
    out.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.value, nullptr,
                            nullptr);
}

// Expects S_OK, and returns the integer result or -999999.
inline LONG CallI4(IDispatch* object, DISPID id, const Arguments& args) {
    Result result;
    Call(object, id, DISPATCH_METHOD, args, result);
    EXPECT_EQ(result.hr, S_OK) << "dispatch identifier " << id;
    return result.i4();
}

// Gives back only the HRESULT; any returned value is freed with the Result.
inline HRESULT CallVoid(IDispatch* object, DISPID id, const Arguments& args = Arguments()) {
    Result result;
    Call(object, id, DISPATCH_METHOD, args, result);
    return result.hr;
}

// A property get with no arguments. It returns "?" when the result is not a string.
inline std::string GetText(IDispatch* object, DISPID id) {
    Result result;
    Call(object, id, DISPATCH_PROPERTYGET, Arguments(), result);
    EXPECT_EQ(result.hr, S_OK);
    return result.text();
}

// The last argument added becomes the named value of the put.
inline HRESULT Put(IDispatch* object, DISPID id, const Arguments& value) {
    Result result;
    Call(object, id, DISPATCH_PROPERTYPUT, value, result);
    return result.hr;
}

struct ProgressRecord {
    LONG frames;
    LONGLONG done;
    LONGLONG total;
};

struct StatusRecord {
    LONG code;
    LONG frames;
    bool isError;
    std::string message;
};

// Records the encoder's events and the thread they arrive on; `onProgress` and `onStatus`
// run inside the events, as a program's handlers would.
class EncoderSink final : public activeffmpeg::IFFEncoderEvents {
  public:
    // All three interfaces are answered with the same pointer, and each success adds a reference.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch ||
            riid == activeffmpeg::DIID_IFFEncoderEvents) {
            *object = static_cast<IFFEncoderEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // These only count. Nothing deletes the sink, so its owner decides how long it lives.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return com::getIDsOfNames(activeffmpeg::kFFEncoderEventsInterface, names, count, ids);
    }
    // The thread and the identifier are recorded before dispatching, so tests see the order and
    // the delivery thread of every call, even one that com::invoke rejects.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        threads.push_back(std::this_thread::get_id());
        order.push_back(id);
        return com::invoke(activeffmpeg::kFFEncoderEventsInterface,
                           static_cast<IFFEncoderEvents*>(this), id, flags, params, result,
                           excepInfo, argErr);
    }
    // The hook runs inside the event, so it can call back into the encoder as a program's handler
    // would.
    HRESULT Progress(LONG frames, LONGLONG done, LONGLONG total) override {
        progress.push_back({frames, done, total});
        if (onProgress) {
            onProgress();
        }
        return S_OK;
    }
    HRESULT Status(LONG code, LONG frames, VARIANT_BOOL isError, BSTR message) override {
        statuses.push_back({code, frames, isError == VARIANT_TRUE, com::toUtf8(message)});
        if (onStatus) {
            onStatus();
        }
        return S_OK;
    }

    // Connects to the encoder's connection point; false when it cannot.
    bool Connect(IDispatch* encoder) {
        // The container is released once the point is found. The point is kept for Disconnect, and
        // a lookup that finds nothing leaves it null and gives false.
        IConnectionPointContainer* container = nullptr;
        if (encoder->QueryInterface(IID_IConnectionPointContainer,
                                    reinterpret_cast<void**>(&container)) != S_OK) {
            return false;
        }
        container->FindConnectionPoint(activeffmpeg::DIID_IFFEncoderEvents, &point);
        container->Release();
        return point != nullptr && point->Advise(this, &cookie) == S_OK;
    }
    // Calling this a second time does nothing, because point is null after the first call.
    void Disconnect() {
        if (point != nullptr) {
            point->Unadvise(cookie);
            point->Release();
            point = nullptr;
        }
    }

    // Starts at 1 for the owner that created the sink.
    ULONG references = 1;
    IConnectionPoint* point = nullptr;
    // The value Advise returns, which Unadvise needs.
    DWORD cookie = 0;
    std::function<void()> onProgress;
    std::function<void()> onStatus;
    std::vector<ProgressRecord> progress;
    std::vector<StatusRecord> statuses;
    // threads and order grow together, one entry per Invoke.
    std::vector<std::thread::id> threads;
    std::vector<DISPID> order;
};

}  // namespace encoder::testing
