// Type library of QuarvoImageTransform: identifiers and the dual interface IImageTransform in table
// order. Enumerated parameters travel as 32-bit values.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::transform {

// Class identifier of the control. The benchmark passes it to ServerLibrary::create together with
// IID_IDispatch to obtain an instance, so any client built against this value stops finding the
// class if it changes.
inline constexpr CLSID CLSID_ImageTransform = {
    0x8F10EDF3, 0x5404, 0x407E, {0x8F, 0xB3, 0x6D, 0x79, 0x79, 0xB8, 0xDA, 0x16}};
// Identifier of the dual interface declared below. kImageTransformInterface at the end pairs it
// with the member table, so both describe the same vtable.
inline constexpr IID IID_IImageTransform = {
    0xD4FC78B8, 0xBAA8, 0x4909, {0xA1, 0x7A, 0xF0, 0x91, 0xB0, 0x24, 0x74, 0x77}};
// Identifier of the type library that the interface, its members and the enumerations below are
// published under.
inline constexpr GUID LIBID_QuarvoImageTransformLib = {
    0x00373886, 0x9892, 0x457A, {0xA2, 0x95, 0xD6, 0x6F, 0x52, 0xB9, 0xC5, 0xA9}};
inline constexpr GUID APPID_QuarvoImageTransform = {
    0xB721648C, 0xA813, 0x41DE, {0xB7, 0x4F, 0x26, 0x60, 0xF1, 0xB0, 0x66, 0x9F}};

// Resampling of Resize.
enum ResampleMethod : int32_t {
    // The three values are repeated by hand in enums::kResampleMethod. Resize takes its Resampling
    // argument as a plain LONG, so a caller is not limited to these three values. The benchmark
    // uses ResampleMethodNone for a resize to the frame's own 640 x 480 and
    // ResampleMethodBillinear for 800 x 600.
    ResampleMethodNone = 0,       // nearest pixel by truncation
    ResampleMethodBillinear = 1,  // bilinear
    ResampleMethodBicubic = 2,    // bicubic
};

// Enumerations of the type library taken by the filters, the mask builders and Texturize;
// all travel as 32-bit values.
enum HighPassFilter : int32_t { HighPassMedium = 0, HighPassHigh = 1, HighPassLow = 2 };
// The order differs from HighPassFilter: here 0 is the High variant, while in HighPassFilter 0 is
// Medium. A value cannot be carried from one filter family to the other without remapping.
enum LowPassFilter : int32_t { LowPassHigh = 0, LowPassMedium = 1, LowPassLow = 2 };
// Only two levels. FilterLaplas receives the value as a LONG and is not restricted to them.
enum LaplasFilter : int32_t { LaplasHigh = 0, LaplasLow = 1 };
// Eight compass directions taken anticlockwise from north: North 0, NorthWest 1, West 2, and so on
// to Northeast 7. The Northeast spelling is repeated exactly in kDifferenceFilter.
enum DifferenceFilter : int32_t {
    DifferenceNorth = 0,
    DifferenceNorthWest = 1,
    DifferenceWest = 2,
    DifferenceSouthWest = 3,
    DifferenceSouth = 4,
    DifferenceSouthEast = 5,
    DifferenceEast = 6,
    DifferenceNortheast = 7,
};
// The Sobel, Prewitt, Roberts and Isotropic enumerations each have two members, numbered 0 and 1.
// Each is passed as the single LONG Filter argument of its matching Filter method.
enum SobelFilter : int32_t { SobelVertical = 0, SobelHorizontal = 1 };
enum PrewittFilter : int32_t { PrewittVertical = 0, PrewittHorizontal = 1 };
// The two Roberts members name diagonals only by number, 1 and 2.
enum RobertsFilter : int32_t { RobertsDiagonal1 = 0, RobertsDiagonal2 = 1 };
enum IsotropicFilter : int32_t { IsotropicVertical = 0, IsotropicHorizontal = 1 };
// Four orientations, 0 to 3, for FilterLineDetection.
enum LineDetectionFilter : int32_t {
    LineDetectionVertical = 0,
    LineDetectionHorizontal = 1,
    LineDetectionDiagonal1 = 2,
    LineDetectionDiagonal2 = 3,
};
// Neighbourhood shapes for FilterMedian: a cross, a square, and a square whose name carries a 5.
enum MedianFilter : int32_t {
    MedianFilterCross = 0,
    MedianFilterSquare = 1,
    MedianFilterSquare5 = 2,
};
// Values 1 to 3 follow HighPassFilter shifted up by one, and 4 to 6 follow LowPassFilter shifted
// up by four. For example, LowPassMedium 1 becomes PositionalFilterLowPassMedium 5. Value 0
// selects no filter. FilterPositional takes two of these, FilterLess and FilterGreater, as LONG
// values.
enum PositionalFilter : int32_t {
    PositionalFilterNone = 0,
    PositionalFilterHighPassMedium = 1,
    PositionalFilterHighPassHigh = 2,
    PositionalFilterHighPassLow = 3,
    PositionalFilterLowPassHigh = 4,
    PositionalFilterLowPassMedium = 5,
    PositionalFilterLowPassLow = 6,
    PositionalFilterMedianLow = 7,
    PositionalFilterMedianHigh = 8,
};
// The channel the mask builders read. Both CreateMaskMagicWand and CreateMaskThreshold declare
// Source as optional with default 0, so omitting it selects MaskSourceIntensity.
enum MaskSource : int32_t {
    MaskSourceIntensity = 0,
    MaskSourceRed = 1,
    MaskSourceGreen = 2,
    MaskSourceBlue = 3,
};
// Texturize's Type argument: three plain noise variants (0 to 2) followed by three wave variants
// (3 to 5).
enum Texture : int32_t {
    TextureNoise = 0,
    TextureNoiseSoft = 1,
    TextureNoiseDense = 2,
    TextureNoiseWaves = 3,
    TextureNoiseWavesSoft = 4,
    TextureNoiseWavesDense = 5,
};

