// The ImageCodec object: IImageCodec (and IDispatch over its table) on one codec::Codec,
// which keeps the writer settings and the GIF frame cache for the object's life. Every
// member checks its arguments, so a bad path or array gives success False, never a crash.
#include <memory>
#include <new>
#include <optional>

#include "arguments.h"
#include "codec/ImageCodecLib.hpp"
#include "codec/codec.h"
#include "comlite-server/byte_array.hpp"
#include "comlite-server/component_server.hpp"
#include "comlite-server/dispatch_object.hpp"

namespace quarvo::imagecodec {

namespace {

using comserver::toVariantBool;

// The format that the Save member with dispatch identifier writer writes; the members run
// in the order of the formats.
std::optional<codec::Format> formatOfWriter(LONG writer) {
    if (writer < DISPID_SaveBmp || writer > DISPID_SaveJ2k) {
        return std::nullopt;
    }
    return static_cast<codec::Format>(writer - DISPID_SaveBmp);
}

// Runs a member's body so that no exception crosses the object boundary.
template <class Body>
HRESULT guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

class ImageCodec final : public comserver::DispatchObject<ImageCodec, IImageCodec> {
  public:
    static const com::InterfaceInfo& dispatchInfo() { return kImageCodecInterface; }
    static const com::InterfaceInfo* eventInfo() { return nullptr; }

    // ---- IImageCodec --------------------------------------------------------------------
    HRESULT LoadFile(BSTR path, SAFEARRAY** image, VARIANT_BOOL* success) override;
    HRESULT LoadFrame(BSTR path, LONG index, SAFEARRAY** image, VARIANT_BOOL* success) override;
    HRESULT GetFrameCount(BSTR path, LONG* count) override;
    HRESULT SaveBmp(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Bmp, image, path, success);
    }
    HRESULT SaveGif(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Gif, image, path, success);
    }
    HRESULT SaveJpeg(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Jpeg, image, path, success);
    }
    HRESULT SavePng(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Png, image, path, success);
    }
    HRESULT SaveTiff(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Tiff, image, path, success);
    }
    HRESULT SaveWmf(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Wmf, image, path, success);
    }
    HRESULT SaveEmf(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Emf, image, path, success);
    }
    HRESULT SavePcx(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Pcx, image, path, success);
    }
    HRESULT SaveTga(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Tga, image, path, success);
    }
    HRESULT SaveRas(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::Ras, image, path, success);
    }
    HRESULT SaveJ2k(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) override {
        return save(codec::Format::J2k, image, path, success);
    }
    HRESULT SetJpegQuality(LONG quality) override {
        codec_.setJpegQuality(quality);
        return S_OK;
    }
    HRESULT SetTiffCompression(LONG compression) override {
        codec_.setTiffCompression(compression);
        return S_OK;
    }
    HRESULT QueueSave(SAFEARRAY** image, BSTR path, LONG writer, VARIANT_BOOL* success) override;
    HRESULT WaitForSaves(VARIANT_BOOL* success) override;

  private:
    // Puts a loaded image (or nothing) into the caller's slot and sets the flag.
    static HRESULT deliver(const std::optional<codec::Image>& loaded, SAFEARRAY** image,
                           VARIANT_BOOL* success);
    HRESULT save(codec::Format format, SAFEARRAY** image, BSTR path, VARIANT_BOOL* success);

    codec::Codec codec_;
};

HRESULT ImageCodec::deliver(const std::optional<codec::Image>& loaded, SAFEARRAY** image,
                            VARIANT_BOOL* success) {
    SAFEARRAY* array = loaded ? arrayFromImage(*loaded) : nullptr;
    comserver::storeOutArray(image, array);
    *success = toVariantBool(array != nullptr);
    return S_OK;
}

HRESULT ImageCodec::LoadFile(BSTR path, SAFEARRAY** image, VARIANT_BOOL* success) {
    if (image == nullptr || success == nullptr) {
        return E_POINTER;
    }
    *success = VARIANT_FALSE;
    return guarded([&] {
        const auto file = pathFromBstr(path);
        return deliver(file ? codec_.loadFile(*file) : std::nullopt, image, success);
    });
}

HRESULT ImageCodec::LoadFrame(BSTR path, LONG index, SAFEARRAY** image, VARIANT_BOOL* success) {
    if (image == nullptr || success == nullptr) {
        return E_POINTER;
    }
    *success = VARIANT_FALSE;
    return guarded([&] {
        const auto file = pathFromBstr(path);
        // The frame comes in a new array, often filled on the codec's worker thread already.
        SAFEARRAY* array =
            file ? static_cast<SAFEARRAY*>(codec_.takeFrame(*file, index, arrayStore())) : nullptr;
        comserver::storeOutArray(image, array);
        *success = toVariantBool(array != nullptr);
        return S_OK;
    });
}

HRESULT ImageCodec::GetFrameCount(BSTR path, LONG* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return guarded([&] {
        const auto file = pathFromBstr(path);
        *count = file ? codec_.frameCount(*file) : 0;
        return S_OK;
    });
}

HRESULT ImageCodec::save(codec::Format format, SAFEARRAY** image, BSTR path,
                         VARIANT_BOOL* success) {
    if (success == nullptr) {
        return E_POINTER;
    }
    *success = VARIANT_FALSE;
    return guarded([&] {
        const auto file = pathFromBstr(path);
        const auto pixels = image != nullptr ? viewOfArray(*image) : std::nullopt;
        *success = toVariantBool(file && pixels && codec_.save(format, *pixels, *file));
        return S_OK;
    });
}

HRESULT ImageCodec::QueueSave(SAFEARRAY** image, BSTR path, LONG writer, VARIANT_BOOL* success) {
    if (success == nullptr) {
        return E_POINTER;
    }
    *success = VARIANT_FALSE;
    return guarded([&] {
        const auto format = formatOfWriter(writer);
        const auto file = pathFromBstr(path);
        const auto pixels = image != nullptr ? viewOfArray(*image) : std::nullopt;
        if (!format || !file || !pixels) {
            return S_OK;
        }
        // The array is the writer's from here on, so that its pixels need no copy.
        SAFEARRAY* array = *image;
        *image = nullptr;
        std::shared_ptr<const void> owner(array, [](const void* taken) {
            SafeArrayDestroy(static_cast<SAFEARRAY*>(const_cast<void*>(taken)));
        });
        *success = toVariantBool(codec_.queueSave(*format, {*pixels, std::move(owner)}, *file));
        return S_OK;
    });
}

HRESULT ImageCodec::WaitForSaves(VARIANT_BOOL* success) {
    if (success == nullptr) {
        return E_POINTER;
    }
    *success = toVariantBool(codec_.finishSaves());
    return S_OK;
}

const comserver::ComponentClass kClasses[] = {
    {CLSID_ImageCodec, kImageCodecProgId, "ImageCodec Class", &ImageCodec::create},
};

}  // namespace

}  // namespace quarvo::imagecodec

QUARVO_COMPONENT_SERVER(std::span<const comserver::ComponentClass>(quarvo::imagecodec::kClasses))
