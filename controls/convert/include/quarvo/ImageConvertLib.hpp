// Type library of QuarvoImageConvert: identifiers, the dual interface IImageConvert in table
// order (the order is the binary interface) and its member table.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::convert {

// Class identifier the control is registered and created under; classInfo() in the control hands
// it to registration.
inline constexpr CLSID CLSID_ImageConvert = {
    0xFA2FDCBD, 0x0CE5, 0x4A1E, {0x9B, 0x72, 0x91, 0xC5, 0x35, 0x67, 0x7B, 0x9D}};
// Interface identifier, paired with the name IImageConvert in kImageConvertInterface.
inline constexpr IID IID_IImageConvert = {
    0x2B39FFF9, 0x51BC, 0x4977, {0x8B, 0x2E, 0xDA, 0x7D, 0xCB, 0xD9, 0x08, 0xD5}};
// Type library identifier, also given to the control's registration data.
inline constexpr GUID LIBID_QuarvoImageConvertLib = {
    0x5AFC2801, 0x1F2E, 0x4BD9, {0x9E, 0xA8, 0x1E, 0x9A, 0xDF, 0x75, 0x3C, 0xFF}};
// Application identifier used for the control's AppID registration.
inline constexpr GUID APPID_QuarvoImageConvert = {
    0x3533BF4F, 0x4917, 0x4B8D, {0x9E, 0x3B, 0x1C, 0xCA, 0x5A, 0x06, 0xCC, 0x14}};

// Dispatch identifiers of IImageConvert's members.
enum ImageConvertDispid : DISPID {
    // Conversions take 1 to 0xb in the same order as their table slots and as ImageFormat, so the
    // eleventh, J2k, is 0xb.
    DISPID_ConvertToBmp = 0x1,
    DISPID_ConvertToWmf = 0x2,
    DISPID_ConvertToEmf = 0x3,
    DISPID_ConvertToJpeg = 0x4,
    DISPID_ConvertToGif = 0x5,
    DISPID_ConvertToPng = 0x6,
    DISPID_ConvertToTiff = 0x7,
    DISPID_ConvertToPcx = 0x8,
    DISPID_ConvertToTga = 0x9,
    // Each conversion id is one more than its ImageFormat value: Bmp is 0 and 0x1, Ras is 9 and
    // 0xa.
    DISPID_ConvertToRas = 0xa,
    DISPID_ConvertToJ2k = 0xb,
    // The two properties take 0x3e9 and 0x3ea (1001 and 1002). The get and the put entry share
    // each id, and the entry kind tells them apart.
    DISPID_JpegQuality = 0x3e9,
    DISPID_TiffCompression = 0x3ea,
    // Adjustments take 0x65 to 0x72 (101 to 114), fourteen ids in the order of their table slots.
    DISPID_SetAutocontrast = 0x65,
    DISPID_SetAutolevels = 0x66,
    DISPID_SetBrightness = 0x67,
    DISPID_SetContrast = 0x68,
    DISPID_SetGamma = 0x69,
    DISPID_SetEqualize = 0x6a,
    DISPID_SetRed = 0x6b,
    DISPID_SetGreen = 0x6c,
    DISPID_SetBlue = 0x6d,
    DISPID_SetHue = 0x6e,
    DISPID_SetLightness = 0x6f,
    DISPID_SetSaturation = 0x70,
    DISPID_SetAutocrop = 0x71,
    DISPID_SetResize = 0x72,
};

// The most adjustments that can be queued for one conversion; a setter called with the queue
// full returns E_FAIL.
inline constexpr int kMaxQueuedAdjustments = 256;

