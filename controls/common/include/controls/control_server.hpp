// The class object of a library's one control class, and the library's four exported
// entry points.
#pragma once

#include "comlite-server/class_factory.hpp"
#include "comlite-server/module.hpp"
#include "controls/control_info.hpp"
#include "controls/registration.hpp"

namespace controls {

// DllGetClassObject for a library whose one class is `info.clsid`.
HRESULT getClassObject(const ControlClassInfo& info, comserver::CreateFunction create,
                       REFCLSID clsid, REFIID riid, void** object);

}  // namespace controls

// Defines the four exported entry points of a control library.
#define QUARVO_CONTROL_SERVER(ControlClass)                                                      \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                \
        return comserver::module::canUnloadNow();                                                \
    }                                                                                            \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                 \
        REFCLSID clsid, REFIID riid, void** object) {                                            \
        return controls::getClassObject(ControlClass::classInfo(), &ControlClass::create, clsid, \
                                        riid, object);                                           \
    }                                                                                            \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {              \
        return controls::registerServer(ControlClass::classInfo(),                               \
                                        comserver::currentModulePath());                         \
    }                                                                                            \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {            \
        return controls::unregisterServer(ControlClass::classInfo());                            \
    }
