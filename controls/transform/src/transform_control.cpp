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
    return status == core::FilterStatus::Ok ? S_OK : E_FAIL;
}

// Reads the caller's array into a setter of the core. No array at all changes nothing; an
// array of the wrong form leaves nothing behind.
template <class Setter>
void readInto(SAFEARRAY** array, Setter set) {
    if (array == nullptr || *array == nullptr) {
        return;
    }
    const auto view = comserver::readByteArray(*array);
    if (view) {
        set(view->channels, view->width, view->height, view->data);
    } else {
        set(0, 0, 0, nullptr);
    }
}

// Creates an out array of (channels, width, height) filled by `fill`; Success tells whether
// it was stored. Without a usable image nothing is written.
template <class Fill>
HRESULT writeOut(const core::TransformImage& image, int64_t channels, SAFEARRAY** slot,
                 VARIANT_BOOL* success, Fill fill) {
    if (success != nullptr) {
        *success = VARIANT_FALSE;
    }
    if (slot == nullptr || !image.usable()) {
        return S_OK;
    }
    SAFEARRAY* array = comserver::createByteArray(channels, image.width, image.height);
    if (array == nullptr) {
        comserver::storeOutArray(slot, nullptr);
        return S_OK;
    }
    const size_t bytes = static_cast<size_t>(channels) * image.pixelCount();
    fill(std::span<uint8_t>(static_cast<uint8_t*>(array->pvData), bytes));
    comserver::storeOutArray(slot, array);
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

const controls::ControlClassInfo& ImageTransform::classInfo() {
    return kClassInfo;
}

// ---- image exchange -----------------------------------------------------------------------

HRESULT ImageTransform::SetImage(SAFEARRAY** Image) {
    readInto(Image, [this](int64_t c, int64_t w, int64_t h, const uint8_t* data) {
        core::setImage(image_, c, w, h, data);
    });
    return S_OK;
}

HRESULT ImageTransform::GetImage(SAFEARRAY** Image, VARIANT_BOOL* Success) {
    return writeOut(image_, 4, Image, Success,
                    [this](std::span<uint8_t> out) { core::getImage(image_, out); });
}

HRESULT ImageTransform::SetMask(SAFEARRAY** Image) {
    if (!image_.usable()) {
        return S_OK;
    }
    readInto(Image, [this](int64_t c, int64_t w, int64_t h, const uint8_t* data) {
        core::setMask(image_, c, w, h, data);
    });
    return S_OK;
}

HRESULT ImageTransform::GetMask(SAFEARRAY** Image, VARIANT_BOOL* Success) {
    return writeOut(image_, 1, Image, Success,
                    [this](std::span<uint8_t> out) { core::getMask(image_, out); });
}

HRESULT ImageTransform::GetSample(LONG Left, LONG Top, LONG Right, LONG Bottom,
                                  SAFEARRAY** Sample) {
    if (Sample == nullptr) {
        return S_OK;
    }
    const auto sample = core::getSample(image_, Left, Top, Right, Bottom);
    if (!sample) {
        return S_OK;  // the out parameter is not touched
    }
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
    if (const auto view = comserver::readByteArray(*Sample)) {
        core::setSample(image_, view->data, view->channels, view->width, view->height, Left, Top,
                        Right, Bottom);
    }
    return S_OK;
}

HRESULT ImageTransform::IsMaskValid(VARIANT_BOOL* Valid) {
    if (Valid != nullptr) {
        *Valid = comserver::toVariantBool(core::isMaskValid(image_));
    }
    return S_OK;
}

HRESULT ImageTransform::RemoveMask() {
    core::removeMask(image_);
    return S_OK;
}

// ---- colour and tone ---------------------------------------------------------------------

HRESULT ImageTransform::Autocontrast() {
    core::autocontrast(image_);
    return S_OK;
}
HRESULT ImageTransform::Autolevels() {
    core::autolevels(image_);
    return S_OK;
}
HRESULT ImageTransform::Brightness(LONG Level) {
    core::brightness(image_, Level);
    return S_OK;
}
HRESULT ImageTransform::Contrast(double Level) {
    core::contrast(image_, Level);
    return S_OK;
}
HRESULT ImageTransform::Gamma(double Level) {
    core::gamma(image_, Level);
    return S_OK;
}
HRESULT ImageTransform::Hue(double Hue) {
    core::hue(image_, Hue);
    return S_OK;
}
HRESULT ImageTransform::Lightness(double Lightness) {
    core::lightness(image_, Lightness);
    return S_OK;
}
HRESULT ImageTransform::Saturation(double Saturation) {
    core::saturation(image_, Saturation);
    return S_OK;
}
HRESULT ImageTransform::BalanceHLS(double Hue, double Lightness, double Saturation) {
    core::balanceHLS(image_, Hue, Lightness, Saturation);
    return S_OK;
}
HRESULT ImageTransform::Red(LONG Red) {
    core::red(image_, Red);
    return S_OK;
}
HRESULT ImageTransform::Green(LONG Green) {
    core::green(image_, Green);
    return S_OK;
}
HRESULT ImageTransform::Blue(LONG Blue) {
    core::blue(image_, Blue);
    return S_OK;
}
HRESULT ImageTransform::Colorize(BYTE Red, BYTE Green, BYTE Blue) {
    core::colorize(image_, Red, Green, Blue);
    return S_OK;
}
HRESULT ImageTransform::Desaturate() {
    core::desaturate(image_);
    return S_OK;
}
HRESULT ImageTransform::Intensity() {
    core::intensity(image_);
    return S_OK;
}
HRESULT ImageTransform::Invert() {
    core::invert(image_);
    return S_OK;
}
HRESULT ImageTransform::Equalize(double Level) {
    core::equalize(image_, Level);
    return S_OK;
}
HRESULT ImageTransform::Threshold(BYTE Center) {
    core::threshold(image_, Center);
    return S_OK;
}
HRESULT ImageTransform::ThresholdEx(BYTE LeftWhite, BYTE RightWhite) {
    core::thresholdEx(image_, LeftWhite, RightWhite);
    return S_OK;
}
HRESULT ImageTransform::Posterize(LONG Levels) {
    core::posterize(image_, Levels);
    return S_OK;
}

// ---- filters -----------------------------------------------------------------------------

HRESULT ImageTransform::FilterDifference(LONG Filter) {
    return filterResult(core::filterDifference(image_, core::DifferenceFilter(Filter)));
}
HRESULT ImageTransform::FilterHighPass(LONG Filter) {
    return filterResult(core::filterHighPass(image_, core::HighPassFilter(Filter)));
}
HRESULT ImageTransform::FilterLowPass(LONG Filter) {
    return filterResult(core::filterLowPass(image_, core::LowPassFilter(Filter)));
}
HRESULT ImageTransform::FilterLaplas(LONG Filter) {
    return filterResult(core::filterLaplas(image_, core::LaplasFilter(Filter)));
}
HRESULT ImageTransform::FilterSobel(LONG Filter) {
    return filterResult(core::filterSobel(image_, core::SobelFilter(Filter)));
}
HRESULT ImageTransform::FilterPrewitt(LONG Filter) {
    return filterResult(core::filterPrewitt(image_, core::PrewittFilter(Filter)));
}
HRESULT ImageTransform::FilterRoberts(LONG Filter) {
    return filterResult(core::filterRoberts(image_, core::RobertsFilter(Filter)));
}
HRESULT ImageTransform::FilterIsotropic(LONG Filter) {
    return filterResult(core::filterIsotropic(image_, core::IsotropicFilter(Filter)));
}
HRESULT ImageTransform::FilterMinimal(LONG Size) {
    core::filterMinimal(image_, Size);
    return S_OK;
}
HRESULT ImageTransform::FilterMaximal(LONG Size) {
    core::filterMaximal(image_, Size);
    return S_OK;
}
HRESULT ImageTransform::FilterLineDetection(LONG Filter) {
    return filterResult(core::filterLineDetection(image_, core::LineDetectionFilter(Filter)));
}
HRESULT ImageTransform::FilterMedian(LONG Filter) {
    core::filterMedian(image_, core::MedianFilter(Filter));
    return S_OK;
}
HRESULT ImageTransform::FilterBlur(double Level) {
    return filterResult(core::filterBlur(image_, Level));
}
HRESULT ImageTransform::FilterSharpen(double Level) {
    return filterResult(core::filterSharpen(image_, Level));
}
HRESULT ImageTransform::FilterPositional(double Level, LONG FilterLess, LONG FilterGreater) {
    core::filterPositional(image_, Level, core::PositionalFilter(FilterLess),
                           core::PositionalFilter(FilterGreater));
    return S_OK;
}
HRESULT ImageTransform::FilterDeinterlace(VARIANT_BOOL Even, VARIANT_BOOL Interpolate) {
    core::filterDeinterlace(image_, Even, Interpolate);
    return S_OK;
}

// ---- blurs and noise ---------------------------------------------------------------------

HRESULT ImageTransform::MotionBlur(double Angle, LONG Amount) {
    core::motionBlur(image_, Angle, Amount);
    return S_OK;
}
HRESULT ImageTransform::GaussianBlur(LONG Amount) {
    core::gaussianBlur(image_, Amount);
    return S_OK;
}
HRESULT ImageTransform::RadialBlur(double Amount) {
    core::radialBlur(image_, Amount);
    return S_OK;
}
HRESULT ImageTransform::ZoomBlur(double Amount) {
    core::zoomBlur(image_, Amount);
    return S_OK;
}
HRESULT ImageTransform::AddNoise(LONG Level, VARIANT_BOOL Monochromatic) {
    core::addNoise(image_, Level, Monochromatic);
    return S_OK;
}
HRESULT ImageTransform::Diffuse(LONG Distance, double Penetration) {
    core::diffuse(image_, Distance, Penetration);
    return S_OK;
}

// ---- artistic effects --------------------------------------------------------------------

HRESULT ImageTransform::Emboss(double Angle, LONG Height, double Amount) {
    core::emboss(image_, Angle, Height, Amount);
    return S_OK;
}
HRESULT ImageTransform::Relief(double Angle, double Amount, double Smoothess) {
    core::relief(image_, Angle, Amount, Smoothess);
    return S_OK;
}
HRESULT ImageTransform::Texturize(double Angle, double Amount, LONG Type) {
    core::texturize(image_, Angle, Amount, core::Texture(Type));
    return S_OK;
}
HRESULT ImageTransform::Mosaic(LONG Size, VARIANT_BOOL Simple) {
    core::mosaic(image_, Size, Simple);
    return S_OK;
}
HRESULT ImageTransform::Dilation(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) {
    core::dilation(image_, Value, Threshold, Square);
    return S_OK;
}
HRESULT ImageTransform::Erosion(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) {
    core::erosion(image_, Value, Threshold, Square);
    return S_OK;
}
HRESULT ImageTransform::TraceContours(BYTE Level, BYTE Threshold, VARIANT_BOOL Grayscale) {
    core::traceContours(image_, Level, Threshold, Grayscale);
    return S_OK;
}
HRESULT ImageTransform::Halftones(LONG Size, double Contrast) {
    core::halftones(image_, Size, Contrast);
    return S_OK;
}

// ---- geometry ----------------------------------------------------------------------------

HRESULT ImageTransform::Autocrop() {
    core::autocrop(image_);
    return S_OK;
}
HRESULT ImageTransform::Flip(VARIANT_BOOL Vertically) {
    core::flip(image_, Vertically);
    return S_OK;
}
HRESULT ImageTransform::Rotate(double Angle, LONG BackColor) {
    core::rotate(image_, Angle, static_cast<uint32_t>(BackColor));
    return S_OK;
}
HRESULT ImageTransform::Rotate90(LONG Angle90) {
    core::rotate90(image_, Angle90);
    return S_OK;
}
HRESULT ImageTransform::Resize(LONG NewWidth, LONG NewHeight, LONG Resampling, LONG BackColor) {
    core::resize(image_, NewWidth, NewHeight, core::ResampleMethod(Resampling),
                 static_cast<uint32_t>(BackColor));
    return S_OK;
}
HRESULT ImageTransform::Shift(LONG OffsetX, LONG OffsetY, LONG BackColor) {
    core::shift(image_, OffsetX, OffsetY, static_cast<uint32_t>(BackColor));
    return S_OK;
}
HRESULT ImageTransform::Perspective(VARIANT_BOOL Vertical, double Angle) {
    core::perspective(image_, Vertical, Angle);
    return S_OK;
}
HRESULT ImageTransform::Skew(VARIANT_BOOL Vertical, double Angle) {
    core::skew(image_, Vertical, Angle);
    return S_OK;
}
HRESULT ImageTransform::Twirl(double Angle) {
    core::twirl(image_, Angle);
    return S_OK;
}
HRESULT ImageTransform::Reproduce(LONG Times) {
    core::reproduce(image_, Times);
    return S_OK;
}

// ---- masks -------------------------------------------------------------------------------

HRESULT ImageTransform::CreateMaskMagicWand(LONG PixelX, LONG PixelY, BYTE Threshold, LONG Source) {
    core::createMaskMagicWand(image_, PixelX, PixelY, Threshold, core::MaskSource(Source));
    return S_OK;
}
HRESULT ImageTransform::CreateMaskThreshold(BYTE LeftWhite, BYTE RightWhite, LONG Source) {
    core::createMaskThreshold(image_, LeftWhite, RightWhite, core::MaskSource(Source));
    return S_OK;
}
HRESULT ImageTransform::InvertMask() {
    core::invertMask(image_);
    return S_OK;
}
HRESULT ImageTransform::DilateMask(VARIANT_BOOL Square) {
    core::dilateMask(image_, Square);
    return S_OK;
}
HRESULT ImageTransform::ErodeMask(VARIANT_BOOL Square) {
    core::erodeMask(image_, Square);
    return S_OK;
}

}  // namespace quarvo::transform

QUARVO_CONTROL_SERVER(quarvo::transform::ImageTransform)
