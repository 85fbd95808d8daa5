// The ImageCodec object: IImageCodec (and IDispatch over its table) on one codec::Codec,
// which keeps the writer settings and the GIF frame cache for the object's life. Every
// member checks its arguments, so a bad path or array gives success False, never a crash.
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "arguments.h"
#include "codec/ImageCodecLib.hpp"
#include "codec/codec.h"
#include "comlite-server/byte_array.hpp"
#include "comlite-server/component_server.hpp"
#include "comlite-server/dispatch_object.hpp"
#include "comlite/utf.hpp"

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
    HRESULT get_LastSaveError(BSTR* reason) override;
    HRESULT QueueSave(SAFEARRAY** image, BSTR path, LONG writer, VARIANT_BOOL* success) override;
    HRESULT WaitForSaves(VARIANT_BOOL* success) override;
    HRESULT get_LastFailedSave(BSTR* path) override;

  private:
    // Puts a loaded image (or nothing) into the caller's slot and sets the flag.
    static HRESULT deliver(const std::optional<codec::Image>& loaded, SAFEARRAY** image,
                           VARIANT_BOOL* success);
    HRESULT save(codec::Format format, SAFEARRAY** image, BSTR path, VARIANT_BOOL* success);
    // Writes the picture and notes why it could not be written (or nothing).
    bool writePicture(codec::Format format, SAFEARRAY** image, BSTR path);
    // Notes the last save's failure, or with nothing a save that wrote its file.
    void noteSave(std::optional<codec::SaveFailure> failure);
    // A text of the last save's failure as a new string.
    HRESULT failureText(std::string codec::SaveFailure::*field, BSTR* text);

    codec::Codec codec_;
    // Saves may come from several threads at once.
    mutable std::mutex saveErrorLock_;
    codec::SaveFailure lastFailure_;
};

// The text of a path argument that a save refused, for telling which file was meant.
std::string pathText(BSTR path) {
    return path != nullptr ? com::toUtf8(path) : std::string();
}

// Why a save's file or picture argument is refused; null when both are good.
const char* badSaveArgument(const std::optional<std::string>& file,
                            const std::optional<codec::ImageView>& pixels) {
    if (!file) {
        return "the file name is empty or not valid";
    }
    return pixels ? nullptr : "the picture is not an image array";
}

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
        *success = toVariantBool(writePicture(format, image, path));
        return S_OK;
    });
}

bool ImageCodec::writePicture(codec::Format format, SAFEARRAY** image, BSTR path) {
    const auto file = pathFromBstr(path);
    const auto pixels = image != nullptr ? viewOfArray(*image) : std::nullopt;
    const char* badArgument = badSaveArgument(file, pixels);
    std::string reason = badArgument != nullptr ? badArgument : "";
    const bool saved = badArgument == nullptr && codec_.save(format, *pixels, *file, &reason);
    noteSave(saved ? std::nullopt
                   : std::optional<codec::SaveFailure>({pathText(path), std::move(reason)}));
    return saved;
}

void ImageCodec::noteSave(std::optional<codec::SaveFailure> failure) {
    const std::lock_guard lock(saveErrorLock_);
    lastFailure_ = failure ? std::move(*failure) : codec::SaveFailure{};
}

HRESULT ImageCodec::failureText(std::string codec::SaveFailure::*field, BSTR* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    return guarded([&] {
        std::u16string utf16;
        {
            const std::lock_guard lock(saveErrorLock_);
            utf16 = com::utf8ToUtf16(lastFailure_.*field);
        }
        *text = SysAllocStringLen(utf16.data(), static_cast<UINT>(utf16.size()));
        return *text != nullptr ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT ImageCodec::get_LastSaveError(BSTR* reason) {
    return failureText(&codec::SaveFailure::reason, reason);
}

HRESULT ImageCodec::get_LastFailedSave(BSTR* path) {
    return failureText(&codec::SaveFailure::path, path);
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
        const char* badArgument =
            format ? badSaveArgument(file, pixels) : "the writer is not a save member";
        if (badArgument != nullptr) {
            noteSave(codec::SaveFailure{pathText(path), badArgument});
            return S_OK;
        }
        // The array is the writer's from here on, so that its pixels need no copy.
        SAFEARRAY* array = *image;
        *image = nullptr;
        std::shared_ptr<const void> owner(array, [](const void* taken) {
            SafeArrayDestroy(static_cast<SAFEARRAY*>(const_cast<void*>(taken)));
        });
        const bool queued = codec_.queueSave(*format, {*pixels, std::move(owner)}, *file);
        if (!queued) {
            // A save queued before failed; without one, the writer could not start.
            noteSave(codec_.queuedSaveFailure().value_or(
                codec::SaveFailure{*file, "the background writer cannot start"}));
        }
        *success = toVariantBool(queued);
        return S_OK;
    });
}

HRESULT ImageCodec::WaitForSaves(VARIANT_BOOL* success) {
    if (success == nullptr) {
        return E_POINTER;
    }
    *success = VARIANT_FALSE;
    return guarded([&] {
        const std::optional<codec::SaveFailure> failure = codec_.finishSaves();
        *success = toVariantBool(!failure);
        noteSave(failure);
        return S_OK;
    });
}

const comserver::ComponentClass kClasses[] = {
    {CLSID_ImageCodec, kImageCodecProgId, "ImageCodec Class", &ImageCodec::create},
};

}  // namespace

}  // namespace quarvo::imagecodec

QUARVO_COMPONENT_SERVER(std::span<const comserver::ComponentClass>(quarvo::imagecodec::kClasses))
