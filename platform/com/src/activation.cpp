// Object activation: ProgID lookup, class objects of in-process servers and instance
// creation. A server is found through HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose
// default value registration sets to the absolute path of the library. Only such a path to
// a regular file is ever loaded; libraries stay loaded for the life of the process.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "comlite/comlite.h"
#include "comlite/guid.hpp"
#include "comlite/registry.hpp"
#include "comlite/utf.hpp"

namespace com {

namespace {

struct LoadedLibraries {
    std::mutex mutex;
    std::map<std::string, void*> byPath;
};

// Never destroyed: the libraries it names are never unloaded either.
LoadedLibraries& loadedLibraries() {
    static LoadedLibraries* libraries = new LoadedLibraries;
    return *libraries;
}

// The registered server path of a class, or an empty string when there is none.
std::string inprocServerPath(const CLSID& clsid) {
    const std::string key = "CLSID\\" + guidToString(clsid) + "\\InprocServer32";
    return registry::getString(HKEY_CLASSES_ROOT, key, "").value_or(std::string());
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Loads the library once per path; null (with the reason on stderr) when it cannot be.
void* loadLibrary(const std::string& path) {
    LoadedLibraries& libraries = loadedLibraries();
    {
        const std::lock_guard lock(libraries.mutex);
        const auto it = libraries.byPath.find(path);
        if (it != libraries.byPath.end()) {
            return it->second;
        }
    }
    // dlopen runs the library's constructors, which may call back into this runtime: the
    // table is not locked meanwhile. dlopen itself returns the same handle for a path
    // loaded twice.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "comlite: cannot load %s: %s\n", path.c_str(),
                     reason != nullptr ? reason : "unknown error");
        return nullptr;
    }
    const std::lock_guard lock(libraries.mutex);
    libraries.byPath.emplace(path, handle);
    return handle;
}

HRESULT classObjectOfServer(const std::string& path, REFCLSID clsid, REFIID riid, void** object) {
    if (path.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    if (path[0] != '/' || !isRegularFile(path)) {
        std::fprintf(stderr, "comlite: refusing to load %s: not an absolute path to a file\n",
                     path.c_str());
        return CO_E_DLLNOTFOUND;
    }
    void* library = loadLibrary(path);
    if (library == nullptr) {
        return CO_E_DLLNOTFOUND;
    }
    const auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(library, "DllGetClassObject"));
    if (getClassObject == nullptr) {
        return CO_E_ERRORINDLL;
    }
    return getClassObject(clsid, riid, object);
}

}  // namespace

}  // namespace com

extern "C" {

// A ProgID that is itself a braced GUID gives that GUID; otherwise the CLSID comes from
// HKEY_CLASSES_ROOT\<ProgID>\CLSID.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (progId == nullptr || clsid == nullptr) {
        return E_INVALIDARG;
    }
    *clsid = GUID_NULL;
    try {
        const std::string name = com::toUtf8(progId);
        std::optional<GUID> found = com::parseGuid(name);
        // A backslash would reach a key below the ProgID's own key.
        if (!found && !name.empty() && name.find('\\') == std::string::npos) {
            const auto text = com::registry::getString(HKEY_CLASSES_ROOT, name + "\\CLSID", "");
            found = text ? com::parseGuid(*text) : std::nullopt;
        }
        if (!found) {
            return CO_E_CLASSSTRING;
        }
        *clsid = *found;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Only in-process servers exist here; any other context finds no registered class.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid,
                         void** object) {
    (void)serverInfo;
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if ((context & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    try {
        return com::classObjectOfServer(com::inprocServerPath(clsid), clsid, riid, object);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    void* factoryPointer = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, &factoryPointer);
    if (FAILED(hr)) {
        return hr;
    }
    if (factoryPointer == nullptr) {
        return E_UNEXPECTED;
    }
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    hr = factory->CreateInstance(outer, riid, object);
    factory->Release();
    if (FAILED(hr)) {
        *object = nullptr;
    }
    return hr;
}

HRESULT OleRun(IUnknown* object) {
    (void)object;
    return S_OK;
}

}  // extern "C"
