// The ImagePaint control object, invisible at run time.
#include "controls/class_factory.hpp"
#include "controls/control_base.hpp"
#include "quarvo/ImagePaintLib.hpp"

namespace quarvo::paint {

class ImagePaint final : public controls::Control<ImagePaint, IImagePaint> {
  public:
    explicit ImagePaint(IUnknown* outer) : Control(outer) {}

    static const controls::ControlClassInfo& classInfo() {
        static constexpr controls::ControlClassInfo info{
            "QuarvoImagePaint",
            "ImagePaint",
            CLSID_ImagePaint,
            LIBID_QuarvoImagePaintLib,
            APPID_QuarvoImagePaint,
            &kImagePaintInterface,
            nullptr,
            "Quarvo ImagePaint",
            controls::kOleMiscInvisible,
            true,
            {},
        };
        return info;
    }
};

}  // namespace quarvo::paint

QUARVO_CONTROL_SERVER(quarvo::paint::ImagePaint)
