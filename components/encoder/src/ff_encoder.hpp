// FFEncoder: the video encoder class over the encoder core. One input, one prepared output
// and one running job at a time; Encode runs the job synchronously on the caller's thread,
// firing its events there while the caller's event loop keeps running.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "comlite-server/dispatch_object.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "encoder/encoder.hpp"

namespace activeffmpeg {

class FFEncoder final : public comserver::DispatchObject<FFEncoder, IFFEncoder> {
  public:
    static const com::InterfaceInfo& dispatchInfo() { return kFFEncoderInterface; }
    static const com::InterfaceInfo* eventInfo() { return &kFFEncoderEventsInterface; }

    ~FFEncoder() override;

    HRESULT get_Ready(VARIANT_BOOL* ready) override;
    HRESULT LoadLibraries(BSTR* libsFolder, VARIANT_BOOL* loaded) override;
    HRESULT get_LastError(BSTR* text) override;
    HRESULT Stop(VARIANT_BOOL waitForEnd) override;
    HRESULT CloseOutput() override;
    HRESULT OpenInput(BSTR pattern, BSTR options, LONG* handle) override;
    HRESULT OpenOutput(LONG* input, BSTR path, BSTR options, LONG* result) override;
    HRESULT CloseInput(LONG* input) override;
    HRESULT Encode(LONG reserved, LONG* status) override;
    HRESULT Unload() override;
    HRESULT put_Mode(LONG mode) override;
    HRESULT get_Mode(LONG* mode) override;
    HRESULT get_UnfinishedOutput(BSTR* path) override;
    HRESULT get_WrittenOutput(BSTR* path) override;

  private:
    void fail(std::string text);
    void closeAll();
    LONG runJob(encoder::EncodePlan plan);
    void fireProgress(const encoder::ProgressEvent& progress, const encoder::Rational& rate);
    void fireStatus(const encoder::StatusEvent& status);

    std::string lastError_;
    std::optional<encoder::InputSource> input_;
    LONG inputHandle_ = -1;
    LONG nextHandle_ = 1;
    std::optional<encoder::EncodePlan> plan_;
    std::string unfinishedOutput_;             // of the plan prepared last
    std::string writtenOutput_;                // by the last encoding, once complete
    std::shared_ptr<encoder::EncodeJob> job_;  // set while Encode runs
    std::int64_t framesWritten_ = 0;
    LONG mode_ = 0;
};

}  // namespace activeffmpeg
