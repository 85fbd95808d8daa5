// Opening the numbered input bitmaps.
#include "bitmap_reader.hpp"
#include "encoder/encoder.hpp"

namespace encoder {

Result<InputSource> OpenInput(std::string_view pattern, std::string_view options) {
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
    detail::BitmapReader reader;
    auto first = reader.Read(FramePath(input.pattern, 1));
    if (!first) {
        return Result<InputSource>::Fail(first.error());
    }
    input.firstFrameSize = {first.value()->width, first.value()->height};
    input.frameCount = CountFrames(input.pattern, kMaxFrames);
    return Result<InputSource>::Ok(std::move(input));
}

}  // namespace encoder
