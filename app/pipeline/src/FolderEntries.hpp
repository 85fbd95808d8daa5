// Listing and removing the entries of a folder held open by its descriptor, never following a
// link.
#pragma once

#include <string>
#include <vector>

namespace pipeline {

// The names in the open folder (without "." and ".."), read through a descriptor of their own
// so that the folder's own descriptor keeps its position.
std::vector<std::string> EntryNames(int folder);

// Removes the entry when it is a regular file (read-only ones too); a link, one put in the
// file's place after the check included, is removed itself, never what it leads to, and a
// folder is left alone.
void DeleteIfPlainFile(int folder, const char* name);

// True when the open folder holds `name` as a regular file.
bool HoldsPlainFile(int folder, const char* name);

}  // namespace pipeline
