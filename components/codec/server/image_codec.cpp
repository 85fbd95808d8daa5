// The ImageCodec object: IImageCodec (and IDispatch over its table) on one codec::Codec,
// which keeps the writer settings and the GIF frame cache for the object's life. Every
// member checks its arguments, so a bad path or array gives success False, never a crash.
#include <atomic>
#include <new>
#include <optional>

#include "arguments.h"
#include "codec/ImageCodecLib.hpp"
#include "codec/codec.h"
#include "controls/byte_array.hpp"
#include "controls/component_server.hpp"
#include "controls/module.hpp"

namespace quarvo::imagecodec {

namespace {

using controls::toVariantBool;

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

class ImageCodec final : public IImageCodec {
  public:
    ImageCodec() { controls::module::objectCreated(); }
    ~ImageCodec() { controls::module::objectDestroyed(); }
    ImageCodec(const ImageCodec&) = delete;
    ImageCodec& operator=(const ImageCodec&) = delete;

    static HRESULT create(IUnknown* outer, REFIID riid, void** object);

    // ---- IUnknown -----------------------------------------------------------------------
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override;

    // ---- IDispatch ----------------------------------------------------------------------
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return com::getIDsOfNames(kImageCodecInterface, names, count, ids);
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        return com::invoke(kImageCodecInterface, static_cast<IImageCodec*>(this), member, flags,
                           params, result, excepInfo, argErr);
    }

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

  private:
    // Puts a loaded image (or nothing) into the caller's slot and sets the flag.
    static HRESULT deliver(const std::optional<codec::Image>& loaded, SAFEARRAY** image,
                           VARIANT_BOOL* success);
    HRESULT save(codec::Format format, SAFEARRAY** image, BSTR path, VARIANT_BOOL* success);

    std::atomic<ULONG> references_{0};
    codec::Codec codec_;
};

HRESULT ImageCodec::create(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto* codec = new (std::nothrow) ImageCodec;
    if (codec == nullptr) {
        return E_OUTOFMEMORY;
    }
    codec->AddRef();
    const HRESULT hr = codec->QueryInterface(riid, object);
    codec->Release();
    return hr;
}

HRESULT ImageCodec::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IImageCodec) {
        *object = static_cast<IImageCodec*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ImageCodec::Release() {
    const ULONG count = --references_;
    if (count == 0) {
        delete this;
    }
    return count;
}

HRESULT ImageCodec::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT ImageCodec::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT ImageCodec::deliver(const std::optional<codec::Image>& loaded, SAFEARRAY** image,
                            VARIANT_BOOL* success) {
    SAFEARRAY* array = loaded ? arrayFromImage(*loaded) : nullptr;
    controls::storeOutArray(image, array);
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
        return deliver(file ? codec_.loadFrame(*file, index) : std::nullopt, image, success);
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
        const auto pixels = image != nullptr ? imageFromArray(*image) : std::nullopt;
        *success = toVariantBool(file && pixels && codec_.save(format, *pixels, *file));
        return S_OK;
    });
}

const controls::ComponentClass kClasses[] = {
    {CLSID_ImageCodec, kImageCodecProgId, "ImageCodec Class", &ImageCodec::create},
};

}  // namespace

}  // namespace quarvo::imagecodec

QUARVO_COMPONENT_SERVER(std::span<const controls::ComponentClass>(quarvo::imagecodec::kClasses))
