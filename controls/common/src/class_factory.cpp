/*
 * Implements a reference-counted class object that passes instance creation to a stored create
 * function and maps LockServer onto the module's lock count. The file also holds the one-class
 * getClassObject and a pixel-to-HIMETRIC conversion.
 */
#include "controls/class_factory.hpp"

#include "controls/component_server.hpp"
#include "controls/control_base.hpp"

namespace controls {

// Converts screen pixels to HIMETRIC (2540 per inch) at the screen's logical DPI. At 96 DPI, 96
// pixels give MulDiv(2540, 96, 96) = 2540.
SIZEL pixelsToHimetric(int width, int height) {
    return SIZEL{MulDiv(2540, width, GetScreenLogPixels(LOGPIXELSX)),
                 MulDiv(2540, height, GetScreenLogPixels(LOGPIXELSY))};
}

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object) {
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

ULONG ClassFactory::AddRef() {
    return ++references_;
}

ULONG ClassFactory::Release() {
    const ULONG count = --references_;
    if (count == 0) {
        // The object frees itself at zero, so the count is kept in a local before deletion.
        delete this;
    }
    return count;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    return create_(outer, riid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock != FALSE) {
        module::lock();
    } else {
        module::unlock();
    }
    return S_OK;
}

HRESULT getClassObject(const ControlClassInfo& info, CreateFunction create, REFCLSID clsid,
                       REFIID riid, void** object) {
    // A one-entry class table whose only class is info.clsid.
    const ComponentClass only[] = {{info.clsid, {}, {}, create}};
    return getComponentClassObject(only, clsid, riid, object);
}

}  // namespace controls