// The order of the virtual methods fixes the vtable layout that clients bind to, so inserting or
// reordering one breaks every compiled caller. Dispatch identifiers are assigned separately in
// kImageTransformMembers, in blocks: 0x1–0x19 adjustments, 0x64–0x73 filters, 0xc9–0xd6 effects,
// 0x12d–0x137 geometry and samples, 0x191–0x197 mask.
struct IImageTransform : IDispatch {
    // The array arrives by reference, as kSetImageParams declares with inRef. The benchmark hands
    // over a VT_UI1 array with bounds 4 x 640 x 480 (channels, width, height) and calls this
    // first, through dispatch identifier 0x1.
    virtual HRESULT SetImage(SAFEARRAY** Image) = 0;
    // Image is written back through the pointer, and Success is the retval. A dispatch caller
    // therefore receives Success as the call's result VARIANT, which is how the benchmark's 0x2
    // call collects it.
    virtual HRESULT GetImage(SAFEARRAY** Image, VARIANT_BOOL* Success) = 0;
    // The mask is described as a single-channel byte array, unlike the four-channel image.
    virtual HRESULT SetMask(SAFEARRAY** Image) = 0;
    virtual HRESULT GetMask(SAFEARRAY** Image, VARIANT_BOOL* Success) = 0;
    virtual HRESULT Autocrop() = 0;
    virtual HRESULT Autocontrast() = 0;
    virtual HRESULT Autolevels() = 0;
    // Brightness and the Red, Green and Blue methods take whole-number LONG levels. Contrast, Hue
    // and Saturation take doubles. In the benchmark's dispatched calls this shows as i4(0) against
    // r8(1.0) and r8(0.0).
    virtual HRESULT Brightness(LONG Level) = 0;
    // The benchmark treats a level of 1.0 as the neutral value, passing 1.0 where every other
    // adjustment gets 0.
    virtual HRESULT Contrast(double Level) = 0;
    virtual HRESULT Gamma(double Level) = 0;
    virtual HRESULT Hue(double Hue) = 0;
    virtual HRESULT Lightness(double Lightness) = 0;
    virtual HRESULT Saturation(double Saturation) = 0;
    virtual HRESULT BalanceHLS(double Hue, double Lightness, double Saturation) = 0;
    virtual HRESULT Red(LONG Red) = 0;
    virtual HRESULT Green(LONG Green) = 0;
    virtual HRESULT Blue(LONG Blue) = 0;
    // Each channel is a BYTE, declared VT_UI1, so values are limited to 0–255.
    virtual HRESULT Colorize(BYTE Red, BYTE Green, BYTE Blue) = 0;
    virtual HRESULT Desaturate() = 0;
    virtual HRESULT Intensity() = 0;
    virtual HRESULT Invert() = 0;
    virtual HRESULT Equalize(double Level) = 0;
    virtual HRESULT Threshold(BYTE Center) = 0;
    virtual HRESULT ThresholdEx(BYTE LeftWhite, BYTE RightWhite) = 0;
    virtual HRESULT Posterize(LONG Levels) = 0;
    virtual HRESULT FilterDifference(LONG Filter) = 0;
    virtual HRESULT FilterHighPass(LONG Filter) = 0;
    virtual HRESULT FilterLowPass(LONG Filter) = 0;
    virtual HRESULT FilterLaplas(LONG Filter) = 0;
    virtual HRESULT FilterSobel(LONG Filter) = 0;
    virtual HRESULT FilterPrewitt(LONG Filter) = 0;
    virtual HRESULT FilterRoberts(LONG Filter) = 0;
    virtual HRESULT FilterIsotropic(LONG Filter) = 0;
    virtual HRESULT FilterMinimal(LONG Size) = 0;
    virtual HRESULT FilterMaximal(LONG Size) = 0;
    virtual HRESULT FilterLineDetection(LONG Filter) = 0;
    virtual HRESULT FilterMedian(LONG Filter) = 0;
    // FilterBlur and FilterSharpen are called at level 0.0 in the benchmark's neutral sequence,
    // under identifiers 0x70 and 0x71.
    virtual HRESULT FilterBlur(double Level) = 0;
    virtual HRESULT FilterSharpen(double Level) = 0;
    // FilterLess and FilterGreater are PositionalFilter values, sent as LONG.
    virtual HRESULT FilterPositional(double Level, LONG FilterLess, LONG FilterGreater) = 0;
    virtual HRESULT FilterDeinterlace(VARIANT_BOOL Even, VARIANT_BOOL Interpolate) = 0;
    virtual HRESULT MotionBlur(double Angle, LONG Amount) = 0;
    virtual HRESULT GaussianBlur(LONG Amount) = 0;
    virtual HRESULT RadialBlur(double Amount) = 0;
    virtual HRESULT ZoomBlur(double Amount) = 0;
    virtual HRESULT AddNoise(LONG Level, VARIANT_BOOL Monochromatic) = 0;
    virtual HRESULT Diffuse(LONG Distance, double Penetration) = 0;
    virtual HRESULT Emboss(double Angle, LONG Height, double Amount) = 0;
    virtual HRESULT Relief(double Angle, double Amount, double Smoothess) = 0;
    virtual HRESULT Texturize(double Angle, double Amount, LONG Type) = 0;
    virtual HRESULT Mosaic(LONG Size, VARIANT_BOOL Simple) = 0;
    virtual HRESULT Dilation(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) = 0;
    virtual HRESULT Erosion(BYTE Value, BYTE Threshold, VARIANT_BOOL Square) = 0;
    virtual HRESULT TraceContours(BYTE Level, BYTE Threshold, VARIANT_BOOL Grayscale) = 0;
    virtual HRESULT Halftones(LONG Size, double Contrast) = 0;
    // VARIANT_BOOL follows the automation convention: 0 is false and -1 (VARIANT_TRUE) is true.
    // The benchmark's two flips pass 0 and -1.
    virtual HRESULT Flip(VARIANT_BOOL Vertically) = 0;
    // BackColor is optional for dispatch callers with default 0 (kRotateParams). Callers through
    // the vtable must always pass it.
    virtual HRESULT Rotate(double Angle, LONG BackColor) = 0;
    // Its dispatch identifier, 0x137, does not follow vtable order. It sits here between Rotate
    // (0x12e) and Resize (0x12f), so identifiers cannot be derived from a method's position.
    virtual HRESULT Rotate90(LONG Angle90) = 0;
    // Resampling is a ResampleMethod sent as LONG. BackColor is optional with default 0 for
    // dispatch callers.
    virtual HRESULT Resize(LONG NewWidth, LONG NewHeight, LONG Resampling, LONG BackColor) = 0;
    virtual HRESULT Shift(LONG OffsetX, LONG OffsetY, LONG BackColor) = 0;
    virtual HRESULT Perspective(VARIANT_BOOL Vertical, double Angle) = 0;
    virtual HRESULT Skew(VARIANT_BOOL Vertical, double Angle) = 0;
    virtual HRESULT Twirl(double Angle) = 0;
    // The four bounds come first and Sample is the retval last, so a dispatch caller gets the
    // cut-out array as the call's result.
    virtual HRESULT GetSample(LONG Left, LONG Top, LONG Right, LONG Bottom, SAFEARRAY** Sample) = 0;
    // Here the sample array comes first and is passed by reference, the reverse of GetSample's
    // argument order.
    virtual HRESULT SetSample(SAFEARRAY** Sample, LONG Left, LONG Top, LONG Right, LONG Bottom) = 0;
    virtual HRESULT Reproduce(LONG Times) = 0;
    // Has only a retval. The member description counts both an empty mask and a whole-image mask
    // as invalid.
    virtual HRESULT IsMaskValid(VARIANT_BOOL* Valid) = 0;
    // Source is a MaskSource sent as LONG and may be omitted by dispatch callers.
    virtual HRESULT CreateMaskMagicWand(LONG PixelX, LONG PixelY, BYTE Threshold, LONG Source) = 0;
    virtual HRESULT CreateMaskThreshold(BYTE LeftWhite, BYTE RightWhite, LONG Source) = 0;
    virtual HRESULT RemoveMask() = 0;
    virtual HRESULT InvertMask() = 0;
    virtual HRESULT DilateMask(VARIANT_BOOL Square) = 0;
    virtual HRESULT ErodeMask(VARIANT_BOOL Square) = 0;
};

