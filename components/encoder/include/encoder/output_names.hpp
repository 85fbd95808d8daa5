// The names a video file may take, in order: its own name, then NAME_(new).EXT,
// NAME_(new_1).EXT, NAME_(new_2).EXT and so on up to NAME_(new_9999).EXT. The program gives a
// run the first of them that is free before the encoding starts; the encoder, when the name it
// was given is taken by the time the video is complete, takes the next free one after it. A
// finished video therefore never replaces a file.
#pragma once

#include <string>
#include <string_view>
#include <utility>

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

namespace detail {

// The number N of a text "_N" of one to four digits; 0 when the text is none.
inline int NumberAfterUnderscore(std::string_view text) {
    if (text.size() < 2 || text.size() > 5 || text[0] != '_') {
        return 0;
    }
    int number = 0;
    for (const char digit : text.substr(1)) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        number = number * 10 + (digit - '0');
    }
    return number;
}

}  // namespace detail

// The name that `name` is a choice of, and its index: "clip_(new_2).MP4" is choice 3 of
// "clip.MP4". A name that is no such choice is choice 0 of itself.
inline std::pair<std::string, int> OutputNameOrigin(std::string_view name) {
    constexpr std::string_view kMarker = "_(new";
    const std::size_t dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot);
    const std::size_t marker = base.rfind(kMarker);
    if (marker == std::string_view::npos || !base.ends_with(')')) {
        return {std::string(name), 0};
    }
    const std::size_t numberAt = marker + kMarker.size();
    const std::string_view number = base.substr(numberAt, base.size() - 1 - numberAt);
    const int index = number.empty() ? 1 : detail::NumberAfterUnderscore(number) + 1;
    std::string origin(base.substr(0, marker));
    if (dot != std::string_view::npos) {
        origin += name.substr(dot);
    }
    // Only a name that the choice spells exactly: "_(new_01)" and "_(new_0)" are none.
    if (OutputNameChoice(origin, index) != name) {
        return {std::string(name), 0};
    }
    return {origin, index};
}

}  // namespace encoder
