// The objects the main window hosts: the five image controls, the image codec and the
// video encoder, decoder and logger, created from their registered classes when the window
// loads and called only through IDispatch. The view control is activated in place inside
// its placeholder widget; the encoder's and the logger's events reach the window through
// their connection points.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "comlite/comlite.h"

class QWidget;

namespace comqt {
class ControlSite;
}

namespace mainwindow {

// The window's handlers for the events of the hosted objects.
class HostedEventHandler {
  public:
    // frames written so far; done of total (only their ratio means anything).
    virtual void FFEncoder1_Progress(int32_t frames, int64_t done, int64_t total) = 0;
    // The encoding's end: code < 0, the frames written, whether it failed, and the text.
    virtual void FFEncoder1_Status(int32_t code, int32_t frames, bool isError,
                                   const QString& message) = 0;
    virtual void FFLogger1_Log(int32_t level, const QString& source, const QString& text) = 0;

  protected:
    ~HostedEventHandler() = default;
};

class EncoderEventSink;
class LoggerEventSink;

class HostedObjects {
  public:
    HostedObjects();
    ~HostedObjects();
    HostedObjects(const HostedObjects&) = delete;
    HostedObjects& operator=(const HostedObjects&) = delete;

    // Creates every object in turn, activates the view inside `viewPlaceholder` and
    // connects the event sinks to `handler`. On the first class that cannot be created,
    // stops and returns a message that names its library and how to register it; what was
    // created stays until the destructor.
    std::optional<QString> create(QWidget* viewPlaceholder, HostedEventHandler& handler);

    IDispatch* ImageView1 = nullptr;
    IDispatch* ImageTransform1 = nullptr;
    IDispatch* ImageUtility1 = nullptr;
    IDispatch* ImagePaint1 = nullptr;
    IDispatch* ImageConvert1 = nullptr;
    IDispatch* ImageCodec = nullptr;
    IDispatch* FFEncoder1 = nullptr;
    IDispatch* FFDecoder1 = nullptr;
    IDispatch* FFLogger1 = nullptr;

  private:
    void releaseAll();

    std::unique_ptr<comqt::ControlSite> viewSite_;
    std::unique_ptr<EncoderEventSink> encoderSink_;
    std::unique_ptr<LoggerEventSink> loggerSink_;
};

}  // namespace mainwindow
