// C++ view of the file-backed registry. Every function takes a root (HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER or a key opened with RegOpenKeyA/RegCreateKeyA) and a key path below
// it, with backslashes between the key names. Key and value names are UTF-8 and compared
// without regard to ASCII case; an empty value name is the key's default value.
//
// The registry lives in one folder per user: $COMLITE_REGISTRY_DIR when set, else
// $XDG_CONFIG_HOME/comlite (~/.config/comlite when that is unset or relative). Each root is
// one text file there (classes_root.reg, current_user.reg), private to the user, replaced
// atomically on every change, so several processes can share it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comlite/comlite.h"

namespace com::registry {

// Creates the key and any missing parent keys. False on a bad name or a failed write.
COMLITE_API bool createKey(HKEY root, std::string_view path);
COMLITE_API bool keyExists(HKEY root, std::string_view path);

// Stores a REG_SZ value (with its terminating NUL), creating the key as needed.
COMLITE_API bool setString(HKEY root, std::string_view path, std::string_view name,
                           std::string_view value);
// The text of a REG_SZ value up to its first NUL; no value for a missing key, a missing
// value or a value of another type.
COMLITE_API std::optional<std::string> getString(HKEY root, std::string_view path,
                                                 std::string_view name);

COMLITE_API bool setDword(HKEY root, std::string_view path, std::string_view name, uint32_t value);
COMLITE_API std::optional<uint32_t> getDword(HKEY root, std::string_view path,
                                             std::string_view name);

// Removes a value, or a key with everything below it. Something already absent counts as
// removed; false only on a bad name, a failed write, or (deleteTree) an empty path, which
// would name the root itself.
COMLITE_API bool deleteValue(HKEY root, std::string_view path, std::string_view name);
COMLITE_API bool deleteTree(HKEY root, std::string_view path);

// Names of the direct subkeys, sorted without regard to case; empty for a missing key.
COMLITE_API std::vector<std::string> subkeys(HKEY root, std::string_view path);

// The folder that holds the registry files (empty when no home folder can be found).
COMLITE_API std::filesystem::path folder();

// Forgets what this process has cached, so the next read loads the files again.
COMLITE_API void discardCache();

}  // namespace com::registry
