// An in-process server for the activation tests: exports the four entry points of a server
// library and registers itself the way a control library does.
#include <dlfcn.h>

#include <atomic>
#include <string>

#include "comlite/guid.hpp"
#include "comlite/registry.hpp"
#include "test_server.hpp"

namespace {

// Counts TestObject instances not yet destroyed. DllCanUnloadNow reports the library as unloadable
// only when this is zero.
std::atomic<long> liveObjects{0};
// The static factory is never deleted, so this counts only references handed out. It starts at 0,
// and ITestObject::FactoryReferences exposes it so tests can see whether the class object was
// released.
std::atomic<ULONG> factoryReferences{0};

class TestObject final : public ITestObject {
  public:
    TestObject() { ++liveObjects; }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == kTestObjectIid) {
            *object = static_cast<ITestObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    // When the count reaches zero, liveObjects drops before the object deletes itself.
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            --liveObjects;
            delete this;
        }
        return left;
    }
    LONG Answer() override { return 42; }
    ULONG FactoryReferences() override { return factoryReferences; }

  private:
    // Starts at 1 for the creator; CreateInstance drops that reference once QueryInterface has
    // added the caller's.
    std::atomic<ULONG> references_{1};
};

class TestFactory final : public IClassFactory {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++factoryReferences; }
    // Only counts and never deletes, because the factory is a static object.
    ULONG Release() override { return --factoryReferences; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // Created with count 1, and QueryInterface adds one on success. The Release below then
        // leaves the caller holding the only reference. For an unsupported riid it destroys the
        // object, and liveObjects returns to its previous value.
        auto* created = new TestObject;
        const HRESULT hr = created->QueryInterface(riid, object);
        created->Release();
        return hr;
    }
    // Locks are not counted; unloading depends on liveObjects alone.
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TestFactory factory;

std::string classKey() {
    return "CLSID\\" + com::guidToString(kTestServerClsid);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                 void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!(clsid == kTestServerClsid)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    // On success the factory gains a reference that the caller must Release.
    return factory.QueryInterface(riid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return liveObjects == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    Dl_info info{};
    // dladdr on one of the library's own functions yields the path it was loaded from. That path
    // becomes the InprocServer32 value, so a relative path is refused.
    if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] != '/') {
        return E_FAIL;
    }
    namespace reg = com::registry;
    // && stops at the first failed write, and earlier writes are not undone.
    const bool ok =
        reg::setString(HKEY_CLASSES_ROOT, classKey(), "", "Comlite Test Object") &&
        reg::setString(HKEY_CLASSES_ROOT, classKey() + "\\InprocServer32", "", info.dli_fname) &&
        reg::setString(HKEY_CLASSES_ROOT, std::string(kTestServerProgId) + "\\CLSID", "",
                       com::guidToString(kTestServerClsid));
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    namespace reg = com::registry;
    // Deletion of the ProgID key is skipped if deleting the class key fails.
    const bool ok = reg::deleteTree(HKEY_CLASSES_ROOT, classKey()) &&
                    reg::deleteTree(HKEY_CLASSES_ROOT, kTestServerProgId);
    return ok ? S_OK : REGDB_E_WRITEREGDB;
}

}  // extern "C"
