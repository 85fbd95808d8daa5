// Numbered frame file names.
#include "encoder/frame_pattern.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "descriptor_path/descriptor_path.hpp"

namespace encoder {
namespace {

// Builds the failure shared by every parse error, naming the whole pattern as it was given.
Result<FramePattern> Invalid(std::string_view pattern, std::string_view why) {
    return Result<FramePattern>::Fail("The input pattern \"" + std::string(pattern) +
                                      "\" is not valid: " + std::string(why));
}

}  // namespace

Result<FramePattern> ParseFramePattern(std::string_view pattern) {
    FramePattern out;
    // The folder part keeps its trailing slash, so FramePath can join folder and name by plain
    // concatenation; a pattern without '/' gives an empty folder.
    const std::size_t slash = pattern.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    out.folder = std::string(pattern.substr(0, nameStart));
    const std::string_view name = pattern.substr(nameStart);

    bool haveNumber = false;
    // Literal text goes to prefix until the number field is met, then to suffix.
    std::string* text = &out.prefix;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            text->push_back(name[i]);
            continue;
        }
        // "%%" is an escaped percent sign and adds one '%' to the current text.
        if (i + 1 < name.size() && name[i + 1] == '%') {
            text->push_back('%');
            ++i;
            continue;
        }
        // "%d" or "%0Nd" with N from 1 to 9.
        std::size_t j = i + 1;
        int padding = 0;
        // Only one padding digit is read: "%05d" gives padding 5, while "%00d" and "%010d" fail
        // because the character after the single digit is not 'd'.
        if (j + 1 < name.size() && name[j] == '0' && name[j + 1] >= '1' && name[j + 1] <= '9') {
            padding = name[j + 1] - '0';
            j += 2;
        }
        if (j >= name.size() || name[j] != 'd') {
            return Invalid(pattern, "the file name may hold only \"%d\" (or \"%0Nd\") and \"%%\".");
        }
        if (haveNumber) {
            return Invalid(pattern, "the file name holds more than one number field.");
        }
        haveNumber = true;
        out.padding = padding;
        text = &out.suffix;
        // Setting i to the 'd' lets the loop's increment step past it.
        i = j;
    }
    if (!haveNumber) {
        return Invalid(pattern, "the file name holds no number field \"%d\".");
    }
    return Result<FramePattern>::Ok(std::move(out));
}

std::filesystem::path FramePath(const FramePattern& pattern, std::int64_t number) {
    std::string digits = std::to_string(number);
    // Zero-pads to the field width: padding 4 and number 7 give "0007", and a number already
    // longer than the width is kept whole.
    if (digits.size() < static_cast<std::size_t>(pattern.padding)) {
        digits.insert(0, static_cast<std::size_t>(pattern.padding) - digits.size(), '0');
    }
    return std::filesystem::path(pattern.folder + pattern.prefix + digits + pattern.suffix);
}

bool IsPlainFile(const std::filesystem::path& path) {
    struct stat info {};
    // Looks at the path itself without following a symbolic link, so a link to a file is not
    // counted as a frame.
    return descriptor_path::Stat(path, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

std::int64_t CountFrames(const FramePattern& pattern, std::int64_t limit) {
    std::int64_t count = 0;
    // Counts the unbroken run of frames from 1, so a gap ends the count: with frames 1, 2 and 4
    // the result is 2. limit caps how many paths are checked.
    while (count < limit && IsPlainFile(FramePath(pattern, count + 1))) {
        ++count;
    }
    return count;
}

}  // namespace encoder
