// Shared set-up of the encoding tests: numbered bitmaps in a folder whose name holds "%",
// and a helper that runs a whole encoding the way the program's synchronous call does.
#pragma once

#include <gtest/gtest.h>

#include <thread>

#include "encoder/encoder.hpp"
#include "tool_support.hpp"

namespace encoder::testing {

struct EncodeOutcome {
    std::string refusal;  // OpenInput's or PrepareOutput's text; empty when the job ran
    std::vector<EncoderEvent> events;
    StatusEvent final;
};

inline EncodeOutcome EncodeAll(const std::string& pattern, const std::string& inputOptions,
                               const std::filesystem::path& output,
                               const std::string& outputOptions) {
    EncodeOutcome outcome;
    auto input = OpenInput(pattern, inputOptions);
    if (!input) {
        outcome.refusal = input.error();
        return outcome;
    }
    auto plan = PrepareOutput(input.value(), output.string(), outputOptions);
    if (!plan) {
        outcome.refusal = plan.error();
        return outcome;
    }
    auto job = EncodeJob::Start(std::move(plan).value());
    outcome.final = RunUntilFinished(
        *job, [&](const EncoderEvent& event) { outcome.events.push_back(event); }, [] {});
    return outcome;
}

// Files in the folder whose names start with "." (temporary output names).
inline std::vector<std::string> HiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".")) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

}  // namespace encoder::testing
