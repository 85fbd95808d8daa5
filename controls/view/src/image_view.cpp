/*
 * Holds the ImageView control's image, mask and properties and turns each change into a redraw
 * through updateView. SetImage copies the caller's 4-channel array into pixels_, or resamples it
 * when the aspect applies. SetMask then adds one byte for each display pixel. displayImage and
 * look gather this state for renderView, which GetScreen also uses to fill a new array the size of
 * the window. Each change to pixels or mask increments imageGeneration_. It is preceded by
 * settlePicture or settleBeforeImageChange, so a pending picture is made from what it was asked
 * for. The frame hooks create, place and tear down the Qt window inside the host's widget.
 */
#include "image_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "comlite-qt/window_handle.hpp"
#include "comlite-server/byte_array.hpp"
#include "comlite-server/safearray_out.hpp"
#include "controls/control_server.hpp"
#include "image_exchange.hpp"
#include "view_cursors.hpp"

namespace quarvo::view {

namespace {

// The properties saved with the control and their variant types. Zoom, Aspect and AutoTracking are
// not among them.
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

// Any value other than VARIANT_TRUE is stored as VARIANT_FALSE, so 1 reads back as false and
// getters only ever return the two standard values.
VARIANT_BOOL storedBoolean(VARIANT_BOOL value) {
    return value == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE;
}

// These range tests assume the enum values run without gaps from the first name to the last. The
// setters ignore any value outside that range.
bool isWindowStyle(int32_t value) {
    return value >= WindowStyleNormal && value <= WindowStyleStatic;
}
bool isMaskStyle(int32_t value) {
    return value >= MaskStyleHidden && value <= MaskStyleThatches;
}
bool isBackStyle(int32_t value) {
    return value >= BackStyleNone && value <= BackStyleThatches;
}

// A colour of the view as a plain RGB value; one that cannot be translated shows black.
COLORREF translated(OLE_COLOR color) {
    COLORREF result = 0;
    return SUCCEEDED(OleTranslateColor(color, nullptr, &result)) ? result : 0;
}

}  // namespace

// The back colour starts as the system's button face colour; every other default is set where its
// field is declared.
ImageView::ImageView(IUnknown* outer) : Control(outer), backColor_(GetSysColor(COLOR_BTNFACE)) {}

ImageView::~ImageView() {
    // This detaches and releases the window before the object it calls back into is gone.
    deactivate();
}

const controls::ControlClassInfo& ImageView::classInfo() {
    return kClassInfo;
}

// This is the shared getter. It returns E_POINTER for a null out pointer and otherwise copies the
// field.
template <class T>
HRESULT ImageView::read(T field, T* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = field;
    return S_OK;
}

// ---- image state ---------------------------------------------------------------------

bool ImageView::imagePresent() const {
    // After clearImage the sizes are 1, so hasPixels_ is what marks an image as missing. Sizes
    // from SetImage are at least 2.
    return hasPixels_ && displayWidth_ > 0 && displayHeight_ > 0;
}

void ImageView::clearImage() {
    settlePicture();  // the window's next picture still shows the image
    // A new generation keeps a cached rendering of the old image from being taken as current.
    ++imageGeneration_;
    pixels_.clear();
    hasPixels_ = false;
    displayWidth_ = 1;
    displayHeight_ = 1;
}

// The pointers point into the vectors and hold only until the next image or mask change. The mask
// is passed only together with pixels.
DisplayImage ImageView::displayImage() const {
    DisplayImage image;
    image.pixels = hasPixels_ ? pixels_.data() : nullptr;
    image.mask = hasPixels_ && hasMask_ ? mask_.data() : nullptr;
    image.width = displayWidth_;
    image.height = displayHeight_;
    return image;
}

// Colours are translated on every call, so a system colour follows the current setting.
ViewLook ImageView::look() const {
    ViewLook look;
    look.zoom = zoom_;
    look.centerX = centerX_;
    look.centerY = centerY_;
    look.showBorder = showBorder_ == VARIANT_TRUE;
    look.windowStyle = windowStyle_;
    look.maskStyle = maskStyle_;
    look.backStyle = backStyle_;
    look.maskColor = translated(maskColor_);
    look.backColor = translated(backColor_);
    return look;
}

// Any rejected array clears the image and still returns S_OK, so the caller never sees an error.
// Sides of at least 2 are what aspectSize and the resampling need. The pixel limit keeps width ×
// height × 4 within range for the size arithmetic.
HRESULT ImageView::SetImage(SAFEARRAY** Image) {
    const auto array = comserver::readByteArray(Image != nullptr ? *Image : nullptr);
    if (!array || array->channels != 4 || array->width < 2 || array->height < 2 ||
        array->width * array->height > kMaxImagePixels) {
        clearImage();
        return S_OK;
    }
    settleBeforeImageChange();
    const int width = static_cast<int>(array->width);
    const int height = static_cast<int>(array->height);
    // The source size is kept apart from the display size, which is smaller once the aspect
    // applies.
    sourceWidth_ = width;
    sourceHeight_ = height;
    try {
        // The default aspect of -1, and anything below 0.001, copies the pixels unchanged.
        // put_Aspect does not resample the image already held; the aspect applies from the next
        // SetImage on.
        if (usesAspect(aspect_)) {
            const Size2 size = aspectSize(width, height, aspect_);
            resampleToAspect(array->data, width, height, size, pixels_);
            displayWidth_ = size.width;
            displayHeight_ = size.height;
        } else {
            pixels_.assign(array->data, array->data + static_cast<size_t>(width) * height * 4);
            displayWidth_ = width;
            displayHeight_ = height;
        }
        hasPixels_ = true;
    } catch (const std::bad_alloc&) {
        clearImage();
        return S_OK;
    }
    // Any earlier mask was sized for the old display image, so it is dropped.
    mask_.clear();
    hasMask_ = false;
    ++imageGeneration_;
    // Refresh redraws in full whatever AutoRefresh is set to.
    return Refresh();
}

// The mask must match the display size, not the source size. Example: a 400 × 300 source at aspect
// 2 displays as 400 × 200, so the mask must be 400 × 200. Without an image, or with any other
// shape, the call is ignored.
HRESULT ImageView::SetMask(SAFEARRAY** Image) {
    if (!imagePresent()) {
        return S_OK;
    }
    const auto array = comserver::readByteArray(Image != nullptr ? *Image : nullptr);
    if (!array || array->channels != 1 || array->width != displayWidth_ ||
        array->height != displayHeight_) {
        return S_OK;
    }
    settleBeforeImageChange();
    try {
        mask_.assign(array->data,
                     array->data + static_cast<size_t>(displayWidth_) * displayHeight_);
        hasMask_ = true;
        ++imageGeneration_;
    } catch (const std::bad_alloc&) {
        return S_OK;  // a failed copy leaves the old mask as it was
    }
    updateView(RedrawMode::Full);
    return S_OK;
}

HRESULT ImageView::Refresh() {
    updateView(RedrawMode::Full);
    return S_OK;
}

HRESULT ImageView::GetScreen(SAFEARRAY** Image, VARIANT_BOOL* Success) {
    // Success is cleared first, so every early return reports failure.
    if (Success != nullptr) {
        *Success = VARIANT_FALSE;
    }
    if (Image == nullptr) {
        return S_OK;
    }
    comserver::ReleaseSafeArrayOut(Image);
    if (window_ == nullptr) {
        return S_OK;
    }
    const int w = window_->width();
    const int h = window_->height();
    // The area limit also bounds the memset and the allocation below.
    if ((w == 0 && h == 0) || int64_t{w} * h > kMaxRenderPixels) {
        return S_OK;
    }
    // The dimensions are the 4 bytes of a pixel, then width, then height, each with lower bound 0.
    const SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(w), 0}, {static_cast<ULONG>(h), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    if (array == nullptr) {
        return S_OK;
    }
    auto* data = static_cast<uint8_t*>(array->pvData);
    if (data != nullptr) {
        std::memset(data, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
    *Image = array;
    const int result = renderView(displayImage(), look(), w, h, w, h, 4, data);
    if (Success != nullptr && result == kRenderOk) {
        *Success = VARIANT_TRUE;
    }
    return S_OK;
}

// ---- properties ------------------------------------------------------------------------

HRESULT ImageView::get_AutoRefresh(VARIANT_BOOL* value) {
    return read(autoRefresh_, value);
}
HRESULT ImageView::put_AutoRefresh(VARIANT_BOOL value) {
    // The value is stored before the redraw, so turning AutoRefresh on lets the property redraw
    // happen at once.
    autoRefresh_ = storedBoolean(value);
    updateView(RedrawMode::Property);
    return S_OK;
}
HRESULT ImageView::get_ShowBorder(VARIANT_BOOL* value) {
    return read(showBorder_, value);
}
HRESULT ImageView::put_ShowBorder(VARIANT_BOOL value) {
    showBorder_ = storedBoolean(value);
    updateView(RedrawMode::Property);
    return S_OK;
}
HRESULT ImageView::get_WindowStyle(WindowStyle* value) {
    return read(windowStyle_, value);
}
HRESULT ImageView::put_WindowStyle(WindowStyle value) {
    if (isWindowStyle(value)) {
        windowStyle_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_MaskStyle(MaskStyle* value) {
    return read(maskStyle_, value);
}
HRESULT ImageView::put_MaskStyle(MaskStyle value) {
    if (isMaskStyle(value)) {
        maskStyle_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_MaskColor(OLE_COLOR* value) {
    return read(maskColor_, value);
}
HRESULT ImageView::put_MaskColor(OLE_COLOR value) {
    // Any OLE_COLOR is accepted; one that cannot be translated is drawn black.
    maskColor_ = value;
    updateView(RedrawMode::Property);
    return S_OK;
}
HRESULT ImageView::get_BackStyle(BackStyle* value) {
    return read(backStyle_, value);
}
HRESULT ImageView::put_BackStyle(BackStyle value) {
    if (isBackStyle(value)) {
        backStyle_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_BackColor(OLE_COLOR* value) {
    return read(backColor_, value);
}
HRESULT ImageView::put_BackColor(OLE_COLOR value) {
    backColor_ = value;
    updateView(RedrawMode::Property);
    return S_OK;
}
HRESULT ImageView::get_Zoom(double* value) {
    return read(zoom_, value);
}
HRESULT ImageView::put_Zoom(double value) {
    // Only a positive, finite zoom maps the window onto the image.
    if (std::isfinite(value) && value > 0.0) {
        zoom_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_CenterX(double* value) {
    return read(centerX_, value);
}
HRESULT ImageView::put_CenterX(double value) {
    // Any finite centre is accepted, including one outside the image.
    if (std::isfinite(value)) {
        centerX_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_CenterY(double* value) {
    return read(centerY_, value);
}
HRESULT ImageView::put_CenterY(double value) {
    if (std::isfinite(value)) {
        centerY_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_Tracking(TrackType* value) {
    return read(tracking_, value);
}
HRESULT ImageView::put_Tracking(TrackType value) {
    if (isTrackType(value)) {
        // Changing the tracking type discards the points tracked so far.
        settlePicture();  // the window's next picture still shows the old shape
        tracking_ = value;
        track_.clear();
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_AutoTracking(VARIANT_BOOL* value) {
    return read(autoTracking_, value);
}
HRESULT ImageView::put_AutoTracking(VARIANT_BOOL value) {
    // This affects no drawing, so it asks for no redraw.
    autoTracking_ = storedBoolean(value);
    return S_OK;
}
HRESULT ImageView::get_Aspect(double* value) {
    return read(aspect_, value);
}
HRESULT ImageView::put_Aspect(double value) {
    // Any finite aspect is stored, and one below 0.001 switches resampling off.
    if (std::isfinite(value)) {
        aspect_ = value;
        updateView(RedrawMode::Property);
    }
    return S_OK;
}
HRESULT ImageView::get_MousePointer(MousePointer* value) {
    return read(mousePointer_, value);
}
HRESULT ImageView::put_MousePointer(MousePointer value) {
    if (isMousePointer(value)) {
        mousePointer_ = value;
    }
    return S_OK;
}

// ---- zoom ------------------------------------------------------------------------------

HRESULT ImageView::ZoomIn() {
    // A product that overflows to infinity fails put_Zoom's test, so the zoom stays as it was.
    return put_Zoom(zoom_ * 1.5);
}

HRESULT ImageView::ZoomOut() {
    // Repeated zooming out that underflows to 0 is likewise refused by put_Zoom.
    return put_Zoom(zoom_ * (1.0 / 1.5));
}

HRESULT ImageView::ZoomToFit() {
    fitToExtent(false);
    return S_OK;
}

HRESULT ImageView::ShrinkToFit() {
    fitToExtent(true);
    return S_OK;
}

// The extent is read as hundredths of a millimetre, 2540 to the inch. At 96 dpi, an extent of 5080
// gives 192 pixels.
SIZEL ImageView::extentPixels() const {
    return {MulDiv(GetScreenLogPixels(LOGPIXELSX), extent().cx, 2540),
            MulDiv(GetScreenLogPixels(LOGPIXELSY), extent().cy, 2540)};
}

// The window is first brought to the extent, so the fit uses the size the control will have.
// Example: an 800 × 600 extent with a 400 × 200 image gives min(2, 3) = 2, which ShrinkToFit
// lowers to 1. The zoom is set directly and is always positive, because both ratios are.
void ImageView::fitToExtent(bool shrinkOnly) {
    if (window_ != nullptr) {
        const QRect g = window_->geometry();
        syncExtent({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    const SIZEL size = extentPixels();
    if (!imagePresent() || size.cx <= 0 || size.cy <= 0) {
        return;
    }
    double zoom = std::min(static_cast<double>(size.cx) / displayWidth_,
                           static_cast<double>(size.cy) / displayHeight_);
    if (shrinkOnly) {
        zoom = std::min(zoom, 1.0);
    }
    zoom_ = zoom;
    centerX_ = displayWidth_ * 0.5;
    centerY_ = displayHeight_ * 0.5;
    updateView(RedrawMode::Property);
}

// Keeps the window at the control's extent. A non-positive extent leaves the window where
// and as the host put it, and a resize made here does not come back into it.
void ImageView::syncExtent(RECT rect) {
    if (syncing_) {
        return;
    }
    const SIZEL size = extentPixels();
    // A window already at the extent size needs no request to the host.
    if (rect.right - rect.left == size.cx && rect.bottom - rect.top == size.cy) {
        return;
    }
    if (size.cx <= 0 || size.cy <= 0) {
        return;
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    syncing_ = true;
    // The same rectangle is passed as both the position and the clip.
    SetObjectRects(&rect, &rect);
    syncing_ = false;
}

// ---- frame hooks -------------------------------------------------------------------------

HRESULT ImageView::draw(HDC dc, const RECT& bounds) {
    // A device context without a Qt painter behind it cannot be drawn on.
    QPainter* painter = comqt::painterFromDeviceContext(dc);
    if (painter == nullptr) {
        return E_INVALIDARG;
    }
    updateView(RedrawMode::Property, painter, &bounds);
    return S_OK;
}

HRESULT ImageView::activate(HWND parent, const RECT* position) {
    // The window is created once and reused when the control is activated again; without a
    // position it keeps its old place.
    if (window_ == nullptr) {
        QWidget* host = comqt::widgetFromHandle(parent);
        if (host == nullptr) {
            return E_INVALIDARG;
        }
        window_ = new ViewWindow(host, *this);
    }
    if (position != nullptr) {
        moveWindow(*position);
    }
    window_->show();
    updateView(RedrawMode::Property);
    return S_OK;
}

void ImageView::deactivate() {
    if (window_ != nullptr) {
        // The pending picture is made while the window is still attached.
        settlePicture();
        // The window may be handling the input that ends the control: it goes later.
        window_->detach();
        window_->hide();
        window_->deleteLater();
        // Deletion is deferred, so the pointer is cleared now so that later calls see no window.
        window_ = nullptr;
    }
}

void ImageView::moveWindow(const RECT& position) {
    if (window_ != nullptr) {
        // Inverted rectangles give a width or height of 0 instead of a negative one.
        window_->setGeometry(position.left, position.top,
                             std::max(position.right - position.left, 0),
                             std::max(position.bottom - position.top, 0));
    }
}

HWND ImageView::window() const {
    // Without a window, data() is null.
    return comqt::handleFromWidget(window_.data());
}

}  // namespace quarvo::view

QUARVO_CONTROL_SERVER(quarvo::view::ImageView)
