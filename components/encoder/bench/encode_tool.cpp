// Command-line front of the encoder core, used by the benchmark script:
//   encoder_bench_tool PATTERN INPUT_OPTIONS OUTPUT OUTPUT_OPTIONS
// Exits 0 when the encoding finished, 1 otherwise, with the reason on standard error.
#include <cstdio>

#include "encoder/encoder.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PATTERN INPUT_OPTIONS OUTPUT OUTPUT_OPTIONS\n", argv[0]);
        return 2;
    }
    auto input = encoder::OpenInput(argv[1], argv[2]);
    if (!input) {
        std::fprintf(stderr, "%s\n", input.error().c_str());
        return 1;
    }
    auto plan = encoder::PrepareOutput(input.value(), argv[3], argv[4]);
    if (!plan) {
        std::fprintf(stderr, "%s\n", plan.error().c_str());
        return 1;
    }
    auto job = encoder::EncodeJob::Start(std::move(plan).value());
    const encoder::StatusEvent status = encoder::RunUntilFinished(*job, nullptr, nullptr);
    if (status.code != encoder::kStatusFinished) {
        std::fprintf(stderr, "%s\n", status.message.c_str());
        return 1;
    }
    return 0;
}
