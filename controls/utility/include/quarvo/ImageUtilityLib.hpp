// Type library of QuarvoImageUtility: identifiers, the raw pixel formats, the dual interface
// IImageUtility in table order and its member table.
#pragma once

#include <array>

#include "comlite/typeinfo.hpp"

namespace quarvo::utility {

// Class identifier passed to a server library's create call to make the utility control, as the
// transform test does with its own class identifier.
inline constexpr CLSID CLSID_ImageUtility = {
    0x10C15C02, 0xA1D1, 0x4464, {0x90, 0x51, 0x49, 0xFA, 0x6B, 0x36, 0xB0, 0x45}};
// Interface identifier of IImageUtility; kImageUtilityInterface pairs it with the member table.
inline constexpr IID IID_IImageUtility = {
    0xEFC6E54C, 0xC079, 0x4413, {0x9D, 0x0C, 0xE6, 0x57, 0x9A, 0x0C, 0x92, 0xDE}};
// Identifies the type library itself, apart from the class and the interface.
inline constexpr GUID LIBID_QuarvoImageUtilityLib = {
    0xB2DAC54C, 0xD57A, 0x4E7A, {0xB2, 0x1E, 0x91, 0x14, 0xC0, 0x2E, 0x6A, 0x67}};
inline constexpr GUID APPID_QuarvoImageUtility = {
    0x82316F69, 0xCD4D, 0x4F2F, {0x84, 0x67, 0x02, 0x6F, 0x13, 0xFF, 0x9E, 0x63}};

// The Type codes of CreateImageEx. A 16-bit code names the bit widths of red, green and blue
// from the low bits up; PixelFormat555Reversed reads each 5-bit field lowest bit first.
enum PixelFormat : int32_t {
    // Each 16-bit code lists the widths from the low bits up. For example, 565 puts red in bits 0
    // to 4, green in bits 5 to 10 and blue in bits 11 to 15. 555 fills only 15 bits, so one bit is
    // left over.
    PixelFormatGray8 = 8,
    PixelFormat448 = 448,
    PixelFormat484 = 484,
    PixelFormat555 = 555,
    PixelFormat556 = 556,
    PixelFormat565 = 565,
    PixelFormat655 = 655,
    PixelFormat844 = 844,
    // The minus sign sets this code apart from 555 while the digits still give three 5-bit fields;
    // only the bit order inside each field differs.
    PixelFormat555Reversed = -555,
    PixelFormat888 = 888,
    PixelFormat8888 = 8888,
};

// Dispatch identifiers of IImageUtility's members.
enum ImageUtilityDispid : DISPID {
    // Numbers are grouped by kind: creation 0x1 to 0x3, size and pixel reads 0xa to 0x12, image
    // tests 0x14 to 0x17, histograms 0x1e to 0x23, then 0x28 and 0x32. No member of this enum
    // takes the numbers in between.
    DISPID_CreateImage = 0x1,
    DISPID_CreateCopy = 0x2,
    DISPID_CreateImageEx = 0x3,
    DISPID_GetWidth = 0xa,
    DISPID_GetHeight = 0xb,
    DISPID_GetPixel = 0xc,
    DISPID_GetPixelRed = 0xd,
    DISPID_GetPixelGreen = 0xe,
    DISPID_GetPixelBlue = 0xf,
    DISPID_GetPixelLightness = 0x10,
    DISPID_GetPixelIntensity = 0x11,
    DISPID_GetPixelBrightness = 0x12,
    DISPID_IsImageValid = 0x14,
    DISPID_IsImageColored = 0x15,
    DISPID_IsImageGrayscale = 0x16,
    DISPID_IsImageBlackWhite = 0x17,
    DISPID_GetHistogramRed = 0x1e,
    DISPID_GetHistogramGreen = 0x1f,
    DISPID_GetHistogramBlue = 0x20,
    DISPID_GetHistogramLightness = 0x21,
    DISPID_GetHistogramIntensity = 0x22,
    DISPID_GetHistogramBrightness = 0x23,
    DISPID_SetToDesktop = 0x28,
    DISPID_TransformFlip = 0x32,
};

// An image is an ImageArray (bytes, dimensions 4 x width x height) passed by reference.
struct IImageUtility : IDispatch {
    // The order of these pure virtuals fixes the vtable slots that early-bound callers use.
    // Inserting or moving a method shifts every slot after it, so the declaration order has to
    // stay as it is.
    virtual HRESULT CreateImage(LONG width, LONG height, OLE_COLOR color, SAFEARRAY** image,
                                VARIANT_BOOL* success) = 0;
    // The source comes in by reference; the copy is a new out array, and Success reports the
    // result.
    virtual HRESULT CreateCopy(SAFEARRAY** image, SAFEARRAY** copy, VARIANT_BOOL* success) = 0;
    // Type takes a PixelFormat code, and Data holds the raw pixels in that format.
    virtual HRESULT CreateImageEx(LONG width, LONG height, LONG type, SAFEARRAY** data,
                                  SAFEARRAY** image, VARIANT_BOOL* success) = 0;
    // Returns its value through the LONG pointer, which the table marks as the call's return
    // value.
    virtual HRESULT GetWidth(SAFEARRAY** image, LONG* width) = 0;
    virtual HRESULT GetHeight(SAFEARRAY** image, LONG* height) = 0;
    virtual HRESULT GetPixel(SAFEARRAY** image, LONG x, LONG y, OLE_COLOR* color) = 0;
    virtual HRESULT GetPixelRed(SAFEARRAY** image, LONG x, LONG y, LONG* red) = 0;
    virtual HRESULT GetPixelGreen(SAFEARRAY** image, LONG x, LONG y, LONG* green) = 0;
    virtual HRESULT GetPixelBlue(SAFEARRAY** image, LONG x, LONG y, LONG* blue) = 0;
    virtual HRESULT GetPixelLightness(SAFEARRAY** image, LONG x, LONG y, LONG* lightness) = 0;
    virtual HRESULT GetPixelIntensity(SAFEARRAY** image, LONG x, LONG y, LONG* intensity) = 0;
    virtual HRESULT GetPixelBrightness(SAFEARRAY** image, LONG x, LONG y, LONG* brightness) = 0;
    // The four tests below take the image by reference and report through a single VARIANT_BOOL
    // out.
    virtual HRESULT IsImageValid(SAFEARRAY** image, VARIANT_BOOL* valid) = 0;
    virtual HRESULT IsImageColored(SAFEARRAY** image, VARIANT_BOOL* colored) = 0;
    virtual HRESULT IsImageGrayscale(SAFEARRAY** image, VARIANT_BOOL* grayscale) = 0;
    virtual HRESULT IsImageBlackWhite(SAFEARRAY** image, VARIANT_BOOL* blackWhite) = 0;
    virtual HRESULT GetHistogramRed(SAFEARRAY** image, SAFEARRAY** histogram,
                                    VARIANT_BOOL* success) = 0;
    virtual HRESULT GetHistogramGreen(SAFEARRAY** image, SAFEARRAY** histogram,
                                      VARIANT_BOOL* success) = 0;
    virtual HRESULT GetHistogramBlue(SAFEARRAY** image, SAFEARRAY** histogram,
                                     VARIANT_BOOL* success) = 0;
    virtual HRESULT GetHistogramLightness(SAFEARRAY** image, SAFEARRAY** histogram,
                                          VARIANT_BOOL* success) = 0;
    virtual HRESULT GetHistogramIntensity(SAFEARRAY** image, SAFEARRAY** histogram,
                                          VARIANT_BOOL* success) = 0;
    virtual HRESULT GetHistogramBrightness(SAFEARRAY** image, SAFEARRAY** histogram,
                                           VARIANT_BOOL* success) = 0;
    // The only member that takes no image; the path comes in as a BSTR.
    virtual HRESULT SetToDesktop(BSTR path, VARIANT_BOOL* success) = 0;
    // The image pointer is both read and written, so the flip lands in the caller's own array.
    virtual HRESULT TransformFlip(SAFEARRAY** image, VARIANT_BOOL vertical, VARIANT_BOOL horizontal,
                                  VARIANT_BOOL* success) = 0;
};

namespace detail {

// Byte safe array, the element type every image parameter here shares.
inline constexpr VARTYPE kImage = VT_ARRAY | VT_UI1;

// Color is VT_UI4 to match OLE_COLOR. The entries follow CreateImage's argument order, with Image
// and Success as the outs.
inline constexpr com::ParamInfo kCreateImageParams[] = {
    com::in("Width", VT_I4),   com::in("Height", VT_I4),     com::in("Color", VT_UI4),
    com::out("Image", kImage), com::out("Success", VT_BOOL),
};
// The source image is an in argument passed by reference; only Copy and Success are written.
inline constexpr com::ParamInfo kCreateCopyParams[] = {
    com::inRef("Image", kImage),
    com::out("Copy", kImage),
    com::out("Success", VT_BOOL),
};
// Data is an array of any element type: only its bytes are read.
inline constexpr com::ParamInfo kCreateImageExParams[] = {
    com::in("Width", VT_I4),      com::in("Height", VT_I4),  com::in("Type", VT_I4),
    com::inRef("Data", VT_ARRAY), com::out("Image", kImage), com::out("Success", VT_BOOL),
};
// The size is the call's return value (the program reads `GetWidth(image)` as a number);
// a caller may still pass it as an out argument by reference.
inline constexpr com::ParamInfo kWidthParams[] = {com::inRef("Image", kImage),
                                                  com::retval("Width", VT_I4)};
// Same shape as kWidthParams: Height is the return value, not an out argument.
inline constexpr com::ParamInfo kHeightParams[] = {com::inRef("Image", kImage),
                                                   com::retval("Height", VT_I4)};

// Builds the four-entry list shared by the seven pixel getters; only the result's name and type
// change. Unlike width and height, the result is a plain out, not the return value. Returning a
// std::array keeps the list a constexpr value.
constexpr auto pixelParams(std::string_view result, VARTYPE type) {
    return std::array<com::ParamInfo, 4>{com::inRef("Image", kImage), com::in("X", VT_I4),
                                         com::in("Y", VT_I4), com::out(result, type)};
}
// Color is VT_UI4 for OLE_COLOR; the six component reads that follow are VT_I4, matching their
// LONG pointers.
inline constexpr auto kPixelParams = pixelParams("Color", VT_UI4);
inline constexpr auto kRedParams = pixelParams("Red", VT_I4);
inline constexpr auto kGreenParams = pixelParams("Green", VT_I4);
inline constexpr auto kBlueParams = pixelParams("Blue", VT_I4);
inline constexpr auto kLightnessParams = pixelParams("Lightness", VT_I4);
inline constexpr auto kIntensityParams = pixelParams("Intensity", VT_I4);
inline constexpr auto kBrightnessParams = pixelParams("Brightness", VT_I4);

// Two entries for the image tests: the image by reference, then the named VT_BOOL result as an
// out.
constexpr auto testParams(std::string_view result) {
    return std::array<com::ParamInfo, 2>{com::inRef("Image", kImage), com::out(result, VT_BOOL)};
}
inline constexpr auto kValidParams = testParams("Valid");
inline constexpr auto kColoredParams = testParams("Colored");
inline constexpr auto kGrayscaleParams = testParams("Grayscale");
inline constexpr auto kBlackWhiteParams = testParams("BlackWhite");

// Shared unchanged by all six histogram members; the histogram comes back as a safe array of
// 32-bit integers.
inline constexpr com::ParamInfo kHistogramParams[] = {
    com::inRef("Image", kImage),
    com::out("Histogram", VT_ARRAY | VT_I4),
    com::out("Success", VT_BOOL),
};
// Path is passed by value as a BSTR; Success is the only out.
inline constexpr com::ParamInfo kSetToDesktopParams[] = {com::in("Path", VT_BSTR),
                                                         com::out("Success", VT_BOOL)};
// Marked inOut rather than inRef because TransformFlip rewrites the array it is given. Vertical
// and Horizontal are separate flags, so both can be set in one call.
inline constexpr com::ParamInfo kTransformFlipParams[] = {
    com::inOut("Image", kImage),
    com::in("Vertical", VT_BOOL),
    com::in("Horizontal", VT_BOOL),
    com::out("Success", VT_BOOL),
};

}  // namespace detail

// Each entry ties a dispatch identifier to its IImageUtility method, a help string and a parameter
// list. The entries run in the same order as the vtable. Adding a member needs a new identifier, a
// new method and an entry here that agree with one another.
inline constexpr com::MemberInfo kImageUtilityMembers[] = {
    COM_METHOD(DISPID_CreateImage, IImageUtility, CreateImage,
               "Create image with specified size and background color.",
               detail::kCreateImageParams),
    COM_METHOD(DISPID_CreateCopy, IImageUtility, CreateCopy, "Create copy of specified image.",
               detail::kCreateCopyParams),
    COM_METHOD(DISPID_CreateImageEx, IImageUtility, CreateImageEx, "Convert image to .",
               detail::kCreateImageExParams),
    COM_METHOD(DISPID_GetWidth, IImageUtility, GetWidth, "Returns width of the image.",
               detail::kWidthParams),
    COM_METHOD(DISPID_GetHeight, IImageUtility, GetHeight, "Returns height of the image.",
               detail::kHeightParams),
    COM_METHOD(DISPID_GetPixel, IImageUtility, GetPixel,
               "Returns color of pixel with specified coordinates.", detail::kPixelParams),
    COM_METHOD(DISPID_GetPixelRed, IImageUtility, GetPixelRed,
               "Returns red component of color of pixel with specified coordinates.",
               detail::kRedParams),
    COM_METHOD(DISPID_GetPixelGreen, IImageUtility, GetPixelGreen,
               "Returns green component of color of pixel with specified coordinates.",
               detail::kGreenParams),
    COM_METHOD(DISPID_GetPixelBlue, IImageUtility, GetPixelBlue,
               "Returns blue component of color of pixel with specified coordinates.",
               detail::kBlueParams),
    COM_METHOD(DISPID_GetPixelLightness, IImageUtility, GetPixelLightness,
               "Returns lightness of color of pixel with specified coordinates.",
               detail::kLightnessParams),
    COM_METHOD(DISPID_GetPixelIntensity, IImageUtility, GetPixelIntensity,
               "Returns intensity of color of pixel with specified coordinates.",
               detail::kIntensityParams),
    COM_METHOD(DISPID_GetPixelBrightness, IImageUtility, GetPixelBrightness,
               "Returns brightness of color of pixel with specified coordinates.",
               detail::kBrightnessParams),
    COM_METHOD(DISPID_IsImageValid, IImageUtility, IsImageValid,
               "Check whether specified image is valid.", detail::kValidParams),
    COM_METHOD(DISPID_IsImageColored, IImageUtility, IsImageColored,
               "Check whether stored image is colored.", detail::kColoredParams),
    COM_METHOD(DISPID_IsImageGrayscale, IImageUtility, IsImageGrayscale,
               "Check whether stored image is grayscaled.", detail::kGrayscaleParams),
    COM_METHOD(DISPID_IsImageBlackWhite, IImageUtility, IsImageBlackWhite,
               "Check whether stored image is black-white.", detail::kBlackWhiteParams),
    COM_METHOD(DISPID_GetHistogramRed, IImageUtility, GetHistogramRed,
               "Returns the histogram of reds of the image.", detail::kHistogramParams),
    COM_METHOD(DISPID_GetHistogramGreen, IImageUtility, GetHistogramGreen,
               "Returns the histogram of greens of the image.", detail::kHistogramParams),
    COM_METHOD(DISPID_GetHistogramBlue, IImageUtility, GetHistogramBlue,
               "Returns the histogram of blues of the image.", detail::kHistogramParams),
    COM_METHOD(DISPID_GetHistogramLightness, IImageUtility, GetHistogramLightness,
               "Returns the histogram of lightness of the image.", detail::kHistogramParams),
    COM_METHOD(DISPID_GetHistogramIntensity, IImageUtility, GetHistogramIntensity,
               "Returns the histogram of intensities of the image.", detail::kHistogramParams),
    COM_METHOD(DISPID_GetHistogramBrightness, IImageUtility, GetHistogramBrightness,
               "Returns the histogram of brightness of the image.", detail::kHistogramParams),
    COM_METHOD(DISPID_SetToDesktop, IImageUtility, SetToDesktop,
               "Set specified image file on desktop.", detail::kSetToDesktopParams),
    COM_METHOD(DISPID_TransformFlip, IImageUtility, TransformFlip,
               "Flip the image vertically and horizontally.", detail::kTransformFlipParams),
};

// Binds the interface name and IID to the member table, giving the type-information layer one
// object that describes IImageUtility.
inline constexpr com::InterfaceInfo kImageUtilityInterface{"IImageUtility", IID_IImageUtility,
                                                           kImageUtilityMembers};

}  // namespace quarvo::utility
