/*
 * Keeps atomic counts of live objects and server locks; the library may unload only when both
 * counts are zero.
 */
#include "controls/module.hpp"

#include <atomic>

namespace controls::module {

namespace {
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
}  // namespace

void objectCreated() {
    ++g_objects;
}
void objectDestroyed() {
    --g_objects;
}
void lock() {
    ++g_locks;
}
void unlock() {
    --g_locks;
}
HRESULT canUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

}  // namespace controls::module
