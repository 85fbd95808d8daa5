// FFDecoder and FFLogger, the encoder's companion classes.
#pragma once

#include "comlite-server/dispatch_object.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "log_hub.hpp"

namespace activeffmpeg {

// Decodes nothing in this build: the program only closes and releases it at unload.
class FFDecoder final : public comserver::DispatchObject<FFDecoder, IFFDecoder> {
  public:
    static const com::InterfaceInfo& dispatchInfo() { return kFFDecoderInterface; }
    static const com::InterfaceInfo* eventInfo() { return nullptr; }

    HRESULT Close() override { return S_OK; }
    HRESULT Unload() override { return S_OK; }
};

// Fires Log for the texts the library's encoders report, while enabled.
class FFLogger final : public comserver::DispatchObject<FFLogger, IFFLogger>, private LogReceiver {
  public:
    static const com::InterfaceInfo& dispatchInfo() { return kFFLoggerInterface; }
    static const com::InterfaceInfo* eventInfo() { return &kFFLoggerEventsInterface; }

    FFLogger();
    ~FFLogger() override;

    HRESULT put_Level(LONG level) override;
    HRESULT get_Level(LONG* level) override;
    HRESULT put_Enabled(VARIANT_BOOL enabled) override;
    HRESULT get_Enabled(VARIANT_BOOL* enabled) override;

  private:
    void receive(std::int32_t level, std::string_view source, std::string_view text) override;
    void hold() override { AddRef(); }
    void letGo() override { Release(); }

    LONG level_ = FFLogInfo;
    bool enabled_ = true;
};

}  // namespace activeffmpeg
