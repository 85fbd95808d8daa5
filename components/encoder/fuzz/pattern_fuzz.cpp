// libFuzzer entry for the numbered-bitmap pattern parser: a parsed pattern keeps its folder
// literal and names one file in it for every number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "encoder/frame_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto pattern = encoder::ParseFramePattern(text);
    if (!pattern) {
        return 0;
    }
    const bool folderKept = text.substr(0, pattern->folder.size()) == pattern->folder;
    const bool plainName = pattern->prefix.find('/') == std::string::npos &&
                           pattern->suffix.find('/') == std::string::npos;
    const std::string name = encoder::FramePath(pattern.value(), 1234567).filename().string();
    if (!folderKept || !plainName || name.find("1234567") == std::string::npos) {
        std::abort();
    }
    return 0;
}
