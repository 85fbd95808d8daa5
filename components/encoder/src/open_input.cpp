// Opening and counting the numbered input bitmaps.
#include "bitmap_reader.hpp"
#include "encoder/encoder.hpp"

namespace encoder {

Result<InputSource> OpenInput(std::string_view pattern, std::string_view options, bool growing) {
    // Options are parsed before the pattern, so when both are bad the options error is the one
    // reported.
    auto parsedOptions = ParseInputOptions(options);
    if (!parsedOptions) {
        return Result<InputSource>::Fail(parsedOptions.error());
    }
    auto parsedPattern = ParseFramePattern(pattern);
    if (!parsedPattern) {
        return Result<InputSource>::Fail(parsedPattern.error());
    }
    InputSource input;
    input.pattern = std::move(parsedPattern).value();
    if (parsedOptions->frameRate) {
        input.frameRate = *parsedOptions->frameRate;
    }
    input.givenFrameCount = parsedOptions->frameCount;
    // An input still being written cannot be counted from disk, so its count must come from
    // -frames.
    if (growing && !input.givenFrameCount) {
        return Result<InputSource>::Fail("An input still being written needs its -frames count.");
    }
    input.growing = growing;
    detail::BitmapReader reader;
    // Only frame 1 is read, to learn the frame size; it must already exist even for a growing
    // input.
    auto first = reader.Read(FramePath(input.pattern, 1));
    if (!first) {
        return Result<InputSource>::Fail(first.error());
    }
    input.firstFrameSize = {first.value()->width, first.value()->height};
    auto count = CountInputFrames(input);
    if (!count) {
        return Result<InputSource>::Fail(count.error());
    }
    input.frameCount = count.value();
    return Result<InputSource>::Ok(std::move(input));
}

Result<std::int64_t> CountInputFrames(const InputSource& input) {
    // OpenInput refuses a growing input without a given count, so the dereference has a value.
    if (input.growing) {
        return Result<std::int64_t>::Ok(*input.givenFrameCount);
    }
    // Without -frames, counting stops at kMaxFrames.
    const std::int64_t wanted = input.givenFrameCount.value_or(kMaxFrames);
    const std::int64_t count = CountFrames(input.pattern, wanted);
    // Fails when frame 1 is missing or when fewer frames exist than -frames asked for. For
    // example, -frames 10 with frames 1 to 7 on disk names frame 8 in the error.
    if (count == 0 || (input.givenFrameCount && count < wanted)) {
        return Result<std::int64_t>::Fail("Cannot read the input bitmap \"" +
                                          FramePath(input.pattern, count + 1).string() +
                                          "\": no such plain file");
    }
    return Result<std::int64_t>::Ok(count);
}

}  // namespace encoder
