#include "image_view.hpp"

#include "comlite-qt/window_handle.hpp"
#include "controls/class_factory.hpp"

namespace quarvo::view {

namespace {

constexpr controls::PersistedProperty kPersisted[] = {
    {DISPID_AutoRefresh, VT_BOOL}, {DISPID_ShowBorder, VT_BOOL}, {DISPID_WindowStyle, VT_I4},
    {DISPID_MaskStyle, VT_I4},     {DISPID_MaskColor, VT_UI4},   {DISPID_BackStyle, VT_I4},
    {DISPID_BackColor, VT_UI4},    {DISPID_CenterX, VT_R8},      {DISPID_CenterY, VT_R8},
    {DISPID_MousePointer, VT_I4},  {DISPID_Tracking, VT_I4},
};

constexpr controls::ControlClassInfo kClassInfo{
    "QuarvoImageView",
    "ImageView",
    CLSID_ImageView,
    LIBID_QuarvoImageViewLib,
    APPID_QuarvoImageView,
    &kImageViewInterface,
    &kImageViewEventsInterface,
    "",
    controls::kOleMiscVisible,
    false,
    kPersisted,
};

VARIANT_BOOL storedBoolean(VARIANT_BOOL value) {
    return value == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

ImageView::ImageView(IUnknown* outer) : Control(outer), backColor_(GetSysColor(COLOR_BTNFACE)) {}

ImageView::~ImageView() {
    deactivate();
}

const controls::ControlClassInfo& ImageView::classInfo() {
    return kClassInfo;
}

template <class T>
HRESULT ImageView::read(T field, T* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = field;
    return S_OK;
}

HRESULT ImageView::get_AutoRefresh(VARIANT_BOOL* value) {
    return read(autoRefresh_, value);
}
HRESULT ImageView::put_AutoRefresh(VARIANT_BOOL value) {
    autoRefresh_ = storedBoolean(value);
    return S_OK;
}
HRESULT ImageView::get_ShowBorder(VARIANT_BOOL* value) {
    return read(showBorder_, value);
}
HRESULT ImageView::put_ShowBorder(VARIANT_BOOL value) {
    showBorder_ = storedBoolean(value);
    return S_OK;
}
HRESULT ImageView::get_WindowStyle(WindowStyle* value) {
    return read(windowStyle_, value);
}
HRESULT ImageView::put_WindowStyle(WindowStyle value) {
    windowStyle_ = value;
    return S_OK;
}
HRESULT ImageView::get_MaskStyle(MaskStyle* value) {
    return read(maskStyle_, value);
}
HRESULT ImageView::put_MaskStyle(MaskStyle value) {
    maskStyle_ = value;
    return S_OK;
}
HRESULT ImageView::get_MaskColor(OLE_COLOR* value) {
    return read(maskColor_, value);
}
HRESULT ImageView::put_MaskColor(OLE_COLOR value) {
    maskColor_ = value;
    return S_OK;
}
HRESULT ImageView::get_BackStyle(BackStyle* value) {
    return read(backStyle_, value);
}
HRESULT ImageView::put_BackStyle(BackStyle value) {
    backStyle_ = value;
    return S_OK;
}
HRESULT ImageView::get_BackColor(OLE_COLOR* value) {
    return read(backColor_, value);
}
HRESULT ImageView::put_BackColor(OLE_COLOR value) {
    backColor_ = value;
    return S_OK;
}
HRESULT ImageView::get_CenterX(double* value) {
    return read(centerX_, value);
}
HRESULT ImageView::put_CenterX(double value) {
    centerX_ = value;
    return S_OK;
}
HRESULT ImageView::get_CenterY(double* value) {
    return read(centerY_, value);
}
HRESULT ImageView::put_CenterY(double value) {
    centerY_ = value;
    return S_OK;
}
HRESULT ImageView::get_Tracking(TrackType* value) {
    return read(tracking_, value);
}
HRESULT ImageView::put_Tracking(TrackType value) {
    tracking_ = value;
    return S_OK;
}
HRESULT ImageView::get_MousePointer(MousePointer* value) {
    return read(mousePointer_, value);
}
HRESULT ImageView::put_MousePointer(MousePointer value) {
    mousePointer_ = value;
    return S_OK;
}

HRESULT ImageView::draw(HDC dc, const RECT& bounds) {
    QPainter* painter = comqt::painterFromDeviceContext(dc);
    if (painter == nullptr) {
        return E_INVALIDARG;
    }
    COLORREF color = 0;
    OleTranslateColor(backColor_, nullptr, &color);
    painter->fillRect(
        QRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top),
        QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
               static_cast<int>((color >> 16) & 0xFF)));
    return S_OK;
}

HRESULT ImageView::activate(HWND parent, const RECT* position) {
    if (window_ == nullptr) {
        QWidget* host = comqt::widgetFromHandle(parent);
        if (host == nullptr) {
            return E_INVALIDARG;
        }
        window_ = new QWidget(host);
        window_->setObjectName(QStringLiteral("ImageView"));
    }
    if (position != nullptr) {
        moveWindow(*position);
    }
    window_->show();
    return S_OK;
}

void ImageView::deactivate() {
    delete window_.data();
}

void ImageView::moveWindow(const RECT& position) {
    if (window_ != nullptr) {
        window_->setGeometry(position.left, position.top, position.right - position.left,
                             position.bottom - position.top);
    }
}

HWND ImageView::window() const {
    return comqt::handleFromWidget(window_.data());
}

}  // namespace quarvo::view

QUARVO_CONTROL_SERVER(quarvo::view::ImageView)
