// The ImageTransform control object: holds one image, an optional mask and a backup, and
// changes the image in place through IImageTransform.
#pragma once

#include <optional>
#include <vector>

#include "colour.hpp"
#include "controls/control_base.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "transform_image.hpp"

namespace quarvo::transform {

// A COM control built on controls::Control, which takes this class itself and IImageTransform as
// its template arguments. Every member works on the single TransformImage in image_. The colour
// members named in the pendingColours_ comment are queued there, and the rest reach the pixels
// through image(), which by its comment first runs the queued steps in call order.
class ImageTransform final : public controls::Control<ImageTransform, IImageTransform> {
  public:
    // The outer IUnknown is passed straight to the Control base. image_ starts with width and
    // height 0 and no pixels, so prepareImage reports NoImage until pixels are set.
    explicit ImageTransform(IUnknown* outer) : Control(outer) {}

    // Static, so the class information is reached without an instance.
    static const controls::ControlClassInfo& classInfo();

    // Image is a pointer to the caller's SAFEARRAY pointer, the by-reference array form in COM.
    // The held pixels take 4 bytes each with buffer row 0 as the bottom row, and usable() requires
    // at least 2 x 2.
    HRESULT SetImage(SAFEARRAY** Image) override;
    // Success reports the outcome separately from the HRESULT, so a caller has to check both.
    HRESULT GetImage(SAFEARRAY** Image, VARIANT_BOOL* Success) override;
    // The mask holds one weight byte per pixel in pixel order. With no mask, maskWeight gives 255
    // for every pixel, and prepareImage takes a pixel backup only while a mask is held.
    HRESULT SetMask(SAFEARRAY** Image) override;
    HRESULT GetMask(SAFEARRAY** Image, VARIANT_BOOL* Success) override;
    HRESULT Autocrop() override;
    HRESULT Autocontrast() override;
    HRESULT Autolevels() override;
    // Brightness, Red, Green and Blue take LONG levels, while the HLS members take doubles.
    HRESULT Brightness(LONG Level) override;
    HRESULT Contrast(double Level) override;
    HRESULT Gamma(double Level) override;
    HRESULT Hue(double Hue) override;
    HRESULT Lightness(double Lightness) override;
    HRESULT Saturation(double Saturation) override;
    HRESULT BalanceHLS(double Hue, double Lightness, double Saturation) override;
    HRESULT Red(LONG Red) override;
    HRESULT Green(LONG Green) override;
    HRESULT Blue(LONG Blue) override;
    HRESULT Colorize(BYTE Red, BYTE Green, BYTE Blue) override;
    HRESULT Desaturate() override;
    HRESULT Intensity() override;
    HRESULT Invert() override;
    HRESULT Equalize(double Level) override;
    HRESULT Threshold(BYTE Center) override;
    HRESULT ThresholdEx(BYTE LeftWhite, BYTE RightWhite) override;
    HRESULT Posterize(LONG Levels) override;
    HRESULT FilterDifference(LONG Filter) override;
    HRESULT FilterHighPass(LONG Filter) override;
    HRESULT FilterLowPass(LONG Filter) override;
    HRESULT FilterLaplas(LONG Filter) override;
    HRESULT FilterSobel(LONG Filter) override;
    HRESULT FilterPrewitt(LONG Filter) override;
    HRESULT FilterRoberts(LONG Filter) override;
    HRESULT FilterIsotropic(LONG Filter) override;
    HRESULT FilterMinimal(LONG Size) override;
    HRESULT FilterMaximal(LONG Size) override;
    HRESULT FilterLineDetection(LONG Filter) override;
    HRESULT FilterMedian(LONG Filter) override;
    HRESULT FilterBlur(double Level) override;
    HRESULT FilterSharpen(double Level) override;
    HRESULT FilterPositional(double Level, LONG FilterLess, LONG FilterGreater) override;
    HRESULT FilterDeinterlace(VARIANT_BOOL Even, VARIANT_BOOL Interpolate) override;
    HRESULT MotionBlur(double Angle, LONG Amount) override;
    HRESULT GaussianBlur(LONG Amount) override;
    HRESULT RadialBlur(double Amount) override;
    HRESULT ZoomBlur(double Amount) override;
    HRESULT AddNoise(LONG Level, VARIANT_BOOL Monochromatic) override;
    HRESULT Diffuse(LONG Distance, double Penetration) override;
    HRESULT Emboss(double Angle, LONG Height, double Amount) override;
    HRESULT Relief(double Angle, double Amount, double Smoothess) override;
    HRESULT Texturize(double Angle, double Amount, LONG Type) override;
    HRESULT Mosaic(LONG Size, VARIANT_BOOL Simple) override;
    HRESULT Dilation(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) override;
    HRESULT Erosion(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) override;
    HRESULT TraceContours(BYTE Level, BYTE Threshold, VARIANT_BOOL Grayscale) override;
    HRESULT Halftones(LONG Size, double Contrast) override;
    HRESULT Flip(VARIANT_BOOL Vertically) override;
    HRESULT Rotate(double Angle, LONG BackColor) override;
    HRESULT Rotate90(LONG Angle90) override;
    HRESULT Resize(LONG NewWidth, LONG NewHeight, LONG Resampling, LONG BackColor) override;
    HRESULT Shift(LONG OffsetX, LONG OffsetY, LONG BackColor) override;
    HRESULT Perspective(VARIANT_BOOL Vertical, double Angle) override;
    HRESULT Skew(VARIANT_BOOL Vertical, double Angle) override;
    HRESULT Twirl(double Angle) override;
    HRESULT GetSample(LONG Left, LONG Top, LONG Right, LONG Bottom, SAFEARRAY** Sample) override;
    HRESULT SetSample(SAFEARRAY** Sample, LONG Left, LONG Top, LONG Right, LONG Bottom) override;
    HRESULT Reproduce(LONG Times) override;
    // Valid comes back through a pointer instead of the HRESULT, as GetImage's Success does.
    HRESULT IsMaskValid(VARIANT_BOOL* Valid) override;
    HRESULT CreateMaskMagicWand(LONG PixelX, LONG PixelY, BYTE Threshold, LONG Source) override;
    HRESULT CreateMaskThreshold(BYTE LeftWhite, BYTE RightWhite, LONG Source) override;
    HRESULT RemoveMask() override;
    HRESULT InvertMask() override;
    HRESULT DilateMask(VARIANT_BOOL Square) override;
    HRESULT ErodeMask(VARIANT_BOOL Square) override;

  private:
    // The image with every step taken so far run over its pixels.
    ::transform::TransformImage& image();
    void takeColourStep(std::optional<::transform::ColourStep> step);

    ::transform::TransformImage image_;
    // Brightness, red, green, blue and HLS steps taken since the pixels were last needed:
    // they run together, in order, when the next member reads or changes the image
    // otherwise, so that a run of them costs one pass over the pixels.
    std::vector<::transform::ColourStep> pendingColours_;
};

}  // namespace quarvo::transform
