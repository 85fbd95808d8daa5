// Numbered input bitmaps: a pattern such as "/tmp/run/%d.bmp" names the files
// "/tmp/run/1.bmp", "/tmp/run/2.bmp", ...
//
// Everything up to the last "/" is a folder taken literally, so a "%" in the folder's name
// needs no escaping; the folder "/proc/self/fd/N/" is the one open as this process's
// descriptor N, reached through it, so that no /proc is needed. The file name holds exactly one
// number field, "%d" or "%0Nd" (zero-padded to N digits, N from 1 to 9); "%%" stands for one "%".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "encoder/result.hpp"

namespace encoder {

struct FramePattern {
    std::string folder;  // up to and including the last "/"; may be empty
    std::string prefix;  // file name text before the number
    std::string suffix;  // file name text after the number
    int padding = 0;     // minimum digits of the number
};

Result<FramePattern> ParseFramePattern(std::string_view pattern);

std::filesystem::path FramePath(const FramePattern& pattern, std::int64_t number);

// True when the path names a regular file; symbolic links (never followed), devices, pipes,
// sockets and folders are never read as frames.
bool IsPlainFile(const std::filesystem::path& path);

// How many plain files the pattern names from number 1 upwards without a gap, at most
// `limit`.
std::int64_t CountFrames(const FramePattern& pattern, std::int64_t limit);

}  // namespace encoder
