/*
 * Turns a table of ComponentClass entries into class objects and registry entries.
 * getComponentClassObject finds the first entry whose identifier matches and wraps its creation
 * function in a new ClassFactory. registerComponents writes each class's keys under
 * HKEY_CLASSES_ROOT, and unregisterComponents deletes them; both stop at the first class that
 * fails, and classes handled before it keep their changes.
 */
#include "comlite-server/component_server.hpp"

#include "comlite/guid.hpp"
#include "comlite/registry.hpp"

namespace comserver {

namespace reg = com::registry;

namespace {

std::string classKey(const ComponentClass& c) {
    return "CLSID\\" + com::guidToString(c.clsid);
}

bool registerOne(const ComponentClass& c, const std::string& modulePath) {
    const std::string key = classKey(c);
    const std::string clsid = com::guidToString(c.clsid);
    const std::string description(c.description);
    reg::deleteTree(HKEY_CLASSES_ROOT, key);  // no stale subkeys of an older registration
    // The chain stops at the first failed write. It yields CLSID\{guid} holding the description,
    // and an InprocServer32 subkey holding the module path and ThreadingModel. A non-empty ProgID
    // adds a ProgID subkey and a top-level ProgID key that points back through its own CLSID
    // subkey.
    bool ok =
        reg::setString(HKEY_CLASSES_ROOT, key, "", description) &&
        reg::setString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", modulePath) &&
        reg::setString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", "Apartment");
    if (ok && !c.progId.empty()) {
        const std::string progId(c.progId);
        ok = reg::setString(HKEY_CLASSES_ROOT, key + "\\ProgID", "", progId) &&
             reg::setString(HKEY_CLASSES_ROOT, progId, "", description) &&
             reg::setString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", clsid);
    }
    return ok;
}

}  // namespace

HRESULT getComponentClassObject(std::span<const ComponentClass> classes, REFCLSID clsid,
                                REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    for (const ComponentClass& c : classes) {
        if (c.clsid == clsid) {
            auto* factory = new (std::nothrow) ClassFactory(c.create);
            if (factory == nullptr) {
                return E_OUTOFMEMORY;
            }
            // The reference taken here keeps the factory alive through the query. After the
            // Release that follows, the reference a successful query handed out is the one that
            // remains.
            factory->AddRef();
            const HRESULT hr = factory->QueryInterface(riid, object);
            factory->Release();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT registerComponents(std::span<const ComponentClass> classes, const std::string& modulePath) {
    for (const ComponentClass& c : classes) {
        if (!registerOne(c, modulePath)) {
            return REGDB_E_WRITEREGDB;
        }
    }
    return S_OK;
}

HRESULT unregisterComponents(std::span<const ComponentClass> classes) {
    for (const ComponentClass& c : classes) {
        bool ok = reg::deleteTree(HKEY_CLASSES_ROOT, classKey(c));
        if (!c.progId.empty()) {
            // The delete is evaluated before the &&, so the ProgID key is removed even when
            // removing the class key failed.
            ok = reg::deleteTree(HKEY_CLASSES_ROOT, std::string(c.progId)) && ok;
        }
        if (!ok) {
            return REGDB_E_WRITEREGDB;
        }
    }
    return S_OK;
}

}  // namespace comserver
