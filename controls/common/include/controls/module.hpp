// Per-library count of live objects and server locks, behind DllCanUnloadNow.
#pragma once

#include "comlite/comlite.h"

namespace controls::module {

void objectCreated();
void objectDestroyed();
void lock();
void unlock();
// S_OK when the library holds no live objects and no locks, else S_FALSE.
HRESULT canUnloadNow();

}  // namespace controls::module
