/*
 * Connects the window to the encoder's and the logger's connection points. Each incoming event
 * converts its COM arguments (BSTR, VARIANT_BOOL) into Qt and C++ types and hands them to the
 * window's handler.
 */
#include "EventSinks.hpp"

#include <QString>

namespace mainwindow {

namespace {

// A null BSTR gives a null QString. The length comes from SysStringLen rather than a terminator,
// so every stored character is kept.
QString FromBstr(BSTR text) {
    return text == nullptr ? QString()
                           : QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}

}  // namespace

bool Advice::connect(IUnknown* source, const IID& events, IUnknown* sink) {
    // Any earlier advice is undone first, so calling connect again never leaves two live advices.
    disconnect();
    IConnectionPointContainer* container = nullptr;
    if (source == nullptr || FAILED(source->QueryInterface(IID_IConnectionPointContainer,
                                                           reinterpret_cast<void**>(&container)))) {
        return false;
    }
    container->FindConnectionPoint(events, &point_);
    container->Release();
    // A null point_ counts as the source lacking this events interface.
    if (point_ == nullptr) {
        return false;
    }
    if (FAILED(point_->Advise(sink, &cookie_))) {
        // The point is dropped on a failed Advise so that disconnect never calls Unadvise with a
        // cookie that was never granted.
        point_->Release();
        point_ = nullptr;
        return false;
    }
    return true;
}

void Advice::disconnect() {
    if (point_ != nullptr) {
        point_->Unadvise(cookie_);
        point_->Release();
        point_ = nullptr;
    }
}

// ---- the encoder's events ---------------------------------------------------------------

HRESULT EncoderEventSink::Progress(LONG frames, LONGLONG done, LONGLONG total) {
    handler_.FFEncoder1_Progress(frames, done, total);
    return S_OK;
}

HRESULT EncoderEventSink::Status(LONG code, LONG frames, VARIANT_BOOL isError, BSTR message) {
    // Any nonzero VARIANT_BOOL counts as an error, not just VARIANT_TRUE.
    handler_.FFEncoder1_Status(code, frames, isError != VARIANT_FALSE, FromBstr(message));
    return S_OK;
}

// ---- the logger's event ----------------------------------------------------------------

HRESULT LoggerEventSink::Log(LONG level, BSTR source, BSTR text) {
    handler_.FFLogger1_Log(level, FromBstr(source), FromBstr(text));
    return S_OK;
}

}  // namespace mainwindow
