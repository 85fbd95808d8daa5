// The user's folders as the XDG base directory rules name them: one place reads the
// variables, so every folder the system uses follows the same rules.
#pragma once

#include <filesystem>

#include "comlite/comlite.h"

namespace com::xdg {

// The user's home folder: $HOME when it is an absolute path, else the home folder of the
// password database; empty when neither is an absolute path.
COMLITE_API std::filesystem::path homeFolder();

// The base folder an XDG variable names ("XDG_DATA_HOME", "XDG_CONFIG_HOME",
// "XDG_RUNTIME_DIR"): its value when that is an absolute path. A relative value is invalid
// under the rules and is ignored like an unset or empty one: the folder is then
// defaultBelowHome in the home folder, or empty when there is no default (or no home).
COMLITE_API std::filesystem::path baseFolder(const char* variable,
                                             const std::filesystem::path& defaultBelowHome = {});

}  // namespace com::xdg
