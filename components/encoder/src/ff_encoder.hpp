// FFEncoder: the video encoder class over the encoder core. One input, one prepared output
// and one running job at a time; Encode runs the job synchronously on the caller's thread,
// firing its events there while the caller's event loop keeps running. StartEncode starts
// the job early, while the input is still being written; Encode then waits for it.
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
    HRESULT put_FollowInput(VARIANT_BOOL follow) override;
    HRESULT get_FollowInput(VARIANT_BOOL* follow) override;
    HRESULT StartEncode(LONG* result) override;

  private:
    void fail(std::string text);
    void closeAll();
    // Starts the prepared plan's job; false, with no job, when nothing is prepared.
    bool startJob();
    // Fires the job's events until its final status and returns the status code.
    LONG awaitJob();
    // Drops a job started by StartEncode that Encode has not taken over: stops it and
    // waits for its worker; its events are never fired.
    void dropStartedJob();
    void fireProgress(const encoder::ProgressEvent& progress, const encoder::Rational& rate);
    void fireStatus(const encoder::StatusEvent& status);

    std::string lastError_;
    std::optional<encoder::InputSource> input_;
    LONG inputHandle_ = -1;
    LONG nextHandle_ = 1;
    std::optional<encoder::EncodePlan> plan_;
    std::string unfinishedOutput_;             // of the plan prepared last
    std::string writtenOutput_;                // by the last encoding, once complete
    std::shared_ptr<encoder::EncodeJob> job_;  // set while a job runs
    encoder::Rational jobRate_;                // the output frame rate of that job
    bool jobAwaited_ = false;                  // Encode fires that job's events
    std::int64_t framesWritten_ = 0;
    LONG mode_ = 0;
    bool followInput_ = false;
};

}  // namespace activeffmpeg
