// The ImageUtility control object, invisible at run time. It owns no image: every member
// validates the caller's array again and works on its pixels in place for one call.
#include <algorithm>
#include <string>

#include "comlite/utf.hpp"
#include "controls/control_base.hpp"
#include "controls/control_server.hpp"
#include "creation.hpp"
#include "flip.hpp"
#include "measures.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "utility_image.hpp"
#include "wallpaper.hpp"

namespace quarvo::utility {

namespace {

// The longest path, in bytes of its 8-bit form, that SetToDesktop takes.
constexpr size_t kMaxDesktopPathBytes = 4095;

// Writes to an optional out parameter and skips a null pointer, so callers may omit any out
// argument.
template <class T>
void setOut(T* slot, T value) {
    if (slot != nullptr) {
        *slot = value;
    }
}

// Example: 0 and 32000 are rejected, while 1 and 31999 are accepted.
bool inCreateRange(LONG side) {
    return side >= 1 && side <= kMaxCreateSide;
}

// The histogram array of `measure` over a valid image; null when memory is short.
SAFEARRAY* histogramArray(const ImageBuffer& image, Measure measure) {
    // A one-dimensional array of 256 four-byte integers with lower bound 0; the counts are copied
    // straight into its data.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 256);
    if (array != nullptr) {
        const auto counts = buildHistogram(image, measure);
        std::copy(counts.begin(), counts.end(), static_cast<int32_t*>(array->pvData));
    }
    return array;
}

}  // namespace

// Each interface member returns S_OK whatever happens. The outcome travels in the success flag or
// as a zero value, and every image argument goes through attachImage again on each call.
class ImageUtility final : public controls::Control<ImageUtility, IImageUtility> {
  public:
    explicit ImageUtility(IUnknown* outer) : Control(outer) {}

    // Static registration data, built once and returned by reference.
    static const controls::ControlClassInfo& classInfo() {
        static constexpr controls::ControlClassInfo info{
            "QuarvoImageUtility",
            "ImageUtility",
            CLSID_ImageUtility,
            LIBID_QuarvoImageUtilityLib,
            APPID_QuarvoImageUtility,
            &kImageUtilityInterface,
            nullptr,
            "Quarvo ImageUtility",
            controls::kOleMiscInvisible,
            true,
            {},
        };
        return info;
    }

    HRESULT CreateImage(LONG width, LONG height, OLE_COLOR color, SAFEARRAY** image,
                        VARIANT_BOOL* success) override {
        // The flag is cleared first so that every early return reports failure.
        setOut(success, VARIANT_FALSE);
        if (!inCreateRange(width) || !inCreateRange(height) || image == nullptr) {
            return S_OK;
        }
        // When creation fails, nothing is filled and success ends up false.
        SAFEARRAY* created = createImageArray(width, height);
        if (created != nullptr) {
            fillImage(bufferOf(created), color);
        }
        storeOutArray(image, created);
        setOut(success, toVariantBool(created != nullptr));
        return S_OK;
    }

    HRESULT CreateCopy(SAFEARRAY** image, SAFEARRAY** copy, VARIANT_BOOL* success) override {
        setOut(success, VARIANT_FALSE);
        // The source must pass the full image check of 2 x 2 pixels or more, while the copy only
        // takes its size.
        const auto source = attachImage(image);
        if (!source || copy == nullptr) {
            return S_OK;
        }
        // The copy takes the source's width and height, so the length copyPixels uses fits both
        // buffers.
        SAFEARRAY* created = createImageArray(source->width, source->height);
        if (created != nullptr) {
            copyPixels(*source, bufferOf(created));
        }
        storeOutArray(copy, created);
        setOut(success, toVariantBool(created != nullptr));
        return S_OK;
    }

