// The ImageConvert control object, invisible at run time. It does no image work of its own:
// files are read and written by its image codec component and the queued adjustments run on
// its image transform control, both created by class identifier when the control is built.
#include "adjustment_list.hpp"
#include "comlite-server/byte_array.hpp"
#include "controls/control_base.hpp"
#include "controls/control_server.hpp"
#include "conversion.hpp"
#include "helper_objects.hpp"
#include "quarvo/ImageConvertLib.hpp"

namespace quarvo::convert {

// The advertised limit and the list's capacity must stay equal; changing one alone fails the
// build.
static_assert(AdjustmentList::kCapacity == kMaxQueuedAdjustments);

// Owns the codec settings, the adjustment queue and the helper objects of one control instance;
// every interface member works on these three fields.
class ImageConvert final : public controls::Control<ImageConvert, IImageConvert> {
  public:
    explicit ImageConvert(IUnknown* outer) : Control(outer) {}

    static const controls::ControlClassInfo& classInfo() {
        // Registration data, built once as a constant and returned by reference. It names the
        // class, type library and AppID identifiers and the interface description from the type
        // library header.
        static constexpr controls::ControlClassInfo info{
            "QuarvoImageConvert",
            "ImageConvert",
            CLSID_ImageConvert,
            LIBID_QuarvoImageConvertLib,
            APPID_QuarvoImageConvert,
            &kImageConvertInterface,
            nullptr,
            "Quarvo ImageConvert",
            controls::kOleMiscInvisible,
            true,
            {},
        };
        return info;
    }

    // ---- conversions ----------------------------------------------------------------------
    HRESULT ConvertToBmp(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        // Every conversion member forwards to convert with its format; the format picks the codec
        // save member and the setting passed before it.
        return convert(ImageFormat::Bmp, source, destination, success);
    }
    HRESULT ConvertToWmf(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Wmf, source, destination, success);
    }
    HRESULT ConvertToEmf(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Emf, source, destination, success);
    }
    HRESULT ConvertToJpeg(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Jpeg, source, destination, success);
    }
    HRESULT ConvertToGif(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Gif, source, destination, success);
    }
    HRESULT ConvertToPng(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Png, source, destination, success);
    }
    HRESULT ConvertToTiff(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Tiff, source, destination, success);
    }
    HRESULT ConvertToPcx(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Pcx, source, destination, success);
    }
    HRESULT ConvertToTga(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Tga, source, destination, success);
    }
    HRESULT ConvertToRas(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::Ras, source, destination, success);
    }
    HRESULT ConvertToJ2k(BSTR source, BSTR destination, VARIANT_BOOL* success) override {
        return convert(ImageFormat::J2k, source, destination, success);
    }

    // ---- codec settings: stored as given, handed to the codec before its save ----------------
    HRESULT get_JpegQuality(LONG* quality) override {
        // Reports the stored value; a null pointer gives E_POINTER.
        return readSetting(settings_.jpegQuality, quality);
    }
    HRESULT put_JpegQuality(LONG quality) override {
        // No range check: the value takes effect at the next JPEG or JPEG 2000 save and stays for
        // later conversions.
        settings_.jpegQuality = quality;
        return S_OK;
    }
    HRESULT get_TiffCompression(LONG* compression) override {
        return readSetting(settings_.tiffCompression, compression);
    }
    HRESULT put_TiffCompression(LONG compression) override {
        // Kept as given and handed to the codec only before TIFF saves.
        settings_.tiffCompression = compression;
        return S_OK;
    }

    // ---- queued adjustments ------------------------------------------------------------------
    HRESULT SetAutocontrast() override { return queue({AdjustmentOp::Autocontrast}); }
    HRESULT SetAutolevels() override { return queue({AdjustmentOp::Autolevels}); }
    // Whole arguments go into the entry as they are; the second field stays 0.
    HRESULT SetBrightness(LONG level) override { return queue({AdjustmentOp::Brightness, level}); }
    // Real-valued levels go through queueLevel, which stores thousandths.
    HRESULT SetContrast(double level) override { return queueLevel(AdjustmentOp::Contrast, level); }
    HRESULT SetGamma(double level) override { return queueLevel(AdjustmentOp::Gamma, level); }
    HRESULT SetEqualize(double level) override { return queueLevel(AdjustmentOp::Equalize, level); }
    HRESULT SetRed(LONG red) override { return queue({AdjustmentOp::Red, red}); }
    HRESULT SetGreen(LONG green) override { return queue({AdjustmentOp::Green, green}); }
    HRESULT SetBlue(LONG blue) override { return queue({AdjustmentOp::Blue, blue}); }
    HRESULT SetHue(double hue) override { return queueLevel(AdjustmentOp::Hue, hue); }
    HRESULT SetLightness(double lightness) override {
        return queueLevel(AdjustmentOp::Lightness, lightness);
    }
    HRESULT SetSaturation(double saturation) override {
        return queueLevel(AdjustmentOp::Saturation, saturation);
    }
    HRESULT SetAutocrop() override { return queue({AdjustmentOp::Autocrop}); }
    // Width and height are kept apart, so every pair reaches the transform as it was given.
    HRESULT SetResize(LONG newWidth, LONG newHeight) override {
        // The entry holds the width in value and the height in second, e.g. SetResize(640, 480)
        // queues {Resize, 640, 480}.
        return queue({AdjustmentOp::Resize, newWidth, newHeight});
    }

  private:
    // Always S_OK: the outcome travels only in *success, so a failed conversion shows as a false
    // flag, not an error HRESULT.
    HRESULT convert(ImageFormat format, BSTR source, BSTR destination, VARIANT_BOOL* success) {
        const bool converted =
            convertImageFile(helpers_, adjustments_, format, source, destination, settings_);
        // With a null success pointer the conversion still runs; its outcome is just not reported.
        if (success != nullptr) {
            *success = comserver::toVariantBool(converted);
        }
        return S_OK;
    }

    static HRESULT readSetting(LONG value, LONG* slot) {
        if (slot == nullptr) {
            return E_POINTER;
        }
        *slot = value;
        return S_OK;
    }

    // append refuses a full list, which becomes E_FAIL for the caller.
    HRESULT queue(const Adjustment& entry) { return adjustments_.append(entry) ? S_OK : E_FAIL; }

    // A level that is not finite queues nothing.
    HRESULT queueLevel(AdjustmentOp op, double level) {
        // Checked before the level, so with 256 entries queued SetGamma(NaN) gives E_FAIL. With 10
        // queued it returns S_OK and queues nothing.
        if (adjustments_.full()) {
            return E_FAIL;
        }
        const auto thousandths = toThousandths(level);
        // A finite level such as 0.75 is queued as 750; toThousandths returns nothing only for NaN
        // or infinity.
        return thousandths ? queue({op, *thousandths}) : S_OK;
    }

    // Created when the control is built; each conversion checks their status before using them.
    HelperObjects helpers_;
    // Starts at quality 75 and compression 1 and is never reset by a conversion.
    CodecSettings settings_;
    // Survives failed conversions; only a successful save empties it.
    AdjustmentList adjustments_;
};

}  // namespace quarvo::convert

QUARVO_CONTROL_SERVER(quarvo::convert::ImageConvert)