// clang-format off
inline constexpr com::ParamInfo kSetImageParams[] = {com::inRef("Image", VT_ARRAY | VT_UI1)};
// The out parameter precedes the retval, matching the C++ signature's argument order. The retval
// entry is last in every table here that has one.
inline constexpr com::ParamInfo kGetImageParams[] = {com::out("Image", VT_ARRAY | VT_UI1), com::retval("Success", VT_BOOL)};
inline constexpr com::ParamInfo kSetMaskParams[] = {com::inRef("Image", VT_ARRAY | VT_UI1)};
inline constexpr com::ParamInfo kGetMaskParams[] = {com::out("Image", VT_ARRAY | VT_UI1), com::retval("Success", VT_BOOL)};
// Each VT_ type must match the C++ parameter: VT_I4 for LONG, VT_R8 for double, VT_UI1 for BYTE,
// VT_BOOL for VARIANT_BOOL. A mismatch would have dispatch callers' arguments read as the wrong
// type.
inline constexpr com::ParamInfo kBrightnessParams[] = {com::in("Level", VT_I4)};
inline constexpr com::ParamInfo kContrastParams[] = {com::in("Level", VT_R8)};
inline constexpr com::ParamInfo kGammaParams[] = {com::in("Level", VT_R8)};
inline constexpr com::ParamInfo kHueParams[] = {com::in("Hue", VT_R8)};
inline constexpr com::ParamInfo kLightnessParams[] = {com::in("Lightness", VT_R8)};
inline constexpr com::ParamInfo kSaturationParams[] = {com::in("Saturation", VT_R8)};
inline constexpr com::ParamInfo kBalanceHLSParams[] = {com::in("Hue", VT_R8), com::in("Lightness", VT_R8), com::in("Saturation", VT_R8)};
inline constexpr com::ParamInfo kRedParams[] = {com::in("Red", VT_I4)};
inline constexpr com::ParamInfo kGreenParams[] = {com::in("Green", VT_I4)};
inline constexpr com::ParamInfo kBlueParams[] = {com::in("Blue", VT_I4)};
// All three channels are declared VT_UI1, matching Colorize's BYTE parameters.
inline constexpr com::ParamInfo kColorizeParams[] = {com::in("Red", VT_UI1), com::in("Green", VT_UI1), com::in("Blue", VT_UI1)};
inline constexpr com::ParamInfo kEqualizeParams[] = {com::in("Level", VT_R8)};
inline constexpr com::ParamInfo kThresholdParams[] = {com::in("Center", VT_UI1)};
inline constexpr com::ParamInfo kThresholdExParams[] = {com::in("LeftWhite", VT_UI1), com::in("RightWhite", VT_UI1)};
inline constexpr com::ParamInfo kPosterizeParams[] = {com::in("Levels", VT_I4)};
inline constexpr com::ParamInfo kFilterDifferenceParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterHighPassParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterLowPassParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterLaplasParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterSobelParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterPrewittParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterRobertsParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterIsotropicParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterMinimalParams[] = {com::in("Size", VT_I4)};
inline constexpr com::ParamInfo kFilterMaximalParams[] = {com::in("Size", VT_I4)};
inline constexpr com::ParamInfo kFilterLineDetectionParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterMedianParams[] = {com::in("Filter", VT_I4)};
inline constexpr com::ParamInfo kFilterBlurParams[] = {com::in("Level", VT_R8)};
inline constexpr com::ParamInfo kFilterSharpenParams[] = {com::in("Level", VT_R8)};
// Both filter selectors are declared VT_I4, not as the PositionalFilter enumeration, so callers
// pass raw numbers.
inline constexpr com::ParamInfo kFilterPositionalParams[] = {com::in("Level", VT_R8), com::in("FilterLess", VT_I4), com::in("FilterGreater", VT_I4)};
inline constexpr com::ParamInfo kFilterDeinterlaceParams[] = {com::in("Even", VT_BOOL), com::in("Interpolate", VT_BOOL)};
inline constexpr com::ParamInfo kMotionBlurParams[] = {com::in("Angle", VT_R8), com::in("Amount", VT_I4)};
inline constexpr com::ParamInfo kGaussianBlurParams[] = {com::in("Amount", VT_I4)};
inline constexpr com::ParamInfo kRadialBlurParams[] = {com::in("Amount", VT_R8)};
inline constexpr com::ParamInfo kZoomBlurParams[] = {com::in("Amount", VT_R8)};
inline constexpr com::ParamInfo kAddNoiseParams[] = {com::in("Level", VT_I4), com::in("Monochromatic", VT_BOOL)};
inline constexpr com::ParamInfo kDiffuseParams[] = {com::in("Distance", VT_I4), com::in("Penetration", VT_R8)};
inline constexpr com::ParamInfo kEmbossParams[] = {com::in("Angle", VT_R8), com::in("Height", VT_I4), com::in("Amount", VT_R8)};
// The parameter name Smoothess repeats the spelling of Relief's C++ parameter.
inline constexpr com::ParamInfo kReliefParams[] = {com::in("Angle", VT_R8), com::in("Amount", VT_R8), com::in("Smoothess", VT_R8)};
inline constexpr com::ParamInfo kTexturizeParams[] = {com::in("Angle", VT_R8), com::in("Amount", VT_R8), com::in("Type", VT_I4)};
inline constexpr com::ParamInfo kMosaicParams[] = {com::in("Size", VT_I4), com::in("Simple", VT_BOOL)};
inline constexpr com::ParamInfo kDilationParams[] = {com::in("Value", VT_UI1), com::in("Threshold", VT_UI1), com::in("Square", VT_BOOL)};
inline constexpr com::ParamInfo kErosionParams[] = {com::in("Value", VT_UI1), com::in("Threshold", VT_UI1), com::in("Square", VT_BOOL)};
inline constexpr com::ParamInfo kTraceContoursParams[] = {com::in("Level", VT_UI1), com::in("Threshold", VT_UI1), com::in("Grayscale", VT_BOOL)};
inline constexpr com::ParamInfo kHalftonesParams[] = {com::in("Size", VT_I4), com::in("Contrast", VT_R8)};
inline constexpr com::ParamInfo kFlipParams[] = {com::in("Vertically", VT_BOOL)};
// optionalIn with default 0 lets a dispatch caller pass only Angle. The same pattern gives Resize,
// Shift and the mask builders a trailing optional argument.
inline constexpr com::ParamInfo kRotateParams[] = {com::in("Angle", VT_R8), com::optionalIn("BackColor", VT_I4, 0)};
inline constexpr com::ParamInfo kRotate90Params[] = {com::in("Angle90", VT_I4)};
// Three required LONG values, then BackColor, which defaults to 0 when omitted.
inline constexpr com::ParamInfo kResizeParams[] = {com::in("NewWidth", VT_I4), com::in("NewHeight", VT_I4), com::in("Resampling", VT_I4), com::optionalIn("BackColor", VT_I4, 0)};
inline constexpr com::ParamInfo kShiftParams[] = {com::in("OffsetX", VT_I4), com::in("OffsetY", VT_I4), com::optionalIn("BackColor", VT_I4, 0)};
inline constexpr com::ParamInfo kPerspectiveParams[] = {com::in("Vertical", VT_BOOL), com::in("Angle", VT_R8)};
inline constexpr com::ParamInfo kSkewParams[] = {com::in("Vertical", VT_BOOL), com::in("Angle", VT_R8)};
inline constexpr com::ParamInfo kTwirlParams[] = {com::in("Angle", VT_R8)};
// Four VT_I4 bounds, then the VT_ARRAY | VT_UI1 retval.
inline constexpr com::ParamInfo kGetSampleParams[] = {com::in("Left", VT_I4), com::in("Top", VT_I4), com::in("Right", VT_I4), com::in("Bottom", VT_I4), com::retval("Sample", VT_ARRAY | VT_UI1)};
// Sample is inRef, like SetImage and SetMask, and comes before the four bounds.
inline constexpr com::ParamInfo kSetSampleParams[] = {com::inRef("Sample", VT_ARRAY | VT_UI1), com::in("Left", VT_I4), com::in("Top", VT_I4), com::in("Right", VT_I4), com::in("Bottom", VT_I4)};
inline constexpr com::ParamInfo kReproduceParams[] = {com::in("Times", VT_I4)};
inline constexpr com::ParamInfo kIsMaskValidParams[] = {com::retval("Valid", VT_BOOL)};
// The default 0 for Source is MaskSourceIntensity.
inline constexpr com::ParamInfo kCreateMaskMagicWandParams[] = {com::in("PixelX", VT_I4), com::in("PixelY", VT_I4), com::in("Threshold", VT_UI1), com::optionalIn("Source", VT_I4, 0)};
inline constexpr com::ParamInfo kCreateMaskThresholdParams[] = {com::in("LeftWhite", VT_UI1), com::in("RightWhite", VT_UI1), com::optionalIn("Source", VT_I4, 0)};
// DilateMask and ErodeMask take one VT_BOOL selecting the square variant.
inline constexpr com::ParamInfo kDilateMaskParams[] = {com::in("Square", VT_BOOL)};
inline constexpr com::ParamInfo kErodeMaskParams[] = {com::in("Square", VT_BOOL)};
// clang-format on