    // Data is the raw packed source; its bytes are read as one run of width * height pixels of the
    // format given by type.
    HRESULT CreateImageEx(LONG width, LONG height, LONG type, SAFEARRAY** data, SAFEARRAY** image,
                          VARIANT_BOOL* success) override {
        setOut(success, VARIANT_FALSE);
        if (!inCreateRange(width) || !inCreateRange(height) || data == nullptr ||
            *data == nullptr || (*data)->pvData == nullptr || image == nullptr) {
            return S_OK;
        }
        // The array is created before the size check, so an unreadable source still yields a
        // zero-filled image, with success false.
        SAFEARRAY* created = createImageArray(width, height);
        // The source is read before the out slot is released: Data may share its variable.
        const int64_t needed = bytesPerPixel(type) * width * height;
        // The whole byte size of the source array must cover the packed pixels; its shape and
        // element type are not examined.
        const bool readable = created != nullptr && needed >= 1 &&
                              static_cast<uint64_t>(needed) <= arrayByteSize(*data);
        if (readable) {
            unpackPixels(static_cast<const uint8_t*>((*data)->pvData), type, bufferOf(created));
        }
        storeOutArray(image, created);
        setOut(success, toVariantBool(readable));
        return S_OK;
    }

    HRESULT GetWidth(SAFEARRAY** image, LONG* width) override {
        const auto attached = attachImage(image);
        // Invalid or missing images read as 0.
        setOut(width, attached ? static_cast<LONG>(attached->width) : 0);
        return S_OK;
    }

    HRESULT GetHeight(SAFEARRAY** image, LONG* height) override {
        const auto attached = attachImage(image);
        setOut(height, attached ? static_cast<LONG>(attached->height) : 0);
        return S_OK;
    }

    HRESULT GetPixel(SAFEARRAY** image, LONG x, LONG y, OLE_COLOR* color) override {
        const uint8_t* pixel = pixelAt(image, x, y);
        // Out-of-range coordinates and invalid images both give 0, the same value as a black
        // pixel.
        setOut(color, pixel != nullptr ? colorOf(pixel) : OLE_COLOR{0});
        return S_OK;
    }
    HRESULT GetPixelRed(SAFEARRAY** image, LONG x, LONG y, LONG* red) override {
        return pixelMeasure(image, x, y, Measure::Red, red);
    }
    HRESULT GetPixelGreen(SAFEARRAY** image, LONG x, LONG y, LONG* green) override {
        return pixelMeasure(image, x, y, Measure::Green, green);
    }
    HRESULT GetPixelBlue(SAFEARRAY** image, LONG x, LONG y, LONG* blue) override {
        return pixelMeasure(image, x, y, Measure::Blue, blue);
    }
    HRESULT GetPixelLightness(SAFEARRAY** image, LONG x, LONG y, LONG* lightness) override {
        return pixelMeasure(image, x, y, Measure::Lightness, lightness);
    }
    HRESULT GetPixelIntensity(SAFEARRAY** image, LONG x, LONG y, LONG* intensity) override {
        return pixelMeasure(image, x, y, Measure::Intensity, intensity);
    }
    HRESULT GetPixelBrightness(SAFEARRAY** image, LONG x, LONG y, LONG* brightness) override {
        return pixelMeasure(image, x, y, Measure::Brightness, brightness);
    }

    HRESULT IsImageValid(SAFEARRAY** image, VARIANT_BOOL* valid) override {
        // A 1 x 1 array made by CreateImage is reported invalid, because attachImage needs 2 x 2
        // pixels or more.
        setOut(valid, toVariantBool(attachImage(image).has_value()));
        return S_OK;
    }
    // An invalid image counts as coloured: it is not known to be grey.
    HRESULT IsImageColored(SAFEARRAY** image, VARIANT_BOOL* colored) override {
        const auto attached = attachImage(image);
        setOut(colored, toVariantBool(!attached || hasColoredPixel(*attached)));
        return S_OK;
    }
    HRESULT IsImageGrayscale(SAFEARRAY** image, VARIANT_BOOL* grayscale) override {
        const auto attached = attachImage(image);
        // An invalid image is neither grayscale nor black-and-white, while IsImageColored reports
        // it as coloured.
        setOut(grayscale, toVariantBool(attached && !hasColoredPixel(*attached)));
        return S_OK;
    }
    HRESULT IsImageBlackWhite(SAFEARRAY** image, VARIANT_BOOL* blackWhite) override {
        const auto attached = attachImage(image);
        // An image of only pure black and white pixels also counts as grayscale.
        setOut(blackWhite, toVariantBool(attached && isBlackWhite(*attached)));
        return S_OK;
    }

