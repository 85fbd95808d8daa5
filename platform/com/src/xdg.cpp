/*
 * Finds the user's home folder and base folders below it. An absolute HOME wins, else the password
 * entry for the real user id; an empty path means neither gave an absolute path. baseFolder takes
 * an absolute value of the named variable, else appends the default to home.
 */
#include "comlite/xdg.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace com::xdg {

namespace {

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) {
        return home;
    }
    // If the entry does not fit, getpwuid_r fails and the result is the empty path.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && IsAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return {};
}

std::filesystem::path baseFolder(const char* variable,
                                 const std::filesystem::path& defaultBelowHome) {
    if (const char* value = std::getenv(variable); IsAbsolute(value)) {
        return value;
    }
    // With no default, only the variable can give a result.
    if (defaultBelowHome.empty()) {
        return {};
    }
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : home / defaultBelowHome;
}

}  // namespace com::xdg
