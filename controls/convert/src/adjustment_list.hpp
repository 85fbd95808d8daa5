// The queue of adjustments that the next conversion applies, and the fixed-point form in which
// real-valued levels are kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quarvo::convert {

// What an entry becomes at the transform control.
enum class AdjustmentOp : int32_t {
    None = 0,
    Autocontrast = 1,
    Autolevels = 2,
    Brightness = 3,
    Contrast = 4,
    Gamma = 5,
    Equalize = 6,
    Red = 7,
    Green = 8,
    Blue = 9,
    Hue = 10,
    Lightness = 11,
    Saturation = 12,
    Autocrop = 13,
    Resize = 14,
};

// One queued operation. `value` is the whole argument, a real level in thousandths, or the
// new width of a resize, whose new height is `second`.
struct Adjustment {
    AdjustmentOp op = AdjustmentOp::None;
    int32_t value = 0;
    int32_t second = 0;
};

// Holds at most kCapacity entries, applied in the order they were appended.
class AdjustmentList {
  public:
    static constexpr size_t kCapacity = 256;

    // Appends at the end; false, with nothing changed, when the list is full.
    bool append(const Adjustment& entry);
    // Every entry zeroed and the count back to 0.
    void clear();

    bool full() const { return count_ >= kCapacity; }
    bool empty() const { return count_ == 0; }
    std::span<const Adjustment> entries() const { return {entries_.data(), count_}; }

  private:
    std::array<Adjustment, kCapacity> entries_{};
    size_t count_ = 0;
};

// A real level as thousandths: level x 1000 truncated toward zero and held to the 32-bit range.
// Nothing for a level that is not finite.
std::optional<int32_t> toThousandths(double level);

// The real level that stored thousandths stand for.
inline double fromThousandths(int32_t value) {
    return value * 0.001;
}

}  // namespace quarvo::convert
