// quarvo-regsvr [-u] LIBRARY...
//
// Loads each server library by its absolute path and calls its DllRegisterServer (or
// DllUnregisterServer with -u), which writes (or removes) the library's keys in the
// user's registry. Prints one line per library and exits non-zero when any library fails.
#include <dlfcn.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "comlite/comlite.h"

namespace {

// Turns each library argument into an absolute path, loads it, looks up DllRegisterServer or
// DllUnregisterServer and calls it. main first collects options and library arguments, then calls
// processLibrary for each library in order and keeps going after a failure. The exit code is 2 for
// bad usage or no libraries, 1 when at least one library failed, and EXIT_SUCCESS otherwise.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: quarvo-regsvr [-u] LIBRARY...\n"
                 "Registers each in-process server library (calls its DllRegisterServer);\n"
                 "with -u, unregisters it (calls its DllUnregisterServer).\n");
}

bool processLibrary(const char* argument, bool unregister) {
    // With a null buffer, realpath allocates the result, which is freed once copied. It fails on a
    // missing file and leaves errno set for the message. dlopen searches the library path for a
    // name without a slash, so passing the absolute path makes it load exactly the named file.
    char* resolved = ::realpath(argument, nullptr);
    if (resolved == nullptr) {
        std::fprintf(stderr, "error: %s: %s\n", argument, std::strerror(errno));
        return false;
    }
    const std::string path(resolved);
    std::free(resolved);

    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not
    // during the entry call. RTLD_LOCAL keeps the library's symbols out of later lookups.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "error: cannot load %s: %s\n", path.c_str(),
                     reason != nullptr ? reason : "unknown error");
        return false;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto entry = reinterpret_cast<LPFNREGISTERSERVER>(::dlsym(library, entryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "error: %s does not export %s\n", path.c_str(), entryName);
        return false;
    }
    const HRESULT hr = entry();
    if (FAILED(hr)) {
        // The HRESULT is printed as eight unsigned hex digits, so a failing (negative) code shows
        // with its high bit set.
        std::fprintf(stderr, "error: %s of %s failed with HRESULT 0x%08" PRIX32 "\n", entryName,
                     path.c_str(), static_cast<uint32_t>(hr));
        return false;
    }
    std::printf("%s %s\n", unregister ? "unregistered" : "registered", path.c_str());
    // Flushing keeps the success lines in order with the unbuffered stderr errors when both go to
    // one terminal or pipe.
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::vector<const char*> libraries;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Options count only before "--". A lone "-" fails the size check and is taken as a
        // library. After "--", even "-u" is treated as a library name.
        if (!optionsDone && argument == "-u") {
            unregister = true;
        } else if (!optionsDone && (argument == "-h" || argument == "--help")) {
            printUsage(stdout);
            return EXIT_SUCCESS;
        } else if (!optionsDone && argument == "--") {
            optionsDone = true;
        } else if (!optionsDone && argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "error: unknown option %s\n", argv[i]);
            printUsage(stderr);
            return kExitUsage;
        } else {
            libraries.push_back(argv[i]);
        }
    }
    if (libraries.empty()) {
        printUsage(stderr);
        return kExitUsage;
    }
    bool allOk = true;
    for (const char* library : libraries) {
        // processLibrary comes before && so that short-circuiting never skips a library after an
        // earlier failure.
        allOk = processLibrary(library, unregister) && allOk;
    }
    return allOk ? EXIT_SUCCESS : kExitFailure;
}
