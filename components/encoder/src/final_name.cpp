#include "final_name.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "encoder/output_names.hpp"

namespace encoder::detail {
namespace {

constexpr std::string_view kUnfinishedEnd = ".part";
constexpr std::size_t kRandomDigits = 8;

int ErrorOf(int result) {
    return result == 0 ? 0 : errno;
}

class SystemCalls final : public NamingCalls {
  public:
    int RenameWithoutReplacing(int folder, const char* from, const char* to) override {
        return ErrorOf(::renameat2(folder, from, folder, to, RENAME_NOREPLACE));
    }
    int Link(int folder, const char* from, const char* to) override {
        return ErrorOf(::linkat(folder, from, folder, to, 0));
    }
    int CreateEmpty(int folder, const char* name) override {
        const int fd = ::openat(
            folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        return 0;
    }
    int Rename(int folder, const char* from, const char* to) override {
        return ErrorOf(::renameat(folder, from, folder, to));
    }
    int Unlink(int folder, const char* name) override {
        return ErrorOf(::unlinkat(folder, name, 0));
    }
    void WriteNote(int folder, const char* name, const std::string& text) override {
        const int fd = ::openat(
            folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            return;
        }
        if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
            ::fdatasync(fd);
        }
        ::close(fd);
    }
};

// `text` shortened so that with `end` after it it has at most `limit` bytes, cut before a
// character rather than inside one, then `end`.
std::string Fitted(std::string_view text, std::string_view end, std::size_t limit) {
    std::size_t keep = text.size();
    if (keep + end.size() > limit) {
        keep = limit > end.size() ? limit - end.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) {
            --keep;
        }
    }
    return std::string(text.substr(0, keep)) + std::string(end);
}

// Whether `error` says that the name or its folder is what fails, so that no other way of
// taking the name can do better: the folder or the unfinished file is gone, the name is too
// long, the folder has no room for it.
bool NameOrFolderFails(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ENOSPC ||
           error == EDQUOT;
}

// The ways of taking a name without replacing anything, in the order they are tried.
enum class Way { kRename, kLink, kPlaceholder };

// Takes names for one file, each the first way that works here; a way that fails for a reason
// other than the name or its folder is not tried again.
class Namer {
  public:
    Namer(NamingCalls& calls, int folder, const std::string& from)
        : calls_(calls), folder_(folder), from_(from.c_str()), note_(PlaceholderNoteOf(from)) {}

    // 0 when the file has the name `to` now; otherwise the errno (EEXIST: the name is taken).
    int Take(const std::string& to) {
        for (;;) {
            const int error = TakeBy(way_, to.c_str());
            if (error == 0 || error == EEXIST || NameOrFolderFails(error) ||
                way_ == Way::kPlaceholder) {
                return error;
            }
            way_ = static_cast<Way>(static_cast<int>(way_) + 1);
        }
    }

  private:
    int TakeBy(Way way, const char* to) {
        switch (way) {
            case Way::kRename:
                return calls_.RenameWithoutReplacing(folder_, from_, to);
            case Way::kLink:
                return TakeByLink(to);
            case Way::kPlaceholder:
                return TakeByPlaceholder(to);
        }
        return EINVAL;
    }

    // A second link fails when the name is taken; then the hidden name goes. Should it stay,
    // it is the run's to remove, and it is only a second name of the video.
    int TakeByLink(const char* to) {
        const int error = calls_.Link(folder_, from_, to);
        if (error == 0) {
            calls_.Unlink(folder_, from_);
        }
        return error;
    }

    // The name is first taken by an empty file of our own, which is all the rename replaces.
    // It is noted first, so that a run ended before the rename leaves it to a later clean-up.
    int TakeByPlaceholder(const char* to) {
        calls_.WriteNote(folder_, note_.c_str(), to);
        int error = calls_.CreateEmpty(folder_, to);
        if (error == 0) {
            error = calls_.Rename(folder_, from_, to);
            if (error != 0) {
                calls_.Unlink(folder_, to);
            }
        }
        calls_.Unlink(folder_, note_.c_str());
        return error;
    }

    NamingCalls& calls_;
    int folder_;
    const char* from_;
    std::string note_;
    Way way_ = Way::kRename;
};

}  // namespace

NamingCalls& SystemNamingCalls() {
    static SystemCalls calls;
    return calls;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::filesystem::path UnfinishedNameBeside(const std::filesystem::path& output,
                                           std::size_t nameLimit) {
    char end[kRandomDigits + 8];
    std::snprintf(end, sizeof end, ".%08x%s", std::random_device()(), kUnfinishedEnd.data());
    std::filesystem::path name = output;
    name.replace_filename("." + Fitted(output.filename().string(), end, nameLimit - 1));
    return name;
}

std::string KeptNameOf(const std::string& unfinished, const std::string& output,
                       std::size_t nameLimit) {
    const std::size_t tail = kRandomDigits + kUnfinishedEnd.size();
    if (unfinished.size() <= tail || !unfinished.ends_with(kUnfinishedEnd)) {
        return {};
    }
    const std::string random = unfinished.substr(unfinished.size() - tail, kRandomDigits);
    const std::size_t dot = output.rfind('.');
    const std::string type = dot == std::string::npos ? std::string() : output.substr(dot);
    return Fitted(std::string_view(output).substr(0, dot), "." + random + type, nameLimit);
}

FinalName TakeFinalName(NamingCalls& calls, int folder, const std::string& unfinished,
                        const std::string& output, const std::string& kept) {
    Namer namer(calls, folder, unfinished);
    int error = EEXIST;
    for (int index = 0; index < kOutputNameChoices && error == EEXIST; ++index) {
        std::string name = OutputNameChoice(output, index);
        error = namer.Take(name);
        if (error == 0) {
            return {std::move(name), false, 0};
        }
    }
    if (!kept.empty() && namer.Take(kept) == 0) {
        return {kept, true, error};
    }
    return {{}, false, error};
}

}  // namespace encoder::detail
