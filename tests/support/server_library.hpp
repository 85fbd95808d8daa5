// Loads a control or component library of the program folder by its entry points, as any
// client would.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "comlite/comlite.h"

namespace testing_support {

// Opens QUARVO_BIN_DIR/<name>.so, or ./<name>.so when the variable is unset. When dlopen fails,
// handle and all four entry points stay null, so callers must check handle first.
struct ServerLibrary {
    explicit ServerLibrary(const std::string& name) {
        const char* bin = std::getenv("QUARVO_BIN_DIR");
        path = std::string(bin != nullptr ? bin : ".") + "/" + name + ".so";
        // RTLD_NOW makes a library with an unresolved symbol fail here rather than at its first
        // call; RTLD_LOCAL keeps its symbols from binding to later loads.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(handle, "DllCanUnloadNow"));
            getClassObject =
                reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
            registerServer =
                reinterpret_cast<LPFNREGISTERSERVER>(dlsym(handle, "DllRegisterServer"));
            unregisterServer =
                reinterpret_cast<LPFNREGISTERSERVER>(dlsym(handle, "DllUnregisterServer"));
        }
    }

    // A new object of the library's class, asked for `riid`.
    template <class T>
    T* create(const CLSID& clsid, const IID& riid, IUnknown* outer = nullptr) {
        IClassFactory* factory = nullptr;
        if (getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) {
            return nullptr;
        }
        void* object = nullptr;
        factory->CreateInstance(outer, riid, &object);
        // The factory is released once it has been asked; any reference the new object holds on it
        // is its own.
        factory->Release();
        return static_cast<T*>(object);
    }

    std::string path;
    void* handle = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNREGISTERSERVER registerServer = nullptr;
    LPFNREGISTERSERVER unregisterServer = nullptr;
};

}  // namespace testing_support
