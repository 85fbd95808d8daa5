// The names a video file may take, in order: its own name, then NAME_(new).EXT,
// NAME_(new_1).EXT, NAME_(new_2).EXT and so on up to NAME_(new_9999).EXT. The program gives a
// run the first of them that is free before the encoding starts; the encoder, when the name it
// was given is taken by the time the video is complete, takes the first free choice of that
// name by the same rule (a name is never read as a choice of another). A finished video
// therefore never replaces a file.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace encoder {

// How many numbered names follow NAME_(new).EXT.
inline constexpr int kNumberedOutputNames = 9999;
// The choices of a name in all: the name itself, NAME_(new).EXT and the numbered ones.
inline constexpr int kOutputNameChoices = kNumberedOutputNames + 2;

// Choice `index` (0 to kOutputNameChoices - 1) of the file name `name`, which has no folder: 0
// is the name itself, 1 is NAME_(new).EXT and i > 1 is NAME_(new_(i - 1)).EXT. NAME and EXT
// are split at the last dot; a name without one gives NAME_(new). with nothing after the dot.
inline std::string OutputNameChoice(std::string_view name, int index) {
    if (index == 0) {
        return std::string(name);
    }
    const std::size_t dot = name.rfind('.');
    std::string choice(name.substr(0, dot));
    choice += "_(new";
    if (index > 1) {
        choice += '_' + std::to_string(index - 1);
    }
    choice += ").";
    if (dot != std::string_view::npos) {
        choice += name.substr(dot + 1);
    }
    return choice;
}

// The note beside the unfinished video ".NAME.XXXXXXXX.part" that names the empty file of its
// own (a placeholder) that holds the name it is taking, until the video replaces it:
// ".NAME.XXXXXXXX.name". A run ended in between leaves both, and a later clean-up removes the
// placeholder while it is still empty. Empty for a name of any other form.
inline std::string PlaceholderNoteOf(std::string_view unfinished) {
    constexpr std::string_view kUnfinishedEnd = ".part";
    if (!unfinished.ends_with(kUnfinishedEnd)) {
        return {};
    }
    return std::string(unfinished.substr(0, unfinished.size() - kUnfinishedEnd.size())) + ".name";
}

// The longest file name, in bytes, that the folder `folder` takes; NAME_MAX when the system
// does not say.
inline std::size_t FileNameLimit(const char* folder) {
    const long limit = ::pathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

}  // namespace encoder
