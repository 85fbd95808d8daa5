// Helpers for the ImageConvert tests that run the real components: the three libraries loaded
// and registered as an installer would, files written and read back by ImageMagick, and
// calls by dispatch identifier.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "comlite/comlite.h"
#include "comlite/utf.hpp"
#include "dispatch_call.hpp"

extern char** environ;

namespace convert_testing {
using testing_support::boolRef;
using testing_support::bstrArg;

class Bstr {
  public:
    explicit Bstr(const std::string& utf8) {
        const std::u16string text = com::utf8ToUtf16(utf8);
        value_ = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return value_; }

  private:
    BSTR value_ = nullptr;
};

// Runs a program with an argument list (no shell), its output discarded; its exit status.
inline int runTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A picture as ImageMagick sees it: red, green, blue bytes, top row first.
struct Rgb {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Rgb&) const = default;
};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `picture` to `path` in the format its extension names (prefix "bmp3:" and such
// allowed), through ImageMagick.
inline bool writePicture(const Rgb& picture, const std::string& path) {
    const std::string raw = path.substr(path.find(':') + 1) + ".rgb";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(picture.bytes.data()),
                  static_cast<std::streamsize>(picture.bytes.size()));
    }
    const std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height);
    const int status = runTool({"convert", "-size", size, "-depth", "8", "rgb:" + raw, path});
    std::filesystem::remove(raw);
    return status == 0;
}

// The first image of a file as ImageMagick decodes it; nothing when it cannot.
inline std::optional<Rgb> readPicture(const std::string& path) {
    const std::string ppm = path + ".ppm";
    if (runTool({"convert", path + "[0]", "-auto-orient", "-colorspace", "sRGB", "-depth", "8",
                 "ppm:" + ppm}) != 0) {
        return std::nullopt;
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Rgb picture;
    in >> magic >> picture.width >> picture.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || picture.width < 1 || picture.height < 1) {
        return std::nullopt;
    }
    picture.bytes.resize(static_cast<size_t>(picture.width * picture.height * 3));
    in.read(reinterpret_cast<char*>(picture.bytes.data()),
            static_cast<std::streamsize>(picture.bytes.size()));
    std::filesystem::remove(ppm);
    return in ? std::optional<Rgb>(picture) : std::nullopt;
}

inline int maxDifference(const Rgb& a, const Rgb& b) {
    int worst = 0;
    for (size_t i = 0; i < a.bytes.size() && i < b.bytes.size(); ++i) {
        worst = std::max(worst, std::abs(int{a.bytes[i]} - int{b.bytes[i]}));
    }
    return worst;
}

inline double meanDifference(const Rgb& a, const Rgb& b) {
    double sum = 0;
    const size_t count = std::min(a.bytes.size(), b.bytes.size());
    for (size_t i = 0; i < count; ++i) {
        sum += std::abs(int{a.bytes[i]} - int{b.bytes[i]});
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// A fresh folder under the test process's private folder, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        const char* base = std::getenv("QUARVO_TEST_TMPDIR");
        std::string pattern =
            (std::filesystem::path(base != nullptr ? base : "/tmp") / "convert-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// ---- dispatch arguments ---------------------------------------------------------------------

}  // namespace convert_testing
