#include "helper_objects.hpp"

namespace quarvo::convert {

namespace {

// In-process server and handler, local and remote server.
constexpr DWORD kAnyContext = CLSCTX_ALL;

// An object of a registered class, asked for `iid` after it was created as IUnknown and put
// in its running state; null when any step fails.
template <class Interface>
Interface* createByClass(const CLSID& clsid, const IID& iid) {
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, kAnyContext, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        unknown == nullptr) {
        return nullptr;
    }
    Interface* object = nullptr;
    if (FAILED(OleRun(unknown)) ||
        FAILED(unknown->QueryInterface(iid, reinterpret_cast<void**>(&object)))) {
        object = nullptr;
    }
    unknown->Release();
    return object;
}

}  // namespace

HelperObjects::HelperObjects() {
    codec_ = createByClass<IImageCodec>(imagecodec::CLSID_ImageCodec, imagecodec::IID_IImageCodec);
    if (codec_ == nullptr) {
        status_ = HelperStatus::NoCodec;
        return;
    }
    transform_ = createByClass<IImageTransform>(transform::CLSID_ImageTransform,
                                                transform::IID_IImageTransform);
    if (transform_ == nullptr) {
        status_ = HelperStatus::NoTransform;
    }
}

HelperObjects::~HelperObjects() {
    if (transform_ != nullptr) {
        transform_->Release();
    }
    if (codec_ != nullptr) {
        codec_->Release();
    }
}

}  // namespace quarvo::convert
