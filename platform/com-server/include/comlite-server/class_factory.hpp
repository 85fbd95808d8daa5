// The class object (IClassFactory) of one class of an in-process server library.
#pragma once

#include "comlite/interfaces.hpp"

namespace comserver {

// The class's creation function: IClassFactory::CreateInstance's arguments.
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

class ClassFactory final : public IClassFactory {
  public:
    explicit ClassFactory(CreateFunction create) : create_(create) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

  private:
    CreateFunction create_;
    ULONG references_ = 0;
};

}  // namespace comserver