inline constexpr com::MemberInfo kImageTransformMembers[] = {
    COM_METHOD(0x1, IImageTransform, SetImage,
               "Set image data: uncompressed four channel byte array.", kSetImageParams),
    COM_METHOD(0x2, IImageTransform, GetImage,
               "Get image data: uncompressed four channel byte array.", kGetImageParams),
    COM_METHOD(0x3, IImageTransform, SetMask,
               "Set image mask: uncompressed single channel byte array.", kSetMaskParams),
    COM_METHOD(0x4, IImageTransform, GetMask,
               "Get image data: uncompressed single channel byte array.", kGetMaskParams),
    COM_METHOD(0x5, IImageTransform, Autocrop, "Automatically crop image.", com::noParams),
    COM_METHOD(0x6, IImageTransform, Autocontrast, "Automatically contrast image.", com::noParams),
    COM_METHOD(0x7, IImageTransform, Autolevels, "Independently autocontrast each image channel.",
               com::noParams),
    COM_METHOD(0x8, IImageTransform, Brightness, "Adjust image brightness.", kBrightnessParams),
    COM_METHOD(0x9, IImageTransform, Contrast, "Adjust image contrast.", kContrastParams),
    COM_METHOD(0xa, IImageTransform, Gamma, "Adjust image gamma.", kGammaParams),
    COM_METHOD(0xb, IImageTransform, Hue, "Adjust image hue.", kHueParams),
    COM_METHOD(0xc, IImageTransform, Lightness, "Adjust image lightness.", kLightnessParams),
    COM_METHOD(0xd, IImageTransform, Saturation, "Adjust image saturation.", kSaturationParams),
    COM_METHOD(0xe, IImageTransform, BalanceHLS, "Balance hue, lightness and saturation of image.",
               kBalanceHLSParams),
    COM_METHOD(0xf, IImageTransform, Red, "Adjust image red.", kRedParams),
    COM_METHOD(0x10, IImageTransform, Green, "Adjust image green.", kGreenParams),
    COM_METHOD(0x11, IImageTransform, Blue, "Adjust image blue.", kBlueParams),
    COM_METHOD(0x12, IImageTransform, Colorize, "Setup specified predominant color to image.",
               kColorizeParams),
    COM_METHOD(0x13, IImageTransform, Desaturate, "Desaturate image.", com::noParams),
    COM_METHOD(0x14, IImageTransform, Intensity, "Compute intensity image.", com::noParams),
    COM_METHOD(0x15, IImageTransform, Invert, "Invert image pixel colors.", com::noParams),
    COM_METHOD(0x16, IImageTransform, Equalize, "Equalize image pixel colors.", kEqualizeParams),
    COM_METHOD(0x17, IImageTransform, Threshold,
               "Compute black-white image using threshold effect.", kThresholdParams),
    COM_METHOD(0x18, IImageTransform, ThresholdEx,
               "Compute black-white image using enchanced threshold effect.", kThresholdExParams),
    COM_METHOD(0x19, IImageTransform, Posterize, "Posterize image with specified number of levels.",
               kPosterizeParams),
    COM_METHOD(0x64, IImageTransform, FilterDifference, "Apply differented filter to image.",
               kFilterDifferenceParams),
    COM_METHOD(0x65, IImageTransform, FilterHighPass, "Apply high pass filter to image.",
               kFilterHighPassParams),
    COM_METHOD(0x66, IImageTransform, FilterLowPass, "Apply low pass filter to image.",
               kFilterLowPassParams),
    COM_METHOD(0x67, IImageTransform, FilterLaplas, "Apply Laplas filter to image.",
               kFilterLaplasParams),
    COM_METHOD(0x68, IImageTransform, FilterSobel, "Apply Sobel filter to image.",
               kFilterSobelParams),
    COM_METHOD(0x69, IImageTransform, FilterPrewitt, "Apply Prewitt filter to image.",
               kFilterPrewittParams),
    COM_METHOD(0x6a, IImageTransform, FilterRoberts, "Apply Roberts filter to image.",
               kFilterRobertsParams),
    COM_METHOD(0x6b, IImageTransform, FilterIsotropic, "Apply Isotropic filter to image.",
               kFilterIsotropicParams),
    COM_METHOD(0x6c, IImageTransform, FilterMinimal, "Apply Minimal filter to image.",
               kFilterMinimalParams),
    COM_METHOD(0x6d, IImageTransform, FilterMaximal, "Apply Maximal filter to image.",
               kFilterMaximalParams),
    COM_METHOD(0x6e, IImageTransform, FilterLineDetection,
               "Apply line detectional filter to image.", kFilterLineDetectionParams),
    COM_METHOD(0x6f, IImageTransform, FilterMedian, "Apply median filter to image.",
               kFilterMedianParams),
    COM_METHOD(0x70, IImageTransform, FilterBlur, "Apply blur filter to image.", kFilterBlurParams),
    COM_METHOD(0x71, IImageTransform, FilterSharpen, "Apply sharpen filter to image.",
               kFilterSharpenParams),
    COM_METHOD(0x72, IImageTransform, FilterPositional, "Apply positional filter to image.",
               kFilterPositionalParams),
    COM_METHOD(0x73, IImageTransform, FilterDeinterlace, "Apply deinterlace filter to image.",
               kFilterDeinterlaceParams),
    COM_METHOD(0xc9, IImageTransform, MotionBlur, "Apply motion blur to image.", kMotionBlurParams),
    COM_METHOD(0xca, IImageTransform, GaussianBlur, "Apply Gaussian blur to image.",
               kGaussianBlurParams),
    COM_METHOD(0xcb, IImageTransform, RadialBlur, "Apply radial blur to image.", kRadialBlurParams),
    COM_METHOD(0xcc, IImageTransform, ZoomBlur, "Apply zoom blur to image.", kZoomBlurParams),
    COM_METHOD(0xcd, IImageTransform, AddNoise, "Add noise to image.", kAddNoiseParams),
    COM_METHOD(0xce, IImageTransform, Diffuse, "Apply diffusion to image.", kDiffuseParams),
    COM_METHOD(0xcf, IImageTransform, Emboss, "Apply standard embossing algoright to image.",
               kEmbossParams),
    COM_METHOD(0xd0, IImageTransform, Relief, "Apply relief effect to image.", kReliefParams),
    COM_METHOD(0xd1, IImageTransform, Texturize, "Apply texturize effect to image.",
               kTexturizeParams),
    COM_METHOD(0xd2, IImageTransform, Mosaic, "Apply mosaic effect to image.", kMosaicParams),
    COM_METHOD(0xd3, IImageTransform, Dilation, "Apply dilation effect to image.", kDilationParams),
    COM_METHOD(0xd4, IImageTransform, Erosion, "Apply erosion effect to image.", kErosionParams),
    COM_METHOD(0xd5, IImageTransform, TraceContours, "Apply contours tracing effect to image.",
               kTraceContoursParams),
    COM_METHOD(0xd6, IImageTransform, Halftones, "Apply halftones effect to image.",
               kHalftonesParams),
    COM_METHOD(0x12d, IImageTransform, Flip, "Flip image vertically or horizontally.", kFlipParams),
    COM_METHOD(0x12e, IImageTransform, Rotate, "Rotate image on specified angle.", kRotateParams),
    COM_METHOD(0x137, IImageTransform, Rotate90, "Rotate image on x90 angle.", kRotate90Params),
    COM_METHOD(0x12f, IImageTransform, Resize, "Resize image using bilinear interpolation.",
               kResizeParams),
    COM_METHOD(0x130, IImageTransform, Shift, "Shift image with specified offsets.", kShiftParams),
    COM_METHOD(0x131, IImageTransform, Perspective, "Apply perspective correction to image.",
               kPerspectiveParams),
    COM_METHOD(0x132, IImageTransform, Skew, "Apply skew correction to image.", kSkewParams),
    COM_METHOD(0x133, IImageTransform, Twirl, "Apply twirl on image.", kTwirlParams),
    COM_METHOD(0x134, IImageTransform, GetSample, "Retrieve specified portion of image.",
               kGetSampleParams),
    COM_METHOD(0x135, IImageTransform, SetSample, "Set specified part of image with sample image.",
               kSetSampleParams),
    COM_METHOD(0x136, IImageTransform, Reproduce, "Reproduce image several times.",
               kReproduceParams),
    COM_METHOD(
        0x191, IImageTransform, IsMaskValid,
        "Check whether part of image is masked; empty mask and mask for entire image are invalid.",
        kIsMaskValidParams),
    COM_METHOD(0x192, IImageTransform, CreateMaskMagicWand,
               "Create mask using magic wand selection effect.", kCreateMaskMagicWandParams),
    COM_METHOD(0x193, IImageTransform, CreateMaskThreshold, "Create mask using threshold effect.",
               kCreateMaskThresholdParams),
    COM_METHOD(0x194, IImageTransform, RemoveMask, "Remove mask is any.", com::noParams),
    COM_METHOD(0x195, IImageTransform, InvertMask, "Apply inversion to mask.", com::noParams),
    COM_METHOD(0x196, IImageTransform, DilateMask, "Apply dilation effect to mask.",
               kDilateMaskParams),
    COM_METHOD(0x197, IImageTransform, ErodeMask, "Apply erosion effect to mask.",
               kErodeMaskParams),
};

