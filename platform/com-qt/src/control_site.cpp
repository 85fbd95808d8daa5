/*
 * Embeds one control in a placeholder widget and keeps it sized to that widget. attach gives the
 * control this object as client and in-place site, sets its extent, and activates it in place with
 * the placeholder as parent window. The event filter installed in the constructor then calls
 * followPlaceholder on every resize. detach runs from the destructor and at the start of attach,
 * and it deactivates the control before clearing the site. AddRef and Release only count, so the
 * owner alone decides how long the site lives.
 */
#include "comlite-qt/control_site.hpp"

#include <QEvent>

#include "comlite-qt/window_handle.hpp"

namespace comqt {

namespace {

constexpr int kHimetricPerInch = 2540;

}  // namespace

// The result is pixels times 2540 over the screen's pixels per inch. At 96 per inch, 200 pixels
// give 508000 / 96 = 5291.67, which rounds to 5292.
SIZEL himetricFromPixels(int width, int height) {
    return {MulDiv(width, kHimetricPerInch, GetScreenLogPixels(LOGPIXELSX)),
            MulDiv(height, kHimetricPerInch, GetScreenLogPixels(LOGPIXELSY))};
}

ControlSite::ControlSite(QWidget* placeholder) : placeholder_(placeholder) {
    placeholder->installEventFilter(this);
}

ControlSite::~ControlSite() {
    detach();
}

HRESULT ControlSite::attach(IUnknown* control) {
    // Any earlier control is let go first, so the site holds at most one control.
    detach();
    if (control == nullptr || placeholder_ == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object_));
    if (FAILED(hr)) {
        // Clearing the slot after a failed query keeps attached() false.
        object_ = nullptr;
        return hr;
    }
    hr = control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace_));
    if (FAILED(hr)) {
        inPlace_ = nullptr;
        // object_ is held by now, so detach releases it. inPlace_ was cleared, so no deactivation
        // is attempted.
        detach();
        return hr;
    }
    auto* site = static_cast<IOleClientSite*>(this);
    // The site is set before activation so the control can call back into it during DoVerb.
    object_->SetClientSite(site);
    SIZEL extent = himetricFromPixels(placeholder_->width(), placeholder_->height());
    object_->SetExtent(DVASPECT_CONTENT, &extent);
    const RECT position = placeholderRect();
    hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0,
                         handleFromWidget(placeholder_.data()), &position);
    if (FAILED(hr)) {
        detach();
        return hr;
    }
    return S_OK;
}

void ControlSite::detach() {
    if (inPlace_ != nullptr) {
        // Deactivation comes before SetClientSite(nullptr), while the control can still reach the
        // site.
        inPlace_->InPlaceDeactivate();
        inPlace_->Release();
        inPlace_ = nullptr;
    }
    if (object_ != nullptr) {
        object_->SetClientSite(nullptr);
        object_->Release();
        object_ = nullptr;
    }
}

QWidget* ControlSite::controlWindow() const {
    HWND window = nullptr;
    if (inPlace_ == nullptr || FAILED(inPlace_->GetWindow(&window))) {
        return nullptr;
    }
    return widgetFromHandle(window);
}

bool ControlSite::eventFilter(QObject* watched, QEvent* event) {
    if (watched == placeholder_ && event->type() == QEvent::Resize) {
        followPlaceholder();
    }
    return QObject::eventFilter(watched, event);
}

void ControlSite::followPlaceholder() {
    if (object_ == nullptr || placeholder_ == nullptr) {
        return;
    }
    SIZEL extent = himetricFromPixels(placeholder_->width(), placeholder_->height());
    object_->SetExtent(DVASPECT_CONTENT, &extent);
    if (inPlace_ != nullptr) {
        const RECT position = placeholderRect();
        // Position and clip are both the whole placeholder at 0,0, which is also what
        // GetWindowContext reports.
        inPlace_->SetObjectRects(&position, &position);
    }
}

RECT ControlSite::placeholderRect() const {
    if (placeholder_ == nullptr) {
        return {0, 0, 0, 0};
    }
    return {0, 0, placeholder_->width(), placeholder_->height()};
}

HRESULT ControlSite::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IUnknown and IOleClientSite share one base pointer, which gives the site a single identity.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT ControlSite::GetContainer(IOleContainer** container) {
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}

HRESULT ControlSite::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = handleFromWidget(placeholder_.data());
    return *window != nullptr ? S_OK : E_FAIL;
}

HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                      RECT* position, RECT* clip, OLEINPLACEFRAMEINFO*) {
    if (frame != nullptr) {
        *frame = nullptr;
    }
    if (document != nullptr) {
        *document = nullptr;
    }
    if (position != nullptr) {
        *position = placeholderRect();
    }
    if (clip != nullptr) {
        *clip = placeholderRect();
    }
    return S_OK;
}

HRESULT ControlSite::OnPosRectChange(const RECT*) {
    // The requested rectangle is ignored, and the placeholder's rectangle is imposed again.
    if (inPlace_ != nullptr) {
        const RECT position = placeholderRect();
        inPlace_->SetObjectRects(&position, &position);
    }
    return S_OK;
}

}  // namespace comqt
