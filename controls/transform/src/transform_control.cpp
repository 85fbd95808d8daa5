// The ImageTransform control object, invisible at run time.
#include "controls/class_factory.hpp"
#include "controls/control_base.hpp"
#include "quarvo/ImageTransformLib.hpp"

namespace quarvo::transform {

class ImageTransform final : public controls::Control<ImageTransform, IImageTransform> {
  public:
    explicit ImageTransform(IUnknown* outer) : Control(outer) {}

    static const controls::ControlClassInfo& classInfo() {
        static constexpr controls::ControlClassInfo info{
            "QuarvoImageTransform",
            "ImageTransform",
            CLSID_ImageTransform,
            LIBID_QuarvoImageTransformLib,
            APPID_QuarvoImageTransform,
            &kImageTransformInterface,
            nullptr,
            "Quarvo ImageTransform",
            controls::kOleMiscInvisible,
            true,
            {},
        };
        return info;
    }
};

}  // namespace quarvo::transform

QUARVO_CONTROL_SERVER(quarvo::transform::ImageTransform)
