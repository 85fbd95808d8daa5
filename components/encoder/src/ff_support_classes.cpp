/*
 * Keeps a process-wide list of live loggers, passes each sent text to them, and turns a received
 * text into a Log event. An FFLogger attaches itself in its constructor and detaches in its
 * destructor. send copies the list under a mutex and gives each copied logger a reference before
 * the lock is released. It then calls each logger's receive outside the lock and releases the
 * reference afterwards. Filtering by the enabled flag and the level happens in receive, on the
 * thread that called send.
 */
#include "ff_support_classes.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "comlite/utf.hpp"

namespace activeffmpeg {

namespace log_hub {
namespace {

// A function-local static, so the mutex exists before the first attach, whatever the order of
// static initialisation.
std::mutex& listMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<LogReceiver*>& receivers() {
    static std::vector<LogReceiver*> list;
    return list;
}

}  // namespace

void attach(LogReceiver* receiver) {
    std::lock_guard lock(listMutex());
    receivers().push_back(receiver);
}

void detach(LogReceiver* receiver) {
    std::lock_guard lock(listMutex());
    std::erase(receivers(), receiver);
}

void send(std::int32_t level, std::string_view source, std::string_view text) {
    // The loggers are called outside the lock: a Log handler may create or release loggers.
    std::vector<LogReceiver*> snapshot;
    {
        std::lock_guard lock(listMutex());
        // Each copied logger gets its reference while the list lock is still held; letGo drops it
        // only after that logger's receive has returned.
        snapshot = receivers();
        for (LogReceiver* receiver : snapshot) {
            receiver->hold();
        }
    }
    for (LogReceiver* receiver : snapshot) {
        receiver->receive(level, source, text);
        receiver->letGo();
    }
}

}  // namespace log_hub

FFLogger::FFLogger() {
    log_hub::attach(this);
}

FFLogger::~FFLogger() {
    log_hub::detach(this);
}

HRESULT FFLogger::put_Level(LONG level) {
    level_ = level;
    return S_OK;
}

HRESULT FFLogger::get_Level(LONG* level) {
    if (level == nullptr) {
        return E_POINTER;
    }
    *level = level_;
    return S_OK;
}

HRESULT FFLogger::put_Enabled(VARIANT_BOOL enabled) {
    enabled_ = enabled != VARIANT_FALSE;
    return S_OK;
}

HRESULT FFLogger::get_Enabled(VARIANT_BOOL* enabled) {
    if (enabled == nullptr) {
        return E_POINTER;
    }
    *enabled = enabled_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

void FFLogger::receive(std::int32_t level, std::string_view source, std::string_view text) {
    // A text passes only when its level is at most the logger's level and above FFLogQuiet; a text
    // whose level is greater than level_ is dropped.
    if (!enabled_ || level > level_ || level <= FFLogQuiet) {
        return;
    }
    // Texts arrive as UTF-8 and are widened to UTF-16 for the BSTR arguments.
    const std::u16string wideSource = com::utf8ToUtf16(source);
    const std::u16string wideText = com::utf8ToUtf16(text);
    VARIANT args[3];
    for (VARIANT& arg : args) {
        VariantInit(&arg);
    }
    args[0].vt = VT_BSTR;  // dispatch order: last argument first
    args[0].bstrVal = SysAllocStringLen(wideText.data(), static_cast<UINT>(wideText.size()));
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocStringLen(wideSource.data(), static_cast<UINT>(wideSource.size()));
    args[2].vt = VT_I4;
    args[2].lVal = level;
    events()->fire(DISPID_Log, args);
    // Only the two BSTR arguments own memory; the VT_I4 level needs no clearing.
    VariantClear(&args[0]);
    VariantClear(&args[1]);
}

}  // namespace activeffmpeg