namespace enums {
// Name/value tables mirror the C++ enumerations above. Nothing in this header links a table to its
// enumeration, so a change to either must be repeated by hand on the other, string included.
inline constexpr com::EnumValueInfo kResampleMethod[] = {
    {"ResampleMethodNone", 0}, {"ResampleMethodBillinear", 1}, {"ResampleMethodBicubic", 2}};
// Kept in the same order as HighPassFilter: Medium 0, High 1, Low 2.
inline constexpr com::EnumValueInfo kHighPassFilter[] = {
    {"HighPassMedium", 0}, {"HighPassHigh", 1}, {"HighPassLow", 2}};
// Kept in the same order as LowPassFilter, where High comes first at 0.
inline constexpr com::EnumValueInfo kLowPassFilter[] = {
    {"LowPassHigh", 0}, {"LowPassMedium", 1}, {"LowPassLow", 2}};
inline constexpr com::EnumValueInfo kLaplasFilter[] = {{"LaplasHigh", 0}, {"LaplasLow", 1}};
// The spelling Northeast, with a lowercase e, matches the enumerator exactly.
inline constexpr com::EnumValueInfo kDifferenceFilter[] = {
    {"DifferenceNorth", 0},     {"DifferenceNorthWest", 1}, {"DifferenceWest", 2},
    {"DifferenceSouthWest", 3}, {"DifferenceSouth", 4},     {"DifferenceSouthEast", 5},
    {"DifferenceEast", 6},      {"DifferenceNortheast", 7}};
inline constexpr com::EnumValueInfo kSobelFilter[] = {{"SobelVertical", 0}, {"SobelHorizontal", 1}};
inline constexpr com::EnumValueInfo kPrewittFilter[] = {{"PrewittVertical", 0},
                                                        {"PrewittHorizontal", 1}};
inline constexpr com::EnumValueInfo kRobertsFilter[] = {{"RobertsDiagonal1", 0},
                                                        {"RobertsDiagonal2", 1}};
inline constexpr com::EnumValueInfo kIsotropicFilter[] = {{"IsotropicVertical", 0},
                                                          {"IsotropicHorizontal", 1}};
inline constexpr com::EnumValueInfo kLineDetectionFilter[] = {{"LineDetectionVertical", 0},
                                                              {"LineDetectionHorizontal", 1},
                                                              {"LineDetectionDiagonal1", 2},
                                                              {"LineDetectionDiagonal2", 3}};
inline constexpr com::EnumValueInfo kMedianFilter[] = {
    {"MedianFilterCross", 0}, {"MedianFilterSquare", 1}, {"MedianFilterSquare5", 2}};
// The nine entries map the table's strings to 0 through 8, so with the enumeration above,
// LowPassMedium is 5 in both.
inline constexpr com::EnumValueInfo kPositionalFilter[] = {
    {"PositionalFilterNone", 0},         {"PositionalFilterHighPassMedium", 1},
    {"PositionalFilterHighPassHigh", 2}, {"PositionalFilterHighPassLow", 3},
    {"PositionalFilterLowPassHigh", 4},  {"PositionalFilterLowPassMedium", 5},
    {"PositionalFilterLowPassLow", 6},   {"PositionalFilterMedianLow", 7},
    {"PositionalFilterMedianHigh", 8}};
// Intensity is 0, the value the optional Source parameters fall back to.
inline constexpr com::EnumValueInfo kMaskSource[] = {{"MaskSourceIntensity", 0},
                                                     {"MaskSourceRed", 1},
                                                     {"MaskSourceGreen", 2},
                                                     {"MaskSourceBlue", 3}};
// Six texture types numbered 0 to 5, the same numbers as the Texture enumeration.
inline constexpr com::EnumValueInfo kTexture[] = {
    {"TextureNoise", 0},      {"TextureNoiseSoft", 1},      {"TextureNoiseDense", 2},
    {"TextureNoiseWaves", 3}, {"TextureNoiseWavesSoft", 4}, {"TextureNoiseWavesDense", 5}};
}  // namespace enums

