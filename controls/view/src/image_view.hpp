// The ImageView control object: a windowed control that shows an image in its host.
#pragma once

#include <QPointer>
#include <QWidget>

#include "controls/control_base.hpp"
#include "quarvo/ImageViewLib.hpp"

namespace quarvo::view {

class ImageView final : public controls::Control<ImageView, IImageView> {
  public:
    explicit ImageView(IUnknown* outer);
    ~ImageView() override;

    static const controls::ControlClassInfo& classInfo();

    HRESULT get_AutoRefresh(VARIANT_BOOL* value) override;
    HRESULT put_AutoRefresh(VARIANT_BOOL value) override;
    HRESULT get_ShowBorder(VARIANT_BOOL* value) override;
    HRESULT put_ShowBorder(VARIANT_BOOL value) override;
    HRESULT get_WindowStyle(WindowStyle* value) override;
    HRESULT put_WindowStyle(WindowStyle value) override;
    HRESULT get_MaskStyle(MaskStyle* value) override;
    HRESULT put_MaskStyle(MaskStyle value) override;
    HRESULT get_MaskColor(OLE_COLOR* value) override;
    HRESULT put_MaskColor(OLE_COLOR value) override;
    HRESULT get_BackStyle(BackStyle* value) override;
    HRESULT put_BackStyle(BackStyle value) override;
    HRESULT get_BackColor(OLE_COLOR* value) override;
    HRESULT put_BackColor(OLE_COLOR value) override;
    HRESULT get_CenterX(double* value) override;
    HRESULT put_CenterX(double value) override;
    HRESULT get_CenterY(double* value) override;
    HRESULT put_CenterY(double value) override;
    HRESULT get_Tracking(TrackType* value) override;
    HRESULT put_Tracking(TrackType value) override;
    HRESULT get_MousePointer(MousePointer* value) override;
    HRESULT put_MousePointer(MousePointer value) override;

    // Frame hooks: the control's window lives inside the host's widget.
    HRESULT draw(HDC dc, const RECT& bounds);
    HRESULT activate(HWND parent, const RECT* position);
    void deactivate();
    void moveWindow(const RECT& position);
    HWND window() const;

  private:
    template <class T>
    static HRESULT read(T field, T* value);

    VARIANT_BOOL autoRefresh_ = VARIANT_TRUE;
    VARIANT_BOOL showBorder_ = VARIANT_TRUE;
    WindowStyle windowStyle_ = WindowStyleClient;
    MaskStyle maskStyle_ = MaskStyleDotsDense;
    OLE_COLOR maskColor_ = 0x000000FF;
    BackStyle backStyle_ = BackStyleSolid;
    OLE_COLOR backColor_;
    double centerX_ = 0.0;
    double centerY_ = 0.0;
    TrackType tracking_ = TrackTypeNone;
    MousePointer mousePointer_ = ccDefault;
    QPointer<QWidget> window_;
};

}  // namespace quarvo::view
