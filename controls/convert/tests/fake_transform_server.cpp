// A stand-in image transform server: the recording FakeTransform behind a class object, for
// a control that creates its transform by class identifier once the registry names this
// library as the transform's server. FakeTransformCalls gives the call log of the object
// created last, or null once it is gone.
#include "fake_helpers.hpp"

namespace {

using convert_testing::Call;
using convert_testing::FakeTransform;
using quarvo::transform::CLSID_ImageTransform;
using quarvo::transform::IID_IImageTransform;

class CountedTransform;
CountedTransform* latest = nullptr;

// FakeTransform with a real reference count and interface lookup.
class CountedTransform final : public FakeTransform {
  public:
    CountedTransform() { latest = this; }
    ~CountedTransform() {
        if (latest == this) {
            latest = nullptr;
        }
    }
    CountedTransform(const CountedTransform&) = delete;
    CountedTransform& operator=(const CountedTransform&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IImageTransform) {
            *object = static_cast<quarvo::transform::IImageTransform*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  private:
    ULONG references_ = 0;
};

class Factory final : public IClassFactory {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (outer != nullptr) {
            *object = nullptr;
            return CLASS_E_NOAGGREGATION;
        }
        auto* created = new CountedTransform;
        created->AddRef();
        const HRESULT result = created->QueryInterface(riid, object);
        created->Release();
        return result;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID riid,
                                                                            void** object) {
    static Factory factory;
    if (!(clsid == CLSID_ImageTransform)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) const void* FakeTransformCalls() {
    return latest != nullptr ? &latest->calls : nullptr;
}
