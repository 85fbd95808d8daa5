#include "ff_encoder.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "comlite/utf.hpp"
#include "log_hub.hpp"

namespace activeffmpeg {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSource = "FFEncoder";
constexpr std::string_view kNothingPrepared =
    "No output is prepared: open the input and the output before encoding.";
constexpr std::string_view kAlreadyEncoding = "An encoding is already running.";
constexpr std::string_view kHandleNotOpen = "The input handle is not open.";
constexpr std::string_view kNulInText = "The text contains a NUL character.";
// How long Stop(True) waits for the worker to end; it stops within about a
// second, so this only bounds a worker that hangs.
constexpr auto kStopWaitLimit = 5s;

// A BSTR's whole text (its length, not its first NUL); nothing when it holds a NUL, which
// would silently cut a path or an option string short.
std::optional<std::string> textOf(BSTR text) {
    const std::u16string_view view(text != nullptr ? text : u"", SysStringLen(text));
    if (view.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    return com::utf16ToUtf8(view);
}

BSTR allocText(std::string_view text) {
    const std::u16string wide = com::utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A text property's value in a new BSTR of the caller's.
HRESULT textResult(std::string_view text, BSTR* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = allocText(text);
    return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Lets the caller's window repaint and take clicks (a Stop button) while Encode waits.
void pumpCallerEvents() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Output frames as microseconds of video at `rate`; the same count always gives the same
// value, so done / total is exactly 1 at the end.
LONGLONG microseconds(std::int64_t frames, const encoder::Rational& rate) {
    if (rate.num <= 0 || rate.den <= 0 || frames <= 0) {
        return 0;
    }
    const double value = std::round(static_cast<double>(frames) * 1e6 *
                                    static_cast<double>(rate.den) / static_cast<double>(rate.num));
    return static_cast<LONGLONG>(std::min(value, 9.0e18));
}

LONG clampToLong(std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<LONG>::max()));
}

VARIANT longArg(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Holds a reference for the length of a call that runs the caller's event loop, in which
// the caller may release the object.
class KeepAlive {
  public:
    explicit KeepAlive(IUnknown* object) : object_(object) { object_->AddRef(); }
    ~KeepAlive() { object_->Release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

  private:
    IUnknown* object_;
};

}  // namespace

FFEncoder::~FFEncoder() = default;

HRESULT FFEncoder::get_Ready(VARIANT_BOOL* ready) {
    if (ready == nullptr) {
        return E_POINTER;
    }
    *ready = VARIANT_TRUE;
    return S_OK;
}

HRESULT FFEncoder::LoadLibraries(BSTR*, VARIANT_BOOL* loaded) {
    if (loaded == nullptr) {
        return E_POINTER;
    }
    *loaded = VARIANT_TRUE;
    return S_OK;
}

HRESULT FFEncoder::get_LastError(BSTR* text) {
    return textResult(lastError_, text);
}

HRESULT FFEncoder::Stop(VARIANT_BOOL waitForEnd) {
    if (job_ == nullptr) {
        return S_OK;
    }
    job_->RequestStop();
    if (waitForEnd != VARIANT_FALSE) {
        job_->WaitForEnd(kStopWaitLimit);
    }
    return S_OK;
}

HRESULT FFEncoder::CloseOutput() {
    if (job_ != nullptr) {
        job_->RequestStop();
    }
    dropStartedJob();
    closeAll();
    return S_OK;
}

HRESULT FFEncoder::OpenInput(BSTR pattern, BSTR options, LONG* handle) {
    if (handle == nullptr) {
        return E_POINTER;
    }
    *handle = -1;
    if (job_ != nullptr) {
        fail(std::string(kAlreadyEncoding));
        return S_OK;
    }
    closeAll();
    lastError_.clear();
    const auto patternText = textOf(pattern);
    const auto optionText = textOf(options);
    if (!patternText || !optionText) {
        fail(std::string(kNulInText));
        return S_OK;
    }
    try {
        auto opened = encoder::OpenInput(*patternText, *optionText, followInput_);
        if (!opened) {
            fail(opened.error());
            return S_OK;
        }
        input_ = std::move(opened).value();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    inputHandle_ = nextHandle_;
    nextHandle_ = nextHandle_ == std::numeric_limits<LONG>::max() ? 1 : nextHandle_ + 1;
    *handle = inputHandle_;
    return S_OK;
}

HRESULT FFEncoder::OpenOutput(LONG* input, BSTR path, BSTR options, LONG* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = -1;
    if (job_ != nullptr) {
        fail(std::string(kAlreadyEncoding));
        return S_OK;
    }
    plan_.reset();
    lastError_.clear();
    writtenOutput_.clear();
    if (input == nullptr || !input_ || *input != inputHandle_) {
        fail(std::string(kHandleNotOpen));
        return S_OK;
    }
    const auto pathText = textOf(path);
    const auto optionText = textOf(options);
    if (!pathText || !optionText) {
        fail(std::string(kNulInText));
        return S_OK;
    }
    try {
        auto prepared = encoder::PrepareOutput(*input_, *pathText, *optionText);
        if (!prepared) {
            fail(prepared.error());
            return S_OK;
        }
        plan_ = std::move(prepared).value();
        unfinishedOutput_ = plan_->unfinishedPath.string();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *result = 0;
    return S_OK;
}

HRESULT FFEncoder::CloseInput(LONG* input) {
    if (input != nullptr && input_ && *input == inputHandle_) {
        closeAll();
        *input = -1;
    }
    return S_OK;
}

HRESULT FFEncoder::Encode(LONG, LONG* status) {
    if (status == nullptr) {
        return E_POINTER;
    }
    if (job_ != nullptr && jobAwaited_) {
        // A second encoding cannot start inside the first one's events; no status is sent,
        // since the running encoding sends the one the caller waits for.
        *status = FFStatusFailed;
        fail(std::string(kAlreadyEncoding));
        return S_OK;
    }
    KeepAlive keepAlive(static_cast<IFFEncoder*>(this));
    if (job_ == nullptr) {
        lastError_.clear();
        writtenOutput_.clear();
        framesWritten_ = 0;
    }
    try {
        if (job_ == nullptr && !startJob()) {
            fireStatus({encoder::kStatusFailed, true, std::string(kNothingPrepared), {}});
            *status = FFStatusFailed;
            return S_OK;
        }
        *status = awaitJob();
    } catch (const std::exception& error) {
        job_.reset();
        fireStatus(
            {encoder::kStatusFailed, true, std::string("Encoding failed: ") + error.what(), {}});
        *status = FFStatusFailed;
    }
    return S_OK;
}

HRESULT FFEncoder::StartEncode(LONG* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = -1;
    if (job_ != nullptr) {
        fail(std::string(kAlreadyEncoding));
        return S_OK;
    }
    lastError_.clear();
    writtenOutput_.clear();
    framesWritten_ = 0;
    try {
        if (!startJob()) {
            fail(std::string(kNothingPrepared));
            return S_OK;
        }
    } catch (const std::exception& error) {
        fail(std::string("Encoding failed: ") + error.what());
        return S_OK;
    }
    *result = 0;
    return S_OK;
}

HRESULT FFEncoder::Unload() {
    if (job_ != nullptr) {
        job_->RequestStop();
    }
    dropStartedJob();
    closeAll();
    return S_OK;
}

HRESULT FFEncoder::put_Mode(LONG mode) {
    mode_ = mode;
    return S_OK;
}

HRESULT FFEncoder::get_Mode(LONG* mode) {
    if (mode == nullptr) {
        return E_POINTER;
    }
    *mode = mode_;
    return S_OK;
}

HRESULT FFEncoder::get_UnfinishedOutput(BSTR* path) {
    return textResult(unfinishedOutput_, path);
}

HRESULT FFEncoder::get_WrittenOutput(BSTR* path) {
    return textResult(writtenOutput_, path);
}

HRESULT FFEncoder::put_FollowInput(VARIANT_BOOL follow) {
    followInput_ = follow != VARIANT_FALSE;
    if (!followInput_ && job_ != nullptr) {
        job_->InputComplete();
    }
    return S_OK;
}

HRESULT FFEncoder::get_FollowInput(VARIANT_BOOL* follow) {
    if (follow == nullptr) {
        return E_POINTER;
    }
    *follow = followInput_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

void FFEncoder::fail(std::string text) {
    lastError_ = std::move(text);
    log_hub::send(FFLogError, kSource, lastError_);
}

void FFEncoder::closeAll() {
    plan_.reset();
    input_.reset();
    inputHandle_ = -1;
}

bool FFEncoder::startJob() {
    if (!plan_) {
        return false;
    }
    encoder::EncodePlan plan = std::move(*plan_);
    plan_.reset();  // a plan encodes once: a second encoding needs a new OpenOutput
    plan.input.growing = plan.input.growing && followInput_;
    jobRate_ = plan.frameRate;
    jobAwaited_ = false;
    job_ = encoder::EncodeJob::Start(std::move(plan));
    return true;
}

LONG FFEncoder::awaitJob() {
    // The local reference keeps the job alive if a handler drops the member meanwhile.
    std::shared_ptr<encoder::EncodeJob> job = job_;
    jobAwaited_ = true;
    const encoder::Rational rate = jobRate_;
    const encoder::StatusEvent final = encoder::RunUntilFinished(
        *job,
        [&](const encoder::EncoderEvent& event) {
            if (const auto* progress = std::get_if<encoder::ProgressEvent>(&event)) {
                fireProgress(*progress, rate);
            } else {
                // The job has ended: handlers of the final status may open the next run.
                if (job_ == job) {
                    job_.reset();
                }
                fireStatus(std::get<encoder::StatusEvent>(event));
            }
        },
        pumpCallerEvents);
    if (job_ == job) {
        job_.reset();
    }
    return final.code;
}

void FFEncoder::dropStartedJob() {
    if (job_ != nullptr && !jobAwaited_) {
        job_.reset();  // stops the job and waits for its worker
    }
}

void FFEncoder::fireProgress(const encoder::ProgressEvent& progress,
                             const encoder::Rational& rate) {
    framesWritten_ = progress.done;
    VARIANT args[3];
    for (VARIANT& arg : args) {
        VariantInit(&arg);
    }
    args[0].vt = VT_I8;  // dispatch order: last argument first
    args[0].llVal = microseconds(progress.total, rate);
    args[1].vt = VT_I8;
    args[1].llVal = microseconds(progress.done, rate);
    args[2] = longArg(clampToLong(progress.done));
    events()->fire(DISPID_Progress, args);
}

void FFEncoder::fireStatus(const encoder::StatusEvent& status) {
    writtenOutput_ = status.written.string();  // named before the handlers run
    if (status.isError) {
        fail(status.message);
    } else {
        log_hub::send(FFLogInfo, kSource, status.message);
    }
    VARIANT args[4];
    for (VARIANT& arg : args) {
        VariantInit(&arg);
    }
    args[0].vt = VT_BSTR;  // dispatch order: last argument first
    args[0].bstrVal = allocText(status.message);
    args[1].vt = VT_BOOL;
    args[1].boolVal = status.isError ? VARIANT_TRUE : VARIANT_FALSE;
    args[2] = longArg(clampToLong(framesWritten_));
    args[3] = longArg(status.code);
    events()->fire(DISPID_Status, args);
    VariantClear(&args[0]);
}

}  // namespace activeffmpeg
