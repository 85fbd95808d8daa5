/*
 * Keeps the last error-level FFmpeg log line per thread so error texts can add the library's own
 * reason. InstallLogCapture sets the callback once; a caller clears the message, makes a library
 * call, then wraps its reason with WithLibraryMessage.
 */
#include "av_support.hpp"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace encoder::detail {
namespace {

// Per thread, so a line logged on one thread never shows in another thread's error text.
thread_local std::string lastMessage;

void CaptureLog(void* /*object*/, int level, const char* format, va_list args) {
    // Lower levels are more severe, so only errors and worse are kept.
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text(line);
    // A line of only newlines or blanks leaves the earlier message in place.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (!text.empty()) {
        lastMessage = std::move(text);
    }
}

}  // namespace

void InstallLogCapture() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(CaptureLog); });
}

void ClearLastLibraryMessage() {
    lastMessage.clear();
}

std::string LastLibraryMessage() {
    return lastMessage;
}

std::string ErrorText(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

std::string WithLibraryMessage(const std::string& reason) {
    const std::string message = LastLibraryMessage();
    return message.empty() ? reason : reason + " (" + message + ")";
}

}  // namespace encoder::detail
