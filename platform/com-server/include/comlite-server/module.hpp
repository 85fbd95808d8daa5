// The server library's own state: its count of live objects and server locks, behind
// DllCanUnloadNow, and the path of its file. Every library links this kit statically, so
// each keeps its own count.
#pragma once

#include <string>

#include "comlite/comlite.h"

namespace comserver {

// Full path of the library file that holds this code.
std::string currentModulePath();

}  // namespace comserver

namespace comserver::module {

void objectCreated();
void objectDestroyed();
void lock();
void unlock();
// S_OK when the library holds no live objects and no locks, else S_FALSE.
HRESULT canUnloadNow();

}  // namespace comserver::module
