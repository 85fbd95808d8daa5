// Stand-ins for the image transform control and the image codec component: they record the
// calls that reach their tables, so tests see exactly what a conversion asks of each.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "codec/ImageCodecLib.hpp"
#include "comlite/comlite.h"
#include "quarvo/ImageTransformLib.hpp"

namespace convert_testing {

struct Call {
    std::string name;
    // Every LONG, BYTE, VARIANT_BOOL and double argument is widened to double, which holds each of
    // those values exactly, so one vector type serves all members. VARIANT_TRUE is -1, so a true
    // flag shows up as -1.0, not 1.0.
    std::vector<double> arguments;
    bool operator==(const Call&) const = default;
};

// Prints a call as name(arg, arg, ...) for test failure messages, e.g. Resize(640, 480, 1, 0).
// Numbers use the stream's default formatting, so a value such as 1234567 prints as 1.23457e+06.
inline std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << call.name << "(";
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        out << (i > 0 ? ", " : "") << call.arguments[i];
    }
    return out << ")";
}

// A 2 x 2 ImageArray whose bytes all hold `marker`.
inline SAFEARRAY* markedImage(uint8_t marker) {
    // Each bound is {element count, lower bound}, so the array has 4 x 2 x 2 = 16 one-byte
    // elements from index 0. That is why the fill below covers exactly 16 bytes.
    SAFEARRAYBOUND bounds[] = {{4, 0}, {2, 0}, {2, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    // SafeArrayCreate returns null when it cannot allocate. In that case the null is returned as
    // is, and a caller passing it to replaceArray ends up with an empty slot.
    if (array != nullptr) {
        auto* bytes = static_cast<uint8_t*>(array->pvData);
        std::fill(bytes, bytes + 16, marker);
    }
    return array;
}

// Puts a new array in an out slot, destroying what the slot held (the out-array rule).
inline void replaceArray(SAFEARRAY** slot, SAFEARRAY* array) {
    // The slot's old array is destroyed before it is overwritten, so the caller's earlier array is
    // not leaked. The new array then belongs to the slot's owner, and a null `array` simply
    // empties the slot.
    if (*slot != nullptr) {
        SafeArrayDestroy(*slot);
    }
    *slot = array;
}

// Shared by both stand-ins: a call log, and IUnknown / IDispatch that do nothing.
template <class Interface>
class Recorder : public Interface {
  public:
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count stays fixed at 1 and Release never deletes, so the object lives exactly as long as
    // the test that owns it, however many references the code under test takes or drops.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The IDispatch members all return E_NOTIMPL and log nothing. Only calls through the
    // interface's own vtable slots reach `calls`.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    std::vector<Call> calls;

  protected:
    // Logs the call first, then returns `result`. A member can therefore report a configured
    // failure while the test still sees that it was invoked.
    HRESULT record(const char* name, std::vector<double> arguments, HRESULT result = S_OK) {
        calls.push_back({name, std::move(arguments)});
        return result;
    }
};

// Takes any image; hands back a marked image (marker 0xAD) unless told otherwise.
class FakeTransform : public Recorder<quarvo::transform::IImageTransform> {
  public:
    // Returned from SetImage in place of S_OK, for tests of a conversion whose transform rejects
    // the input image. SetImage never reads or changes the array it is given.
    HRESULT setImageResult = S_OK;
    // When false, GetImage reports failure through its flag and leaves the caller's array slot
    // exactly as it was.
    bool givesImageBack = true;

    HRESULT SetImage(SAFEARRAY**) override { return record("SetImage", {}, setImageResult); }
    // The flag is written before the slot, and the call always returns S_OK. A failed fetch is
    // therefore signalled only through *success, never through the HRESULT.
    HRESULT GetImage(SAFEARRAY** image, VARIANT_BOOL* success) override {
        *success = givesImageBack ? VARIANT_TRUE : VARIANT_FALSE;
        // The previous contents of the slot are destroyed by replaceArray, so the caller's loaded
        // image is gone once this succeeds.
        if (givesImageBack) {
            replaceArray(image, markedImage(kAdjustedMarker));
        }
        return record("GetImage", {});
    }

    // Because FakeCodec records the first byte of each array it saves, a saved 0xAD shows the
    // image went through GetImage. A saved 0x10 shows the loaded image went straight to the codec.
    static constexpr uint8_t kAdjustedMarker = 0xAD;

    // Every other member: recorded with its by-value arguments.
    HRESULT SetMask(SAFEARRAY**) override { return record("SetMask", {}); }
    // Like GetSample and IsMaskValid, this only logs: nothing is written through its out pointers.
    HRESULT GetMask(SAFEARRAY**, VARIANT_BOOL*) override { return record("GetMask", {}); }
    HRESULT Autocrop() override { return record("Autocrop", {}); }
    HRESULT Autocontrast() override { return record("Autocontrast", {}); }
    HRESULT Autolevels() override { return record("Autolevels", {}); }
    HRESULT Brightness(LONG level) override {
        return record("Brightness", {static_cast<double>(level)});
    }
    HRESULT Contrast(double level) override {
        return record("Contrast", {static_cast<double>(level)});
    }
    HRESULT Gamma(double level) override { return record("Gamma", {static_cast<double>(level)}); }
    HRESULT Hue(double hue) override { return record("Hue", {static_cast<double>(hue)}); }
    HRESULT Lightness(double lightness) override {
        return record("Lightness", {static_cast<double>(lightness)});
    }
    HRESULT Saturation(double saturation) override {
        return record("Saturation", {static_cast<double>(saturation)});
    }
    // The three values are logged in parameter order. For example, BalanceHLS(10, -5, 0.5) is
    // recorded as Call{"BalanceHLS", {10, -5, 0.5}}.
    HRESULT BalanceHLS(double hue, double lightness, double saturation) override {
        return record("BalanceHLS", {static_cast<double>(hue), static_cast<double>(lightness),
                                     static_cast<double>(saturation)});
    }
    HRESULT Red(LONG red) override { return record("Red", {static_cast<double>(red)}); }
    HRESULT Green(LONG green) override { return record("Green", {static_cast<double>(green)}); }
    HRESULT Blue(LONG blue) override { return record("Blue", {static_cast<double>(blue)}); }
    // BYTE values are widened, not treated as characters. For example, Colorize(255, 0, 128) logs
    // {255, 0, 128}.
    HRESULT Colorize(BYTE red, BYTE green, BYTE blue) override {
        return record("Colorize", {static_cast<double>(red), static_cast<double>(green),
                                   static_cast<double>(blue)});
    }
    HRESULT Desaturate() override { return record("Desaturate", {}); }
    HRESULT Intensity() override { return record("Intensity", {}); }
    HRESULT Invert() override { return record("Invert", {}); }
    HRESULT Equalize(double level) override {
        return record("Equalize", {static_cast<double>(level)});
    }
    HRESULT Threshold(BYTE center) override {
        return record("Threshold", {static_cast<double>(center)});
    }
    HRESULT ThresholdEx(BYTE leftWhite, BYTE rightWhite) override {
        return record("ThresholdEx",
                      {static_cast<double>(leftWhite), static_cast<double>(rightWhite)});
    }
    HRESULT Posterize(LONG levels) override {
        return record("Posterize", {static_cast<double>(levels)});
    }
    HRESULT FilterDifference(LONG filter) override {
        return record("FilterDifference", {static_cast<double>(filter)});
    }
    HRESULT FilterHighPass(LONG filter) override {
        return record("FilterHighPass", {static_cast<double>(filter)});
    }
    HRESULT FilterLowPass(LONG filter) override {
        return record("FilterLowPass", {static_cast<double>(filter)});
    }
    HRESULT FilterLaplas(LONG filter) override {
        return record("FilterLaplas", {static_cast<double>(filter)});
    }
    HRESULT FilterSobel(LONG filter) override {
        return record("FilterSobel", {static_cast<double>(filter)});
    }
    HRESULT FilterPrewitt(LONG filter) override {
        return record("FilterPrewitt", {static_cast<double>(filter)});
    }
    HRESULT FilterRoberts(LONG filter) override {
        return record("FilterRoberts", {static_cast<double>(filter)});
    }
    HRESULT FilterIsotropic(LONG filter) override {
        return record("FilterIsotropic", {static_cast<double>(filter)});
    }
    HRESULT FilterMinimal(LONG size) override {
        return record("FilterMinimal", {static_cast<double>(size)});
    }
    HRESULT FilterMaximal(LONG size) override {
        return record("FilterMaximal", {static_cast<double>(size)});
    }
    HRESULT FilterLineDetection(LONG filter) override {
        return record("FilterLineDetection", {static_cast<double>(filter)});
    }
    HRESULT FilterMedian(LONG filter) override {
        return record("FilterMedian", {static_cast<double>(filter)});
    }
    HRESULT FilterBlur(double level) override {
        return record("FilterBlur", {static_cast<double>(level)});
    }
    HRESULT FilterSharpen(double level) override {
        return record("FilterSharpen", {static_cast<double>(level)});
    }
    HRESULT FilterPositional(double level, LONG filterLess, LONG filterGreater) override {
        return record("FilterPositional",
                      {static_cast<double>(level), static_cast<double>(filterLess),
                       static_cast<double>(filterGreater)});
    }
    // Both flags are logged as their raw VARIANT_BOOL values. For example, even = VARIANT_TRUE and
    // interpolate = VARIANT_FALSE give {-1, 0}.
    HRESULT FilterDeinterlace(VARIANT_BOOL even, VARIANT_BOOL interpolate) override {
        return record("FilterDeinterlace",
                      {static_cast<double>(even), static_cast<double>(interpolate)});
    }
    HRESULT MotionBlur(double angle, LONG amount) override {
        return record("MotionBlur", {static_cast<double>(angle), static_cast<double>(amount)});
    }
    HRESULT GaussianBlur(LONG amount) override {
        return record("GaussianBlur", {static_cast<double>(amount)});
    }
    HRESULT RadialBlur(double amount) override {
        return record("RadialBlur", {static_cast<double>(amount)});
    }
    HRESULT ZoomBlur(double amount) override {
        return record("ZoomBlur", {static_cast<double>(amount)});
    }
    HRESULT AddNoise(LONG level, VARIANT_BOOL monochromatic) override {
        return record("AddNoise", {static_cast<double>(level), static_cast<double>(monochromatic)});
    }
    HRESULT Diffuse(LONG distance, double penetration) override {
        return record("Diffuse", {static_cast<double>(distance), static_cast<double>(penetration)});
    }
    HRESULT Emboss(double angle, LONG height, double amount) override {
        return record("Emboss", {static_cast<double>(angle), static_cast<double>(height),
                                 static_cast<double>(amount)});
    }
    HRESULT Relief(double angle, double amount, double smoothess) override {
        return record("Relief", {static_cast<double>(angle), static_cast<double>(amount),
                                 static_cast<double>(smoothess)});
    }
    HRESULT Texturize(double angle, double amount, LONG type) override {
        return record("Texturize", {static_cast<double>(angle), static_cast<double>(amount),
                                    static_cast<double>(type)});
    }
    HRESULT Mosaic(LONG size, VARIANT_BOOL simple) override {
        return record("Mosaic", {static_cast<double>(size), static_cast<double>(simple)});
    }
    HRESULT Dilation(BYTE value, BYTE threshold, VARIANT_BOOL square) override {
        return record("Dilation", {static_cast<double>(value), static_cast<double>(threshold),
                                   static_cast<double>(square)});
    }
    HRESULT Erosion(BYTE value, BYTE threshold, VARIANT_BOOL square) override {
        return record("Erosion", {static_cast<double>(value), static_cast<double>(threshold),
                                  static_cast<double>(square)});
    }
    HRESULT TraceContours(BYTE level, BYTE threshold, VARIANT_BOOL grayscale) override {
        return record("TraceContours", {static_cast<double>(level), static_cast<double>(threshold),
                                        static_cast<double>(grayscale)});
    }
    HRESULT Halftones(LONG size, double contrast) override {
        return record("Halftones", {static_cast<double>(size), static_cast<double>(contrast)});
    }
    HRESULT Flip(VARIANT_BOOL vertically) override {
        return record("Flip", {static_cast<double>(vertically)});
    }
    // backColor is logged as the LONG's numeric value. Any 32-bit colour survives the widening to
    // double unchanged.
    HRESULT Rotate(double angle, LONG backColor) override {
        return record("Rotate", {static_cast<double>(angle), static_cast<double>(backColor)});
    }
    HRESULT Rotate90(LONG angle90) override {
        return record("Rotate90", {static_cast<double>(angle90)});
    }
    HRESULT Resize(LONG newWidth, LONG newHeight, LONG resampling, LONG backColor) override {
        return record("Resize", {static_cast<double>(newWidth), static_cast<double>(newHeight),
                                 static_cast<double>(resampling), static_cast<double>(backColor)});
    }
    HRESULT Shift(LONG offsetX, LONG offsetY, LONG backColor) override {
        return record("Shift", {static_cast<double>(offsetX), static_cast<double>(offsetY),
                                static_cast<double>(backColor)});
    }
    HRESULT Perspective(VARIANT_BOOL vertical, double angle) override {
        return record("Perspective", {static_cast<double>(vertical), static_cast<double>(angle)});
    }
    HRESULT Skew(VARIANT_BOOL vertical, double angle) override {
        return record("Skew", {static_cast<double>(vertical), static_cast<double>(angle)});
    }
    HRESULT Twirl(double angle) override { return record("Twirl", {static_cast<double>(angle)}); }
    // Only the rectangle is logged. The sample out-array is neither created nor touched.
    HRESULT GetSample(LONG left, LONG top, LONG right, LONG bottom, SAFEARRAY**) override {
        return record("GetSample", {static_cast<double>(left), static_cast<double>(top),
                                    static_cast<double>(right), static_cast<double>(bottom)});
    }
    HRESULT SetSample(SAFEARRAY**, LONG left, LONG top, LONG right, LONG bottom) override {
        return record("SetSample", {static_cast<double>(left), static_cast<double>(top),
                                    static_cast<double>(right), static_cast<double>(bottom)});
    }
    HRESULT Reproduce(LONG times) override {
        return record("Reproduce", {static_cast<double>(times)});
    }
    HRESULT IsMaskValid(VARIANT_BOOL*) override { return record("IsMaskValid", {}); }
    HRESULT CreateMaskMagicWand(LONG pixelX, LONG pixelY, BYTE threshold, LONG source) override {
        return record("CreateMaskMagicWand",
                      {static_cast<double>(pixelX), static_cast<double>(pixelY),
                       static_cast<double>(threshold), static_cast<double>(source)});
    }
    HRESULT CreateMaskThreshold(BYTE leftWhite, BYTE rightWhite, LONG source) override {
        return record("CreateMaskThreshold",
                      {static_cast<double>(leftWhite), static_cast<double>(rightWhite),
                       static_cast<double>(source)});
    }
    HRESULT RemoveMask() override { return record("RemoveMask", {}); }
    HRESULT InvertMask() override { return record("InvertMask", {}); }
    HRESULT DilateMask(VARIANT_BOOL square) override {
        return record("DilateMask", {static_cast<double>(square)});
    }
    HRESULT ErodeMask(VARIANT_BOOL square) override {
        return record("ErodeMask", {static_cast<double>(square)});
    }
};

// Loads a marked image (marker 0x10) and reports the first byte of each image it saves.
class FakeCodec final : public Recorder<quarvo::imagecodec::IImageCodec> {
  public:
    // Returned from LoadFile. The image slot and the success flag are still written first, so a
    // failing HRESULT can arrive together with a loaded image.
    HRESULT loadResult = S_OK;
    // Copied into LoadFile's success out-parameter. It is independent of loadResult, so tests can
    // combine S_OK with VARIANT_FALSE and the other way round.
    VARIANT_BOOL loadFlag = VARIANT_TRUE;
    // When false, LoadFile destroys whatever the slot held and leaves it null, which lets tests
    // check how a conversion copes with a load that yields no array.
    bool loadGivesImage = true;
    HRESULT saveResult = S_OK;
    VARIANT_BOOL saveFlag = VARIANT_TRUE;
    // One entry per Save* call, in call order: the first byte of the array handed to that save.
    // See the two marker constants.
    std::vector<uint8_t> savedMarkers;

    static constexpr uint8_t kLoadedMarker = 0x10;

    // The file name is ignored, and every load produces the same 16-byte array of kLoadedMarker.
    // The slot is filled before *success, and both happen whatever loadResult is.
    HRESULT LoadFile(BSTR, SAFEARRAY** image, VARIANT_BOOL* success) override {
        // replaceArray destroys the caller's previous array here too. A null image slot pointer
        // itself is not checked.
        replaceArray(image, loadGivesImage ? markedImage(kLoadedMarker) : nullptr);
        *success = loadFlag;
        return record("LoadFile", {}, loadResult);
    }
    HRESULT LoadFrame(BSTR, LONG, SAFEARRAY**, VARIANT_BOOL*) override {
        return record("LoadFrame", {});
    }
    // Logged only: the frame count out-parameter is not written.
    HRESULT GetFrameCount(BSTR, LONG*) override { return record("GetFrameCount", {}); }
    // Each format's save logs its own member name. That lets tests see which codec method a target
    // extension led to, while all of them share the same configured outcome.
    HRESULT SaveBmp(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveBmp", image, success);
    }
    HRESULT SaveGif(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveGif", image, success);
    }
    HRESULT SaveJpeg(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveJpeg", image, success);
    }
    HRESULT SavePng(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SavePng", image, success);
    }
    HRESULT SaveTiff(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveTiff", image, success);
    }
    HRESULT SaveWmf(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveWmf", image, success);
    }
    HRESULT SaveEmf(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveEmf", image, success);
    }
    HRESULT SavePcx(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SavePcx", image, success);
    }
    HRESULT SaveTga(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveTga", image, success);
    }
    HRESULT SaveRas(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveRas", image, success);
    }
    HRESULT SaveJ2k(SAFEARRAY** image, BSTR, VARIANT_BOOL* success) override {
        return save("SaveJ2k", image, success);
    }
    // The quality value is logged unchanged. A test can check both the value and its position
    // relative to the Save* call that follows.
    HRESULT SetJpegQuality(LONG quality) override {
        return record("SetJpegQuality", {static_cast<double>(quality)});
    }
    HRESULT SetTiffCompression(LONG compression) override {
        return record("SetTiffCompression", {static_cast<double>(compression)});
    }
    // The reason is cleared to null, never given a string, and the call returns S_OK. The log
    // entry drops the get_ prefix, and so does get_LastFailedSave's.
    HRESULT get_LastSaveError(BSTR* reason) override {
        *reason = nullptr;
        return record("LastSaveError", {});
    }
    HRESULT QueueSave(SAFEARRAY**, BSTR, LONG, VARIANT_BOOL*) override {
        return record("QueueSave", {});
    }
    HRESULT WaitForSaves(VARIANT_BOOL*) override { return record("WaitForSaves", {}); }
    HRESULT get_LastFailedSave(BSTR* path) override {
        *path = nullptr;
        return record("LastFailedSave", {});
    }

  private:
    // Shared by every Save* member. It expects a non-null array with at least one byte, and it
    // neither destroys nor replaces that array, so ownership stays with the caller.
    HRESULT save(const char* name, SAFEARRAY** image, VARIANT_BOOL* success) {
        savedMarkers.push_back(*static_cast<const uint8_t*>((*image)->pvData));
        *success = saveFlag;
        return record(name, {}, saveResult);
    }
};

}  // namespace convert_testing