// A conversion loads SourcePath through the image codec component, applies the queued
// adjustments through an image transform control and saves to DestinationPath; it returns
// S_OK and tells the outcome in Success. A successful conversion empties the queue.
struct IImageConvert : IDispatch {
    // First slot after IDispatch's own; adding, removing or moving any of these declarations
    // changes every later slot for compiled clients.
    virtual HRESULT ConvertToBmp(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToWmf(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToEmf(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToJpeg(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToGif(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToPng(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToTiff(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToPcx(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToTga(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    virtual HRESULT ConvertToRas(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    // Saved with the JPEG quality setting, the same one ConvertToJpeg uses.
    virtual HRESULT ConvertToJ2k(BSTR SourcePath, BSTR DestinationPath, VARIANT_BOOL* Success) = 0;
    // Copies the stored quality, 75 until first set; a null pointer gives E_POINTER.
    virtual HRESULT get_JpegQuality(LONG* Quality) = 0;
    // The control keeps any value as given and passes it to the codec before the next JPEG or JPEG
    // 2000 save.
    virtual HRESULT put_JpegQuality(LONG Quality) = 0;
    // A LONG, 1 until set, passed to the codec before a TIFF save; a null pointer gives E_POINTER.
    virtual HRESULT get_TiffCompression(LONG* Compression) = 0;
    virtual HRESULT put_TiffCompression(LONG Compression) = 0;
    // Each Set member appends one entry to the queue of the next conversion. It returns E_FAIL
    // when kMaxQueuedAdjustments entries are already waiting.
    virtual HRESULT SetAutocontrast() = 0;
    virtual HRESULT SetAutolevels() = 0;
    // Whole levels are queued unchanged.
    virtual HRESULT SetBrightness(LONG Level) = 0;
    // Real levels are stored as thousandths truncated toward zero, so 1.2349 is applied as 1.234.
    // A NaN or infinite level returns S_OK and queues nothing.
    virtual HRESULT SetContrast(double Level) = 0;
    virtual HRESULT SetGamma(double Level) = 0;
    virtual HRESULT SetEqualize(double Level) = 0;
    // Colour channel amounts are whole values, queued unchanged.
    virtual HRESULT SetRed(LONG Red) = 0;
    virtual HRESULT SetGreen(LONG Green) = 0;
    virtual HRESULT SetBlue(LONG Blue) = 0;
    // Hue, Lightness and Saturation follow the same thousandths rule as SetContrast.
    virtual HRESULT SetHue(double Hue) = 0;
    virtual HRESULT SetLightness(double Lightness) = 0;
    virtual HRESULT SetSaturation(double Saturation) = 0;
    // No argument: the entry carries only its operation.
    virtual HRESULT SetAutocrop() = 0;
    // Width and height are queued as two separate fields and reach the transform's Resize with
    // bilinear resampling.
    virtual HRESULT SetResize(LONG NewWidth, LONG NewHeight) = 0;
};

namespace detail {

// Shared by all eleven conversion entries: two input paths and the Success flag written back.
inline constexpr com::ParamInfo kConvertParams[] = {
    com::in("SourcePath", VT_BSTR),
    com::in("DestinationPath", VT_BSTR),
    com::out("Success", VT_BOOL),
};
// Marked as the return value of the property get.
inline constexpr com::ParamInfo kQualityGetParams[] = {com::retval("Quality", VT_I4)};
// The put takes the new value as its one input.
inline constexpr com::ParamInfo kQualityPutParams[] = {com::in("Quality", VT_I4)};
inline constexpr com::ParamInfo kCompressionGetParams[] = {com::retval("Compression", VT_I4)};
inline constexpr com::ParamInfo kCompressionPutParams[] = {com::in("Compression", VT_I4)};
// Used by SetBrightness only; the real-valued Level below serves SetContrast, SetGamma and
// SetEqualize.
inline constexpr com::ParamInfo kLongLevelParams[] = {com::in("Level", VT_I4)};
inline constexpr com::ParamInfo kDoubleLevelParams[] = {com::in("Level", VT_R8)};
// Per-setter tables keep each parameter's own name in the type information.
inline constexpr com::ParamInfo kRedParams[] = {com::in("Red", VT_I4)};
inline constexpr com::ParamInfo kGreenParams[] = {com::in("Green", VT_I4)};
inline constexpr com::ParamInfo kBlueParams[] = {com::in("Blue", VT_I4)};
inline constexpr com::ParamInfo kHueParams[] = {com::in("Hue", VT_R8)};
inline constexpr com::ParamInfo kLightnessParams[] = {com::in("Lightness", VT_R8)};
inline constexpr com::ParamInfo kSaturationParams[] = {com::in("Saturation", VT_R8)};
// Order matters: width first, then height, as in SetResize.
inline constexpr com::ParamInfo kResizeParams[] = {com::in("NewWidth", VT_I4),
                                                   com::in("NewHeight", VT_I4)};

// A property entry whose value parameter carries its own name.
template <auto Method>
constexpr com::MemberInfo property(DISPID id, com::MemberKind kind, std::string_view name,
                                   std::span<const com::ParamInfo> params, std::string_view help) {
    // Assembles the entry field by field, so the caller chooses the kind, get or put, and the
    // property name both entries share. thunk<Method>() is generated from the member pointer.
    return {id, kind, name, params, help, com::thunk<Method>()};
}

// Shown as help for both the get and the put of JpegQuality.
inline constexpr char kJpegQualityHelp[] =
    "Gets or sets quality level for Jpeg compression measured in percents. Varies from 0 (means "
    "lowest quality and smallest file size) to 100 (best quality). Default value is 75 percents.";
// Shown for both TiffCompression entries.
inline constexpr char kTiffCompressionHelp[] =
    "Gets or sets compression status for Tiff format files. Value True means that the resulting "
    "file will be compressed, False otherwise.";

}  // namespace detail

// One entry per interface member, 29 in all, in slot order: eleven conversions, two property pairs
// and fourteen adjustments. Each pairs a dispatch id with the member to call, its help text and
// its parameter table.
inline constexpr com::MemberInfo kImageConvertMembers[] = {
    COM_METHOD(DISPID_ConvertToBmp, IImageConvert, ConvertToBmp,
               "Apply selected adjustments and effects and convert image to Bmp file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToWmf, IImageConvert, ConvertToWmf,
               "Apply selected adjustments and effects and convert image to Wmf file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToEmf, IImageConvert, ConvertToEmf,
               "Apply selected adjustments and effects and convert image to Emf file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToJpeg, IImageConvert, ConvertToJpeg,
               "Apply selected adjustments and effects and convert image to Jpeg file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToGif, IImageConvert, ConvertToGif,
               "Apply selected adjustments and effects and convert image to Gif file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToPng, IImageConvert, ConvertToPng,
               "Apply selected adjustments and effects and convert image to Png file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToTiff, IImageConvert, ConvertToTiff,
               "Apply selected adjustments and effects and convert image to Tiff file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToPcx, IImageConvert, ConvertToPcx,
               "Apply selected adjustments and effects and convert image to Pcx file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToTga, IImageConvert, ConvertToTga,
               "Apply selected adjustments and effects and convert image to Tga file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToRas, IImageConvert, ConvertToRas,
               "Apply selected adjustments and effects and convert image to Ras file.",
               detail::kConvertParams),
    COM_METHOD(DISPID_ConvertToJ2k, IImageConvert, ConvertToJ2k,
               "Apply selected adjustments and effects and convert image to Jpeg 2000 file.",
               detail::kConvertParams),
    detail::property<&IImageConvert::get_JpegQuality>(
        DISPID_JpegQuality, com::MemberKind::PropertyGet, "JpegQuality", detail::kQualityGetParams,
        detail::kJpegQualityHelp),
    detail::property<&IImageConvert::put_JpegQuality>(
        DISPID_JpegQuality, com::MemberKind::PropertyPut, "JpegQuality", detail::kQualityPutParams,
        detail::kJpegQualityHelp),
    detail::property<&IImageConvert::get_TiffCompression>(
        DISPID_TiffCompression, com::MemberKind::PropertyGet, "TiffCompression",
        detail::kCompressionGetParams, detail::kTiffCompressionHelp),
    detail::property<&IImageConvert::put_TiffCompression>(
        DISPID_TiffCompression, com::MemberKind::PropertyPut, "TiffCompression",
        detail::kCompressionPutParams, detail::kTiffCompressionHelp),
    COM_METHOD(DISPID_SetAutocontrast, IImageConvert, SetAutocontrast,
               "Add autocontrast adjustment to conversion process.", com::noParams),
    COM_METHOD(DISPID_SetAutolevels, IImageConvert, SetAutolevels,
               "Add autolevels adjustment to conversion process.", com::noParams),
    COM_METHOD(DISPID_SetBrightness, IImageConvert, SetBrightness,
               "Add brightness adjustment to conversion process.", detail::kLongLevelParams),
    COM_METHOD(DISPID_SetContrast, IImageConvert, SetContrast,
               "Add contrast adjustment to conversion process.", detail::kDoubleLevelParams),
    COM_METHOD(DISPID_SetGamma, IImageConvert, SetGamma,
               "Add gamma adjustment to conversion process.", detail::kDoubleLevelParams),
    COM_METHOD(DISPID_SetEqualize, IImageConvert, SetEqualize,
               "Add equalize adjustment to conversion process.", detail::kDoubleLevelParams),
    COM_METHOD(DISPID_SetRed, IImageConvert, SetRed, "Add red adjustment to conversion process.",
               detail::kRedParams),
    COM_METHOD(DISPID_SetGreen, IImageConvert, SetGreen,
               "Add green adjustment to conversion process.", detail::kGreenParams),
    COM_METHOD(DISPID_SetBlue, IImageConvert, SetBlue, "Add blue adjustment to conversion process.",
               detail::kBlueParams),
    COM_METHOD(DISPID_SetHue, IImageConvert, SetHue, "Add hue adjustment to conversion process.",
               detail::kHueParams),
    COM_METHOD(DISPID_SetLightness, IImageConvert, SetLightness,
               "Add lightness adjustment to conversion process.", detail::kLightnessParams),
    COM_METHOD(DISPID_SetSaturation, IImageConvert, SetSaturation,
               "Add saturation adjustment to conversion process.", detail::kSaturationParams),
    COM_METHOD(DISPID_SetAutocrop, IImageConvert, SetAutocrop,
               "Add autocropping of the image to conversion process.", com::noParams),
    COM_METHOD(DISPID_SetResize, IImageConvert, SetResize,
               "Add resizing of the image to conversion process.", detail::kResizeParams),
};

// The interface description the control's classInfo() refers to, binding name, IID and member
// table.
inline constexpr com::InterfaceInfo kImageConvertInterface{"IImageConvert", IID_IImageConvert,
                                                           kImageConvertMembers};

}  // namespace quarvo::convert
