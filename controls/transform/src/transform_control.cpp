/*
 * Implements the ImageTransform COM control as a thin layer over the core transform functions,
 * with all image state in image_. Most methods reach the image through image(), which first
 * applies the colour steps queued by Brightness, Hue, Lightness, Saturation, BalanceHLS, Red,
 * Green and Blue. Those eight only compute a step from image_ and queue it. Images, masks and
 * samples cross the interface as byte SAFEARRAYs, read through readInto and written through
 * writeOut. writeOut fills the caller's own array in place when it matches. Apart from the filters
 * that report FilterStatus, every method returns S_OK.
 */
#include "transform_control.hpp"

#include "blurs.hpp"
#include "colour.hpp"
#include "comlite-server/byte_array.hpp"
#include "controls/control_server.hpp"
#include "convolution.hpp"
#include "effects.hpp"
#include "exchange.hpp"
#include "geometry.hpp"
#include "masks.hpp"

namespace quarvo::transform {

namespace core = ::transform;

namespace {

// The eleven filters that run the 3 x 3 convolution fail when its working memory cannot be
// had; every other member returns S_OK whatever it did.
HRESULT filterResult(core::FilterStatus status) {
    // Only FilterStatus::Ok maps to S_OK; any other status becomes E_FAIL, the only failure a
    // caller of this control sees.
    return status == core::FilterStatus::Ok ? S_OK : E_FAIL;
}

// Reads the caller's array into a setter of the core. No array at all changes nothing; an
// array of the wrong form leaves nothing behind.
template <class Setter>
void readInto(SAFEARRAY** array, Setter set) {
    if (array == nullptr || *array == nullptr) {
        return;
    }
    // A readable array passes its channel count, extents and data straight through. One that
    // readByteArray rejects reaches the setter as zeros with null data.
    const auto view = comserver::readByteArray(*array);
    if (view) {
        set(view->channels, view->width, view->height, view->data);
    } else {
        set(0, 0, 0, nullptr);
    }
}

// Whether the array the caller left in an out slot is one that a new out array would only
// replace by its twin: a plain unlocked byte array of the same extents, all lower bounds 0.
// Its data can take the result in place; destroying it and creating the new array would
// leave the caller with the same kind of array holding the same bytes.
bool takesResultInPlace(SAFEARRAY* array, int64_t channels, int64_t width, int64_t height) {
    // These flags mark storage that is not a plain allocation. Such an array, like a locked one
    // (cLocks non-zero), always gets a fresh array instead.
    constexpr USHORT kSpecialStorage = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE;
    const auto view = comserver::readByteArray(array);
    if (!view || view->channels != channels || view->width != width || view->height != height ||
        array->cLocks != 0 || (array->fFeatures & kSpecialStorage) != 0) {
        return false;
    }
    // SafeArrayGetLBound numbers dimensions from 1, so this loop covers all three. A lower bound
    // of 1 in any of them means a new zero-based array replaces the caller's.
    for (UINT dim = 1; dim <= 3; ++dim) {
        LONG lower = -1;
        if (FAILED(SafeArrayGetLBound(array, dim, &lower)) || lower != 0) {
            return false;
        }
    }
    return true;
}

// Fills an out array of (channels, width, height) by `fill`: the caller's own array when it
// can take the result in place, else a new one stored in the slot. Success tells whether it
// was stored. Without a usable image nothing is written.
template <class Fill>
HRESULT writeOut(const core::TransformImage& image, int64_t channels, SAFEARRAY** slot,
                 VARIANT_BOOL* success, Fill fill) {
    // Success is cleared first, so every early return below, including a failed allocation,
    // reports false.
    if (success != nullptr) {
        *success = VARIANT_FALSE;
    }
    if (slot == nullptr || !image.usable()) {
        return S_OK;
    }
    // Channels times pixels: a 640 x 480 image needs 1,228,800 bytes for GetImage (4 channels) and
    // 307,200 for GetMask (1 channel).
    const size_t bytes = static_cast<size_t>(channels) * image.pixelCount();
    if (takesResultInPlace(*slot, channels, image.width, image.height)) {
        // Writes straight into the caller's data. takesResultInPlace has checked that its channels
        // and extents equal the ones that give `bytes`.
        fill(std::span<uint8_t>(static_cast<uint8_t*>((*slot)->pvData), bytes));
    } else {
        SAFEARRAY* array = comserver::createByteArray(channels, image.width, image.height);
        if (array == nullptr) {
            // When no new array can be made, the slot is handed to storeOutArray with null.
            // Success stays false, yet the method still returns S_OK.
            comserver::storeOutArray(slot, nullptr);
            return S_OK;
        }
        fill(std::span<uint8_t>(static_cast<uint8_t*>(array->pvData), bytes));
        comserver::storeOutArray(slot, array);
    }
    if (success != nullptr) {
        *success = VARIANT_TRUE;
    }
    return S_OK;
}

constexpr controls::ControlClassInfo kClassInfo{
    "QuarvoImageTransform",
    "ImageTransform",
    CLSID_ImageTransform,
    LIBID_QuarvoImageTransformLib,
    APPID_QuarvoImageTransform,
    &kImageTransformInterface,
    nullptr,
    "Quarvo ImageTransform",
    controls::kOleMiscInvisible,
    true,
    {},
};

}  // namespace

// Every instance gets the same static kClassInfo object.
const controls::ControlClassInfo& ImageTransform::classInfo() {
    return kClassInfo;
}

core::TransformImage& ImageTransform::image() {
    // Flushing here keeps calls in order. A queued Brightness followed by Contrast applies the
    // brightness first, because Contrast's call to image() empties the queue before contrast runs.
    // Clearing afterwards ensures each step is applied once.
    if (!pendingColours_.empty()) {
        core::applyColourSteps(image_, pendingColours_);
        pendingColours_.clear();
    }
    return image_;
}

void ImageTransform::takeColourStep(std::optional<core::ColourStep> step) {
    // An empty optional from a step function queues nothing.
    if (step) {
        pendingColours_.push_back(*step);
    }
}

// ---- image exchange -----------------------------------------------------------------------

HRESULT ImageTransform::SetImage(SAFEARRAY** Image) {
    // Calling image() inside the setter applies any queued colour steps to the old image before it
    // is replaced, so they never reach the new one.
    readInto(Image, [this](int64_t c, int64_t w, int64_t h, const uint8_t* data) {
        core::setImage(image(), c, w, h, data);
    });
    return S_OK;
}

HRESULT ImageTransform::GetImage(SAFEARRAY** Image, VARIANT_BOOL* Success) {
    // The argument's call to image() has already flushed the queue, so the lambda's own call finds
    // it empty and returns the same image.
    return writeOut(image(), 4, Image, Success,
                    [this](std::span<uint8_t> out) { core::getImage(image(), out); });
}

HRESULT ImageTransform::SetMask(SAFEARRAY** Image) {
    // Without a usable image the array is not read at all, so a mask cannot be set before an image
    // exists.
    if (!image().usable()) {
        return S_OK;
    }
    readInto(Image, [this](int64_t c, int64_t w, int64_t h, const uint8_t* data) {
        core::setMask(image(), c, w, h, data);
    });
    return S_OK;
}

HRESULT ImageTransform::GetMask(SAFEARRAY** Image, VARIANT_BOOL* Success) {
    return writeOut(image(), 1, Image, Success,
                    [this](std::span<uint8_t> out) { core::getMask(image(), out); });
}

HRESULT ImageTransform::GetSample(LONG Left, LONG Top, LONG Right, LONG Bottom,
                                  SAFEARRAY** Sample) {
    if (Sample == nullptr) {
        return S_OK;
    }
    const auto sample = core::getSample(image(), Left, Top, Right, Bottom);
    if (!sample) {
        return S_OK;  // the out parameter is not touched
    }
    // Unlike writeOut, this always makes a new array, even when the caller's could hold the
    // sample. If creation fails, the slot is given null.
    SAFEARRAY* array = comserver::createByteArray(sample->channels, sample->width, sample->height);
    if (array != nullptr) {
        std::copy(sample->bytes.begin(), sample->bytes.end(), static_cast<uint8_t*>(array->pvData));
    }
    comserver::storeOutArray(Sample, array);
    return S_OK;
}

HRESULT ImageTransform::SetSample(SAFEARRAY** Sample, LONG Left, LONG Top, LONG Right,
                                  LONG Bottom) {
    if (Sample == nullptr) {
        return S_OK;
    }
    // An array that readByteArray rejects is ignored and the image stays as it was. The
    // rectangle's meaning is left to core::setSample.
    if (const auto view = comserver::readByteArray(*Sample)) {
        core::setSample(image(), view->data, view->channels, view->width, view->height, Left, Top,
                        Right, Bottom);
    }
    return S_OK;
}

HRESULT ImageTransform::IsMaskValid(VARIANT_BOOL* Valid) {
    if (Valid != nullptr) {
        *Valid = comserver::toVariantBool(core::isMaskValid(image()));
    }
    return S_OK;
}

HRESULT ImageTransform::RemoveMask() {
    core::removeMask(image());
    return S_OK;
}

// ---- colour and tone ---------------------------------------------------------------------

HRESULT ImageTransform::Autocontrast() {
    core::autocontrast(image());
    return S_OK;
}
HRESULT ImageTransform::Autolevels() {
    core::autolevels(image());
    return S_OK;
}
HRESULT ImageTransform::Brightness(LONG Level) {
    // Uses image_ rather than image(), so the queue is not flushed. The step is computed from the
    // image as it stands before earlier queued steps are applied.
    takeColourStep(core::brightnessStep(image_, Level));
    return S_OK;
}
HRESULT ImageTransform::Contrast(double Level) {
    core::contrast(image(), Level);
    return S_OK;
}
HRESULT ImageTransform::Gamma(double Level) {
    core::gamma(image(), Level);
    return S_OK;
}
HRESULT ImageTransform::Hue(double Hue) {
    takeColourStep(core::hueStep(image_, Hue));
    return S_OK;
}
HRESULT ImageTransform::Lightness(double Lightness) {
    takeColourStep(core::lightnessStep(image_, Lightness));
    return S_OK;
}
HRESULT ImageTransform::Saturation(double Saturation) {
    takeColourStep(core::saturationStep(image_, Saturation));
    return S_OK;
}
HRESULT ImageTransform::BalanceHLS(double Hue, double Lightness, double Saturation) {
    // Like the other queued colour methods, this returns S_OK whether or not a step was queued.
    takeColourStep(core::balanceHlsStep(image_, Hue, Lightness, Saturation));
    return S_OK;
}
HRESULT ImageTransform::Red(LONG Red) {
    takeColourStep(core::redStep(image_, Red));
    return S_OK;
}
HRESULT ImageTransform::Green(LONG Green) {
    takeColourStep(core::greenStep(image_, Green));
    return S_OK;
}
HRESULT ImageTransform::Blue(LONG Blue) {
    takeColourStep(core::blueStep(image_, Blue));
    return S_OK;
}
HRESULT ImageTransform::Colorize(BYTE Red, BYTE Green, BYTE Blue) {
    core::colorize(image(), Red, Green, Blue);
    return S_OK;
}
HRESULT ImageTransform::Desaturate() {
    core::desaturate(image());
    return S_OK;
}
HRESULT ImageTransform::Intensity() {
    core::intensity(image());
    return S_OK;
}
HRESULT ImageTransform::Invert() {
    core::invert(image());
    return S_OK;
}
HRESULT ImageTransform::Equalize(double Level) {
    core::equalize(image(), Level);
    return S_OK;
}
HRESULT ImageTransform::Threshold(BYTE Center) {
    core::threshold(image(), Center);
    return S_OK;
}
HRESULT ImageTransform::ThresholdEx(BYTE LeftWhite, BYTE RightWhite) {
    core::thresholdEx(image(), LeftWhite, RightWhite);
    return S_OK;
}
HRESULT ImageTransform::Posterize(LONG Levels) {
    core::posterize(image(), Levels);
    return S_OK;
}

// ---- filters -----------------------------------------------------------------------------

HRESULT ImageTransform::FilterDifference(LONG Filter) {
    // The LONG is converted straight to the filter enum with no check here; handling of values
    // outside the enum is left to the core filter.
    return filterResult(core::filterDifference(image(), core::DifferenceFilter(Filter)));
}
HRESULT ImageTransform::FilterHighPass(LONG Filter) {
    return filterResult(core::filterHighPass(image(), core::HighPassFilter(Filter)));
}
HRESULT ImageTransform::FilterLowPass(LONG Filter) {
    return filterResult(core::filterLowPass(image(), core::LowPassFilter(Filter)));
}
HRESULT ImageTransform::FilterLaplas(LONG Filter) {
    return filterResult(core::filterLaplas(image(), core::LaplasFilter(Filter)));
}
HRESULT ImageTransform::FilterSobel(LONG Filter) {
    return filterResult(core::filterSobel(image(), core::SobelFilter(Filter)));
}
HRESULT ImageTransform::FilterPrewitt(LONG Filter) {
    return filterResult(core::filterPrewitt(image(), core::PrewittFilter(Filter)));
}
HRESULT ImageTransform::FilterRoberts(LONG Filter) {
    return filterResult(core::filterRoberts(image(), core::RobertsFilter(Filter)));
}
HRESULT ImageTransform::FilterIsotropic(LONG Filter) {
    return filterResult(core::filterIsotropic(image(), core::IsotropicFilter(Filter)));
}
HRESULT ImageTransform::FilterMinimal(LONG Size) {
    // The minimal, maximal, median, positional and deinterlace filters report no status, so these
    // methods always return S_OK.
    core::filterMinimal(image(), Size);
    return S_OK;
}
HRESULT ImageTransform::FilterMaximal(LONG Size) {
    core::filterMaximal(image(), Size);
    return S_OK;
}
HRESULT ImageTransform::FilterLineDetection(LONG Filter) {
    return filterResult(core::filterLineDetection(image(), core::LineDetectionFilter(Filter)));
}
HRESULT ImageTransform::FilterMedian(LONG Filter) {
    core::filterMedian(image(), core::MedianFilter(Filter));
    return S_OK;
}
HRESULT ImageTransform::FilterBlur(double Level) {
    return filterResult(core::filterBlur(image(), Level));
}
HRESULT ImageTransform::FilterSharpen(double Level) {
    return filterResult(core::filterSharpen(image(), Level));
}
HRESULT ImageTransform::FilterPositional(double Level, LONG FilterLess, LONG FilterGreater) {
    core::filterPositional(image(), Level, core::PositionalFilter(FilterLess),
                           core::PositionalFilter(FilterGreater));
    return S_OK;
}
HRESULT ImageTransform::FilterDeinterlace(VARIANT_BOOL Even, VARIANT_BOOL Interpolate) {
    // VARIANT_BOOL values pass through unchanged, so true arrives as -1, not 1.
    core::filterDeinterlace(image(), Even, Interpolate);
    return S_OK;
}

// ---- blurs and noise ---------------------------------------------------------------------

HRESULT ImageTransform::MotionBlur(double Angle, LONG Amount) {
    core::motionBlur(image(), Angle, Amount);
    return S_OK;
}
HRESULT ImageTransform::GaussianBlur(LONG Amount) {
    core::gaussianBlur(image(), Amount);
    return S_OK;
}
HRESULT ImageTransform::RadialBlur(double Amount) {
    core::radialBlur(image(), Amount);
    return S_OK;
}
HRESULT ImageTransform::ZoomBlur(double Amount) {
    core::zoomBlur(image(), Amount);
    return S_OK;
}
HRESULT ImageTransform::AddNoise(LONG Level, VARIANT_BOOL Monochromatic) {
    core::addNoise(image(), Level, Monochromatic);
    return S_OK;
}
HRESULT ImageTransform::Diffuse(LONG Distance, double Penetration) {
    core::diffuse(image(), Distance, Penetration);
    return S_OK;
}

// ---- artistic effects --------------------------------------------------------------------

HRESULT ImageTransform::Emboss(double Angle, LONG Height, double Amount) {
    core::emboss(image(), Angle, Height, Amount);
    return S_OK;
}
HRESULT ImageTransform::Relief(double Angle, double Amount, double Smoothess) {
    core::relief(image(), Angle, Amount, Smoothess);
    return S_OK;
}
HRESULT ImageTransform::Texturize(double Angle, double Amount, LONG Type) {
    core::texturize(image(), Angle, Amount, core::Texture(Type));
    return S_OK;
}
HRESULT ImageTransform::Mosaic(LONG Size, VARIANT_BOOL Simple) {
    core::mosaic(image(), Size, Simple);
    return S_OK;
}
HRESULT ImageTransform::Dilation(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) {
    core::dilation(image(), Value, Threshold, Square);
    return S_OK;
}
HRESULT ImageTransform::Erosion(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) {
    core::erosion(image(), Value, Threshold, Square);
    return S_OK;
}
HRESULT ImageTransform::TraceContours(BYTE Level, BYTE Threshold, VARIANT_BOOL Grayscale) {
    core::traceContours(image(), Level, Threshold, Grayscale);
    return S_OK;
}
HRESULT ImageTransform::Halftones(LONG Size, double Contrast) {
    core::halftones(image(), Size, Contrast);
    return S_OK;
}

// ---- geometry ----------------------------------------------------------------------------

HRESULT ImageTransform::Autocrop() {
    core::autocrop(image());
    return S_OK;
}
HRESULT ImageTransform::Flip(VARIANT_BOOL Vertically) {
    // VARIANT_TRUE is -1, which flip takes as upside down. VARIANT_FALSE (0), or any other value,
    // flips left to right.
    core::flip(image(), Vertically);
    return S_OK;
}
HRESULT ImageTransform::Rotate(double Angle, LONG BackColor) {
    // BackColor is read as 0x00BBGGRR: 255 (0x000000FF) is pure red and 0x00FF0000 pure blue. The
    // LONG to uint32_t conversion keeps the bits, so -1 becomes 0xFFFFFFFF.
    core::rotate(image(), Angle, static_cast<uint32_t>(BackColor));
    return S_OK;
}
HRESULT ImageTransform::Rotate90(LONG Angle90) {
    core::rotate90(image(), Angle90);
    return S_OK;
}
HRESULT ImageTransform::Resize(LONG NewWidth, LONG NewHeight, LONG Resampling, LONG BackColor) {
    // An unknown Resampling value still converts, and resize then leaves the image unchanged.
    core::resize(image(), NewWidth, NewHeight, core::ResampleMethod(Resampling),
                 static_cast<uint32_t>(BackColor));
    return S_OK;
}
HRESULT ImageTransform::Shift(LONG OffsetX, LONG OffsetY, LONG BackColor) {
    core::shift(image(), OffsetX, OffsetY, static_cast<uint32_t>(BackColor));
    return S_OK;
}
HRESULT ImageTransform::Perspective(VARIANT_BOOL Vertical, double Angle) {
    core::perspective(image(), Vertical, Angle);
    return S_OK;
}
HRESULT ImageTransform::Skew(VARIANT_BOOL Vertical, double Angle) {
    core::skew(image(), Vertical, Angle);
    return S_OK;
}
HRESULT ImageTransform::Twirl(double Angle) {
    core::twirl(image(), Angle);
    return S_OK;
}
HRESULT ImageTransform::Reproduce(LONG Times) {
    core::reproduce(image(), Times);
    return S_OK;
}

// ---- masks -------------------------------------------------------------------------------

HRESULT ImageTransform::CreateMaskMagicWand(LONG PixelX, LONG PixelY, BYTE Threshold, LONG Source) {
    // PixelY counts from the top row here, and createMaskMagicWand converts it to a buffer row. An
    // invalid Source leaves the mask alone, while a valid Source with a seed outside the image
    // removes the mask.
    core::createMaskMagicWand(image(), PixelX, PixelY, Threshold, core::MaskSource(Source));
    return S_OK;
}
HRESULT ImageTransform::CreateMaskThreshold(BYTE LeftWhite, BYTE RightWhite, LONG Source) {
    // A Source out of range, or LeftWhite greater than RightWhite, leaves the mask as it was.
    core::createMaskThreshold(image(), LeftWhite, RightWhite, core::MaskSource(Source));
    return S_OK;
}
HRESULT ImageTransform::InvertMask() {
    core::invertMask(image());
    return S_OK;
}
HRESULT ImageTransform::DilateMask(VARIANT_BOOL Square) {
    // VARIANT_TRUE (-1) selects the eight surrounding neighbours; false selects the four edge
    // neighbours.
    core::dilateMask(image(), Square);
    return S_OK;
}
HRESULT ImageTransform::ErodeMask(VARIANT_BOOL Square) {
    core::erodeMask(image(), Square);
    return S_OK;
}

}  // namespace quarvo::transform

QUARVO_CONTROL_SERVER(quarvo::transform::ImageTransform)
