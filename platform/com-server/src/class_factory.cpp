/*
 * Implements the class object for one component class. CreateInstance goes straight to the stored
 * creation function, and Release deletes the factory when the count reaches zero. LockServer
 * raises or lowers the library lock count that canUnloadNow checks.
 */
#include "comlite-server/class_factory.hpp"

#include "comlite-server/module.hpp"

namespace comserver {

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

}  // namespace comserver
