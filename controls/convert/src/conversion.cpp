/*
 * Carries out one conversion: look up the format's save member, load the source into an owned
 * array, let applyAdjustments swap in the adjusted image, pass the format's codec setting, then
 * save. Any failing step returns false at once.
 */
#include "conversion.hpp"

#include "apply_adjustments.hpp"

namespace quarvo::convert {

namespace {

using SaveOperation = HRESULT (IImageCodec::*)(SAFEARRAY**, BSTR, VARIANT_BOOL*);

// Each format has its own save member with the same signature, so the conversion can call it
// through one pointer.
SaveOperation saveOperation(ImageFormat format) {
    switch (format) {
        case ImageFormat::Bmp:
            return &IImageCodec::SaveBmp;
        case ImageFormat::Wmf:
            return &IImageCodec::SaveWmf;
        case ImageFormat::Emf:
            return &IImageCodec::SaveEmf;
        case ImageFormat::Jpeg:
            return &IImageCodec::SaveJpeg;
        case ImageFormat::Gif:
            return &IImageCodec::SaveGif;
        case ImageFormat::Png:
            return &IImageCodec::SavePng;
        case ImageFormat::Tiff:
            return &IImageCodec::SaveTiff;
        case ImageFormat::Pcx:
            return &IImageCodec::SavePcx;
        case ImageFormat::Tga:
            return &IImageCodec::SaveTga;
        case ImageFormat::Ras:
            return &IImageCodec::SaveRas;
        case ImageFormat::J2k:
            return &IImageCodec::SaveJ2k;
    }
    // Reached only for a value outside the enumeration; the conversion then returns false before
    // loading anything.
    return nullptr;
}

// Tells the codec the setting that the format's writer uses.
HRESULT prepareCodec(IImageCodec& codec, ImageFormat format, const CodecSettings& settings) {
    switch (format) {
        case ImageFormat::Jpeg:
        case ImageFormat::J2k:
            return codec.SetJpegQuality(settings.jpegQuality);
        case ImageFormat::Tiff:
            return codec.SetTiffCompression(settings.tiffCompression);
        default:
            return S_OK;
    }
}

// The image variable of one conversion: whatever array it holds at the end is destroyed.
struct ImageVariable {
    ImageVariable() = default;
    // Runs on every return path, so a loaded or adjusted array is destroyed whether the conversion
    // succeeds or not.
    ~ImageVariable() {
        if (array != nullptr) {
            SafeArrayDestroy(array);
        }
    }
    ImageVariable(const ImageVariable&) = delete;
    ImageVariable& operator=(const ImageVariable&) = delete;

    SAFEARRAY* array = nullptr;
};

bool succeeded(HRESULT hr, VARIANT_BOOL flag) {
    return SUCCEEDED(hr) && flag == VARIANT_TRUE;
}

}  // namespace

bool convertImageFile(IImageCodec& codec, IImageTransform& transform, AdjustmentList& adjustments,
                      ImageFormat format, BSTR source, BSTR destination,
                      const CodecSettings& settings) {
    const SaveOperation save = saveOperation(format);
    if (save == nullptr) {
        return false;
    }
    ImageVariable image;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT loadResult = codec.LoadFile(source, &image.array, &loaded);
    // A reported success that leaves no array is treated as a failed load.
    if (!succeeded(loadResult, loaded) || image.array == nullptr) {
        return false;
    }
    // The transform may have replaced the array, so it is checked for null again before the save.
    if (applyAdjustments(transform, adjustments, &image.array) != ApplyResult::Done ||
        image.array == nullptr) {
        return false;
    }
    if (FAILED(prepareCodec(codec, format, settings))) {
        return false;
    }
    VARIANT_BOOL saved = VARIANT_FALSE;
    const HRESULT saveResult = (codec.*save)(&image.array, destination, &saved);
    if (!succeeded(saveResult, saved)) {
        return false;
    }
    // The only place the queue is emptied, so a failure at any earlier step keeps it for the next
    // attempt.
    adjustments.clear();
    return true;
}

bool convertImageFile(const HelperObjects& helpers, AdjustmentList& adjustments, ImageFormat format,
                      BSTR source, BSTR destination, const CodecSettings& settings) {
    // Both helpers must exist and report Ready before the codec or transform is touched.
    if (helpers.status() != HelperStatus::Ready || helpers.codec() == nullptr ||
        helpers.transform() == nullptr) {
        return false;
    }
    return convertImageFile(*helpers.codec(), *helpers.transform(), adjustments, format, source,
                            destination, settings);
}

}  // namespace quarvo::convert
