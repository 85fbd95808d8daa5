/*
 * Keeps this library's counts of live objects and server locks in atomics, so changes made from
 * any thread are counted. It finds the library's own file by asking dladdr which loaded file
 * contains a function defined here.
 */
#include "comlite-server/module.hpp"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace comserver {

namespace {

void anchor() {}

}  // namespace

std::string currentModulePath() {
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &where) == 0 || where.dli_fname == nullptr) {
        return {};
    }
    // When realpath fails, the name dladdr reported is returned as it is.
    char resolved[PATH_MAX];
    return realpath(where.dli_fname, resolved) != nullptr ? std::string(resolved)
                                                          : std::string(where.dli_fname);
}

}  // namespace comserver

namespace comserver::module {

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

}  // namespace comserver::module
