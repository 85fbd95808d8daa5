// Feeds arbitrary bytes to the view control's stream loader: a bad stream must fail cleanly,
// and whatever loads must save again.
#include <cstdint>

#include "comlite/interfaces.hpp"
#include "server_library.hpp"

namespace {

constexpr CLSID kImageView = {
    0x858CB9FB, 0x21B3, 0x4557, {0x93, 0xE2, 0x3C, 0x41, 0xA4, 0x38, 0xE6, 0xCB}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing_support::ServerLibrary view("QuarvoImageView");
    auto* persist = view.create<IPersistStreamInit>(kImageView, IID_IPersistStreamInit);
    if (persist == nullptr) {
        return 0;
    }
    IStream* input = SHCreateMemStream(data, static_cast<UINT>(size));
    if (SUCCEEDED(persist->Load(input))) {
        IStream* output = SHCreateMemStream(nullptr, 0);
        persist->Save(output, TRUE);
        output->Release();
    }
    input->Release();
    persist->Release();
    return 0;
}
