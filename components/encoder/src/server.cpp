// The library's classes and its four exported entry points.
#include "comlite-server/component_server.hpp"
#include "ff_encoder.hpp"
#include "ff_support_classes.hpp"

namespace {

// Lists the three classes the library serves, each as a class identifier, a program identifier, a
// display name and a factory, and passes the table as a read-only span to QUARVO_COMPONENT_SERVER.
const comserver::ComponentClass kClasses[] = {
    {activeffmpeg::CLSID_FFEncoder, activeffmpeg::kEncoderProgId, "FFEncoder Class",
     &activeffmpeg::FFEncoder::create},
    {activeffmpeg::CLSID_FFDecoder, activeffmpeg::kDecoderProgId, "FFDecoder Class",
     &activeffmpeg::FFDecoder::create},
    {activeffmpeg::CLSID_FFLogger, activeffmpeg::kLoggerProgId, "FFLogger Class",
     &activeffmpeg::FFLogger::create},
};

}  // namespace

QUARVO_COMPONENT_SERVER(std::span<const comserver::ComponentClass>(kClasses))
