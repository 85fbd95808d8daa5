// An in-process server library of plain COM-lite classes (the image codec, the video
// encoder): its class objects, its registration and its four exported entry points.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "comlite-server/class_factory.hpp"
#include "comlite-server/module.hpp"

namespace comserver {

struct ComponentClass {
    CLSID clsid;
    std::string_view progId;       // "ActiveFFmpegControls.FFEncoder"; empty: none
    std::string_view description;  // default value of the class keys
    CreateFunction create;
};

HRESULT getComponentClassObject(std::span<const ComponentClass> classes, REFCLSID clsid,
                                REFIID riid, void** object);
// Writes CLSID\{clsid} (description, InprocServer32 = module path with ThreadingModel
// Apartment, ProgID) and the ProgID's keys for every class.
HRESULT registerComponents(std::span<const ComponentClass> classes, const std::string& modulePath);
HRESULT unregisterComponents(std::span<const ComponentClass> classes);

}  // namespace comserver

// Defines the four exported entry points of a component library; `classes` is an
// expression giving a std::span<const comserver::ComponentClass>.
#define QUARVO_COMPONENT_SERVER(classes)                                               \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {      \
        return comserver::module::canUnloadNow();                                      \
    }                                                                                  \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(       \
        REFCLSID clsid, REFIID riid, void** object) {                                  \
        return comserver::getComponentClassObject(classes, clsid, riid, object);       \
    }                                                                                  \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {    \
        return comserver::registerComponents(classes, comserver::currentModulePath()); \
    }                                                                                  \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {  \
        return comserver::unregisterComponents(classes);                               \
    }
