// A container site for a windowed control inside a host widget: the control's client site
// and in-place site. The control's window lives inside the placeholder widget; the site
// keeps the control's extent and object rectangle equal to the placeholder's size, the only
// way the host moves and sizes it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "comlite/interfaces.hpp"

struct IOleContainer;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;

// The container side of embedding, in the documented slot order.
struct IOleClientSite : IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT GetContainer(IOleContainer** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};

struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                     RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) = 0;
    virtual HRESULT Scroll(SIZEL extent) = 0;
    virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(const RECT* position) = 0;
};

namespace comqt {

inline constexpr IID IID_IOleInPlaceSite = {
    0x00000119, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Extents are in HIMETRIC (0.01 mm) on a screen of 96 pixels per inch.
SIZEL himetricFromPixels(int width, int height);

class ControlSite final : public QObject, private IOleClientSite, private IOleInPlaceSite {
  public:
    // Watches the placeholder's size; the placeholder must outlive the site.
    explicit ControlSite(QWidget* placeholder);
    ~ControlSite() override;
    ControlSite(const ControlSite&) = delete;
    ControlSite& operator=(const ControlSite&) = delete;

    // Hands the control this site, gives it the placeholder's size as its extent and
    // activates it in place inside the placeholder. S_OK, or the result of the call that
    // failed (the control is then let go again).
    HRESULT attach(IUnknown* control);
    // Deactivates the control, takes the site back from it and lets it go.
    void detach();
    bool attached() const { return object_ != nullptr; }

    // The control's window inside the placeholder, or null.
    QWidget* controlWindow() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Extent and object rectangle := the placeholder's size, at its top left corner.
    void followPlaceholder();
    RECT placeholderRect() const;

    // ---- IUnknown (one identity for both site interfaces) --------------------------------
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override { return --references_; }

    // ---- IOleClientSite -------------------------------------------------------------------
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT GetContainer(IOleContainer** container) override;
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    // ---- IOleWindow, IOleInPlaceSite ------------------------------------------------------
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnUIActivate() override { return S_OK; }
    HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                             RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT Scroll(SIZEL) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT DiscardUndoState() override { return S_OK; }
    HRESULT DeactivateAndUndo() override { return S_OK; }
    // The host decides where the control sits: a request is answered with the
    // placeholder's rectangle.
    HRESULT OnPosRectChange(const RECT*) override;

    QPointer<QWidget> placeholder_;
    IOleObject* object_ = nullptr;
    IOleInPlaceObject* inPlace_ = nullptr;
    ULONG references_ = 0;
};

}  // namespace comqt
