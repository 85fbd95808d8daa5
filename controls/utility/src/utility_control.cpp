// The ImageUtility control object, invisible at run time.
#include "controls/class_factory.hpp"
#include "controls/control_base.hpp"
#include "quarvo/ImageUtilityLib.hpp"

namespace quarvo::utility {

class ImageUtility final : public controls::Control<ImageUtility, IImageUtility> {
  public:
    explicit ImageUtility(IUnknown* outer) : Control(outer) {}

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
};

}  // namespace quarvo::utility

QUARVO_CONTROL_SERVER(quarvo::utility::ImageUtility)
