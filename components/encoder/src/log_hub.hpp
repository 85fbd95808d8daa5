// The library's loggers: every logger object is listed here while it lives, so that the
// library's other objects can pass their texts to the program through the loggers' Log
// events.
#pragma once

#include <cstdint>
#include <string_view>

namespace activeffmpeg {

class LogReceiver {
  public:
    // Fires the Log event when the logger is enabled and its level admits `level`.
    virtual void receive(std::int32_t level, std::string_view source, std::string_view text) = 0;
    virtual void hold() = 0;   // AddRef
    virtual void letGo() = 0;  // Release

  protected:
    ~LogReceiver() = default;
};

namespace log_hub {

void attach(LogReceiver* receiver);
void detach(LogReceiver* receiver);
// Sends the text to every listed logger, on the calling thread.
void send(std::int32_t level, std::string_view source, std::string_view text);

}  // namespace log_hub

}  // namespace activeffmpeg
