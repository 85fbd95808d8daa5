// libFuzzer entry for the encoder's option parsers: any text is refused with a message or
// parsed into values within their documented ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "encoder/options.hpp"

namespace {

// Aborting is how libFuzzer learns that the input broke a rule.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An absent rate passes. A present rate needs num and den in 1..65535 and num/den at most 1000,
// checked through a 64-bit product: 30000/1001 passes, while 65535/1 fails because 65535 > 1000*1.
bool rateInRange(const std::optional<encoder::Rational>& rate) {
    return !rate || (rate->num >= 1 && rate->num <= 65535 && rate->den >= 1 && rate->den <= 65535 &&
                     rate->num <= std::int64_t{1000} * rate->den);
}

}  // namespace

// The same text goes to both parsers. Each must return in-range values or a refusal with a
// non-empty message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto output = encoder::ParseOutputOptions(text);
    if (output) {
        check(rateInRange(output->frameRate));
        check(!output->size || (output->size->width >= 1 && output->size->width <= 16384 &&
                                output->size->height >= 1 && output->size->height <= 16384));
        // An aspect passes when it is square pixels or a display ratio with both terms in 1..255.
        check(!output->aspect || output->aspect->squarePixels ||
              (output->aspect->displayRatio.num >= 1 && output->aspect->displayRatio.num <= 255 &&
               output->aspect->displayRatio.den >= 1 && output->aspect->displayRatio.den <= 255));
        check(!output->videoBitrate ||
              (*output->videoBitrate >= 0 && *output->videoBitrate <= std::int64_t{1'000'000'000}));
    } else {
        check(!output.error().empty());
    }
    const auto input = encoder::ParseInputOptions(text);
    // A parsed input needs a valid rate and, when present, a frame count from 1 to 1000000.
    check(input ? rateInRange(input->frameRate) &&
                      (!input->frameCount ||
                       (*input->frameCount >= 1 && *input->frameCount <= 1'000'000))
                : !input.error().empty());
    return 0;
}
