/*
 * Replays the queue on the transform control. applyAdjustments hands the loaded image over, calls
 * one transform member per entry in queue order and takes the result back into the caller's
 * variable, which the conversion then saves.
 */
#include "apply_adjustments.hpp"

namespace quarvo::convert {

void applyAdjustment(IImageTransform& transform, const Adjustment& entry) {
    // Computed for every entry but used only by real-valued operations: a stored 1500 becomes 1.5.
    const double level = fromThousandths(entry.value);
    switch (entry.op) {
        case AdjustmentOp::Autocontrast:
            transform.Autocontrast();
            break;
        case AdjustmentOp::Autolevels:
            transform.Autolevels();
            break;
        case AdjustmentOp::Brightness:
            // Brightness and the colour channels get the stored whole value, not a scaled one.
            transform.Brightness(entry.value);
            break;
        case AdjustmentOp::Contrast:
            transform.Contrast(level);
            break;
        case AdjustmentOp::Gamma:
            transform.Gamma(level);
            break;
        case AdjustmentOp::Equalize:
            transform.Equalize(level);
            break;
        case AdjustmentOp::Red:
            transform.Red(entry.value);
            break;
        case AdjustmentOp::Green:
            transform.Green(entry.value);
            break;
        case AdjustmentOp::Blue:
            transform.Blue(entry.value);
            break;
        case AdjustmentOp::Hue:
            transform.Hue(level);
            break;
        case AdjustmentOp::Lightness:
            transform.Lightness(level);
            break;
        case AdjustmentOp::Saturation:
            transform.Saturation(level);
            break;
        case AdjustmentOp::Autocrop:
            transform.Autocrop();
            break;
        case AdjustmentOp::Resize:
            // Width and height come from the entry's two fields, followed by the bilinear
            // resampling constant and 0.
            transform.Resize(entry.value, entry.second, kResizeResampling, 0);
            break;
        case AdjustmentOp::None:
            break;
    }
}

ApplyResult applyAdjustments(IImageTransform& transform, const AdjustmentList& list,
                             SAFEARRAY** image) {
    // An empty queue skips the transform entirely, so the loaded image reaches the save untouched.
    if (list.empty()) {
        return ApplyResult::Done;
    }
    if (FAILED(transform.SetImage(image))) {
        return ApplyResult::ImageRefused;
    }
    // Results of the individual operations are not checked; only the final GetImage decides the
    // outcome.
    for (const Adjustment& entry : list.entries()) {
        applyAdjustment(transform, entry);
    }
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (FAILED(transform.GetImage(image, &ok)) || ok != VARIANT_TRUE) {
        return ApplyResult::NoImageBack;
    }
    return ApplyResult::Done;
}

}  // namespace quarvo::convert