    HRESULT GetHistogramRed(SAFEARRAY** image, SAFEARRAY** histogram,
                            VARIANT_BOOL* success) override {
        return histogramOf(image, Measure::Red, histogram, success);
    }
    HRESULT GetHistogramGreen(SAFEARRAY** image, SAFEARRAY** histogram,
                              VARIANT_BOOL* success) override {
        return histogramOf(image, Measure::Green, histogram, success);
    }
    HRESULT GetHistogramBlue(SAFEARRAY** image, SAFEARRAY** histogram,
                             VARIANT_BOOL* success) override {
        return histogramOf(image, Measure::Blue, histogram, success);
    }
    HRESULT GetHistogramLightness(SAFEARRAY** image, SAFEARRAY** histogram,
                                  VARIANT_BOOL* success) override {
        return histogramOf(image, Measure::Lightness, histogram, success);
    }
    HRESULT GetHistogramIntensity(SAFEARRAY** image, SAFEARRAY** histogram,
                                  VARIANT_BOOL* success) override {
        return histogramOf(image, Measure::Intensity, histogram, success);
    }
    HRESULT GetHistogramBrightness(SAFEARRAY** image, SAFEARRAY** histogram,
                                   VARIANT_BOOL* success) override {
        return histogramOf(image, Measure::Brightness, histogram, success);
    }

    // Success only when the desktop's tool accepted the picture; a path whose 8-bit form
    // does not fit the 4096-byte limit, or a session without a known desktop, changes nothing.
    HRESULT SetToDesktop(BSTR path, VARIANT_BOOL* success) override {
        setOut(success, VARIANT_FALSE);
        // The limit applies to the UTF-8 bytes, so a path with fewer characters can still exceed
        // it.
        const std::string converted = com::toUtf8(path);
        if (converted.size() > kMaxDesktopPathBytes) {
            return S_OK;
        }
        // The real runTool is passed here; setDesktopWallpaper accepts any ToolRunner.
        setOut(success, toVariantBool(setDesktopWallpaper(converted, runTool)));
        return S_OK;
    }

    HRESULT TransformFlip(SAFEARRAY** image, VARIANT_BOOL vertical, VARIANT_BOOL horizontal,
                          VARIANT_BOOL* success) override {
        setOut(success, VARIANT_FALSE);
        const auto attached = attachImage(image);
        if (!attached) {
            return S_OK;
        }
        // Only VARIANT_TRUE selects a flip; any other nonzero value is treated as false.
        if (vertical == VARIANT_TRUE) {
            flipVertical(*attached);
        }
        if (horizontal == VARIANT_TRUE) {
            flipHorizontal(*attached);
        }
        // Success is reported even when neither flag is set and the image is unchanged.
        setOut(success, VARIANT_TRUE);
        return S_OK;
    }

  private:
    static const uint8_t* pixelAt(SAFEARRAY** image, LONG x, LONG y) {
        const auto attached = attachImage(image);
        // The bounds check comes before pixel(), which does no checking of its own.
        return attached && attached->contains(x, y) ? attached->pixel(x, y) : nullptr;
    }

    static HRESULT pixelMeasure(SAFEARRAY** image, LONG x, LONG y, Measure measure, LONG* value) {
        const uint8_t* pixel = pixelAt(image, x, y);
        // Invalid images and out-of-range coordinates give 0.
        setOut(value, pixel != nullptr ? measureOf(pixel, measure) : 0);
        return S_OK;
    }

    static HRESULT histogramOf(SAFEARRAY** image, Measure measure, SAFEARRAY** histogram,
                               VARIANT_BOOL* success) {
        setOut(success, VARIANT_FALSE);
        const auto attached = attachImage(image);
        // Success stays false unless the image is valid, the out slot exists and a new array was
        // made.
        if (!attached || histogram == nullptr) {
            return S_OK;
        }
        SAFEARRAY* created = histogramArray(*attached, measure);
        // The result is stored even when creation returned null; success mirrors whether an array
        // exists.
        storeOutArray(histogram, created);
        setOut(success, toVariantBool(created != nullptr));
        return S_OK;
    }
};

}  // namespace quarvo::utility

QUARVO_CONTROL_SERVER(quarvo::utility::ImageUtility)
