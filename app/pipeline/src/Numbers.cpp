/*
 * Reads text as a whole number of a given width: C-locale decimal notation, rounded to nearest, or
 * nothing when it cannot be read, is infinite or is out of range.
 */
#include "pipeline/Numbers.hpp"

#include <QLocale>
#include <cmath>
#include <limits>

namespace pipeline {
namespace {

template <class Integer>
std::optional<Integer> ToInteger(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::nearbyint(value);  // half to even
    // "2.5" gives 2, and "40000" is out of range for int16_t so it gives nothing; the range is
    // checked on the rounded value, so "32767.4" fits.
    if (rounded < std::numeric_limits<Integer>::min() ||
        rounded > std::numeric_limits<Integer>::max()) {
        return std::nullopt;
    }
    return static_cast<Integer>(rounded);
}

}  // namespace

std::optional<int16_t> ToInteger16(const QString& text) {
    return ToInteger<int16_t>(text);
}

std::optional<int32_t> ToInteger32(const QString& text) {
    return ToInteger<int32_t>(text);
}

}  // namespace pipeline