// Holds 14 entries, one for each enumeration declared in this header, under the same type names.
// Parameters stay declared as VT_I4 rather than referring to these types.
inline constexpr com::EnumInfo kImageTransformEnums[] = {
    {"ResampleMethod", enums::kResampleMethod},
    {"HighPassFilter", enums::kHighPassFilter},
    {"LowPassFilter", enums::kLowPassFilter},
    {"LaplasFilter", enums::kLaplasFilter},
    {"DifferenceFilter", enums::kDifferenceFilter},
    {"SobelFilter", enums::kSobelFilter},
    {"PrewittFilter", enums::kPrewittFilter},
    {"RobertsFilter", enums::kRobertsFilter},
    {"IsotropicFilter", enums::kIsotropicFilter},
    {"LineDetectionFilter", enums::kLineDetectionFilter},
    {"MedianFilter", enums::kMedianFilter},
    {"PositionalFilter", enums::kPositionalFilter},
    {"MaskSource", enums::kMaskSource},
    {"Texture", enums::kTexture},
};

// Binds the interface name, its identifier and the member table. The enumerations are kept in the
// separate kImageTransformEnums array rather than attached here.
inline constexpr com::InterfaceInfo kImageTransformInterface{"IImageTransform", IID_IImageTransform,
                                                             kImageTransformMembers};

}  // namespace quarvo::transform
