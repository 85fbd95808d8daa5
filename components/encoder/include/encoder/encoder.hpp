// Video encoder core: turns numbered bitmaps into one video file with the FFmpeg
// libraries, in process.
//
// A run goes:  OpenInput (pattern, "-r RATE -frames COUNT")  ->  PrepareOutput (output path and
// option string; validates everything and writes nothing)  ->  EncodeJob::Start (a worker
// thread encodes) while the caller's thread takes the job's events and fires them, as
// RunUntilFinished does. Each job sends progress events and exactly one final status
// event, whose code is negative.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "encoder/frame_pattern.hpp"
#include "encoder/options.hpp"
#include "encoder/result.hpp"

namespace encoder {

// Caps on outside input: frames per run, pixels per side, bytes per bitmap file.
inline constexpr std::int64_t kMaxFrames = 1'000'000;
inline constexpr std::int32_t kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = std::int64_t{8192} * 8192;
inline constexpr std::int64_t kMaxBitmapBytes = std::int64_t{1} << 30;
// Caps on the output frames a run plans from its rates: each input bitmap is shown in at
// most a minute's frames at the highest output rate (1000 per second), and a run writes at
// most kMaxOutputFrames frames in all.
inline constexpr std::int64_t kMaxOutputFramesPerBitmap = 60'000;
inline constexpr std::int64_t kMaxOutputFrames = 10'000'000;

struct InputSource {
    FramePattern pattern;
    Rational frameRate{25, 1};
    FrameSize firstFrameSize;
    std::optional<std::int64_t> givenFrameCount;  // "-frames"
    std::int64_t frameCount = 0;  // counted when opened; counted again when a job starts
    // The bitmaps after the first are still being written, each whole and in order: the
    // count is the given one, and an encoding waits for each bitmap until the input is
    // complete (EncodeJob::InputComplete).
    bool growing = false;
};

// Checks the pattern and the options, decodes the first bitmap (number 1), which must
// exist, and counts the bitmaps; a growing input must be given its count. The error text is
// meant for the user.
Result<InputSource> OpenInput(std::string_view pattern, std::string_view options,
                              bool growing = false);

// The bitmaps the input holds now: with a count given, exactly that many, and the first one
// missing is an error; else the plain files from number 1 up to the first gap, at least one.
// A growing input holds its given count.
Result<std::int64_t> CountInputFrames(const InputSource& input);

// Everything a job needs, resolved and validated by PrepareOutput.
struct EncodePlan {
    InputSource input;
    std::filesystem::path outputPath;
    // Where the encoding writes until the file is complete: a hidden name beside the output,
    // new for every plan.
    std::filesystem::path unfinishedPath;
    std::string containerName;   // FFmpeg muxer, from the output's extension
    std::string encoderName;     // FFmpeg encoder
    std::uint32_t codecTag = 0;  // 0 = the container's own tag
    std::string pixelFormat;     // FFmpeg pixel format name
    FrameSize size;              // after rounding to what the encoder accepts
    Rational sampleAspect{1, 1};
    Rational frameRate{25, 1};      // of the output; frames are repeated or dropped to fit
    std::int64_t videoBitrate = 0;  // bits per second; 0 = the encoder's default
    // Writes past this many bytes fail as on a full disk; -1 = no limit. For tests.
    std::int64_t outputByteLimit = -1;
};

// Parses the output options, picks the container by the output's extension (AVI, SWF,
// FLV, MOV, WMV, ASF, MP4, 3GP, GIF), resolves codec, pixel format, size, aspect and
// rate, and opens encoder and muxer once without writing anything, so that a job only
// fails for reasons that arise while it runs.
Result<EncodePlan> PrepareOutput(const InputSource& input, std::string_view outputPath,
                                 std::string_view options);

// Status codes of the final status event.
inline constexpr std::int32_t kStatusFinished = -1;
inline constexpr std::int32_t kStatusStopped = -2;
inline constexpr std::int32_t kStatusFailed = -3;

// Texts of the final status for the failures that the program explains to the user.
inline constexpr std::string_view kNoSpaceText =
    "av_interleaved_write_frame(): No space left on device";
inline constexpr std::string_view kInvalidParametersText =
    "transcode_init() error: Invalid argument / Invalid data found when processing input";
inline constexpr std::string_view kOutputLocationText =
    "av_interleaved_write_frame(): Invalid argument / Invalid data found when processing "
    "input";
inline constexpr std::string_view kEncoderOpenText =
    "Error while opening encoder for output stream #0:0 - maybe incorrect parameters such "
    "as bit_rate, rate, width or height";
// How the text begins of a video file that could not be made, written or named for a reason
// the system gave: the text says what failed and why, and where a complete video was kept
// when it could stay.
inline constexpr std::string_view kVideoFileLead = "The video file ";
inline constexpr std::string_view kFinishedText = "Encoding finished";
inline constexpr std::string_view kStoppedText = "Encoding stopped";

// Output frames written so far and in all; the ratio reaches 1 when every frame is in.
struct ProgressEvent {
    std::int64_t done = 0;
    std::int64_t total = 0;
};

struct StatusEvent {
    std::int32_t code = 0;  // negative: the job has ended
    bool isError = false;
    std::string message;
    // The file written, once the video is complete: the plan's output path, or the next free
    // choice of it (encoder/output_names.hpp) when that was taken by then, or the name it was
    // kept under when it could take none of them. Empty otherwise.
    std::filesystem::path written;
};

using EncoderEvent = std::variant<ProgressEvent, StatusEvent>;

// One encoding on a worker thread. Events wait in a queue until the caller's thread takes
// them; consecutive progress events are merged, so the queue stays short.
class EncodeJob {
  public:
    static std::shared_ptr<EncodeJob> Start(EncodePlan plan);
    ~EncodeJob();  // requests a stop and waits for the worker
    EncodeJob(const EncodeJob&) = delete;
    EncodeJob& operator=(const EncodeJob&) = delete;

    // Thread-safe. The worker stops within about a second, removes the file it was writing
    // and sends the status kStatusStopped; a stop that comes once every frame is in finds the
    // video complete, and the job finishes.
    void RequestStop();
    // Thread-safe. The growing input's bitmaps are all written: a bitmap missing now is
    // missing for good.
    void InputComplete();
    // Waits until an event is queued or the worker has ended, at most `timeout`; true
    // when there is something to take.
    bool WaitForEvents(std::chrono::milliseconds timeout);
    // Waits until the worker has ended (its output file is complete or removed and its
    // final status is queued), at most `timeout`; true when it has. Events stay queued.
    bool WaitForEnd(std::chrono::milliseconds timeout);
    std::vector<EncoderEvent> TakeEvents();
    // True once the final status has been taken.
    bool Finished() const;

    struct Shared;

  private:
    explicit EncodeJob(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

// The synchronous run: fires every event on the calling thread, calls `pump` between
// waits of up to `wait` (so a window stays responsive and a Stop button can call
// RequestStop), and returns the final status once it has been fired.
StatusEvent RunUntilFinished(EncodeJob& job, const std::function<void(const EncoderEvent&)>& fire,
                             const std::function<void()>& pump,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(10));

}  // namespace encoder
