// The ImageConvert control object, invisible at run time.
#include "controls/class_factory.hpp"
#include "controls/control_base.hpp"
#include "quarvo/ImageConvertLib.hpp"

namespace quarvo::convert {

class ImageConvert final : public controls::Control<ImageConvert, IImageConvert> {
  public:
    explicit ImageConvert(IUnknown* outer) : Control(outer) {}

    static const controls::ControlClassInfo& classInfo() {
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
};

}  // namespace quarvo::convert

QUARVO_CONTROL_SERVER(quarvo::convert::ImageConvert)
