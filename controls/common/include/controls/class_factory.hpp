// The class object of a library's one control class, and the library's four exported
// entry points.
#pragma once

#include <new>

#include "controls/control_info.hpp"
#include "controls/module.hpp"
#include "controls/registration.hpp"

namespace controls {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

// The class object of one control class. QUARVO_CONTROL_SERVER passes ControlClass::create to
// getClassObject, so the per-class behaviour lies in the stored create function.
class ClassFactory final : public IClassFactory {
  public:
    // The reference count starts at zero.
    explicit ClassFactory(CreateFunction create) : create_(create) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // Takes the same outer, riid and object arguments as CreateFunction, in the same order.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

  private:
    // A plain function pointer with nothing owned. Control<Derived, Interface>::create has this
    // signature, so any control class built on Control fits.
    CreateFunction create_;
    // Counts this class object's own references, apart from any control it creates.
    ULONG references_ = 0;
};

// DllGetClassObject for a library whose one class is `info.clsid`.
HRESULT getClassObject(const ControlClassInfo& info, CreateFunction create, REFCLSID clsid,
                       REFIID riid, void** object);

}  // namespace controls

// Defines the four exported entry points of a control library.
#define QUARVO_CONTROL_SERVER(ControlClass)                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                  \
        return controls::module::canUnloadNow();                                                   \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                   \
        REFCLSID clsid, REFIID riid, void** object) {                                              \
        return controls::getClassObject(ControlClass::classInfo(), &ControlClass::create, clsid,   \
                                        riid, object);                                             \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                \
        return controls::registerServer(ControlClass::classInfo(), controls::currentModulePath()); \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {              \
        return controls::unregisterServer(ControlClass::classInfo());                              \
    }
