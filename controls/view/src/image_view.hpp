// The ImageView control object: a windowed control that shows an image scaled and centred
// in its host, overlays a mask, and tracks points and shapes with the mouse.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <optional>
#include <vector>

#include "controls/control_base.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "view_renderer.hpp"
#include "view_tracking.hpp"
#include "view_window.hpp"

namespace quarvo::view {

// What a redraw does: 0 after a property change (only while AutoRefresh is on), 1 the
// tracking overlay over the last rendering, 2 a full refresh whatever AutoRefresh says.
enum class RedrawMode { Property = 0, Overlay = 1, Full = 2 };

inline constexpr int kUpdateOk = 0;
inline constexpr int kUpdateNoWindow = 1;
inline constexpr int kUpdateEmpty = 2;

// Largest area the view renders, in pixels; larger windows are not drawn.
inline constexpr int64_t kMaxRenderPixels = int64_t{1} << 26;

class ImageView final : public controls::Control<ImageView, IImageView>, private ViewWindowClient {
  public:
    explicit ImageView(IUnknown* outer);
    ~ImageView() override;

    static const controls::ControlClassInfo& classInfo();

    // ---- IImageView ---------------------------------------------------------------------
    HRESULT SetImage(SAFEARRAY** Image) override;
    HRESULT SetMask(SAFEARRAY** Image) override;
    HRESULT Refresh() override;
    HRESULT GetScreen(SAFEARRAY** Image, VARIANT_BOOL* Success) override;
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
    HRESULT get_Zoom(double* value) override;
    HRESULT put_Zoom(double value) override;
    HRESULT get_CenterX(double* value) override;
    HRESULT put_CenterX(double value) override;
    HRESULT get_CenterY(double* value) override;
    HRESULT put_CenterY(double value) override;
    HRESULT get_Tracking(TrackType* value) override;
    HRESULT put_Tracking(TrackType value) override;
    HRESULT get_AutoTracking(VARIANT_BOOL* value) override;
    HRESULT put_AutoTracking(VARIANT_BOOL value) override;
    HRESULT get_Aspect(double* value) override;
    HRESULT put_Aspect(double value) override;
    HRESULT ZoomIn() override;
    HRESULT ZoomOut() override;
    HRESULT ZoomToFit() override;
    HRESULT ShrinkToFit() override;
    HRESULT get_MousePointer(MousePointer* value) override;
    HRESULT put_MousePointer(MousePointer value) override;
    HRESULT EndTrack() override;
    HRESULT BeginTrackPoint(double X, double Y) override;
    HRESULT BeginTrackLine(double X1, double Y1, double X2, double Y2) override;
    HRESULT BeginTrackEllipse(double Left, double Top, double Right, double Bottom) override;
    HRESULT BeginTrackRectangle(double Left, double Top, double Right, double Bottom) override;
    HRESULT BeginTrackFixedRectangle(double Left, double Top, double Width, double Height) override;

    // ---- frame hooks: the control's window lives inside the host's widget --------------
    HRESULT draw(HDC dc, const RECT& bounds);
    HRESULT activate(HWND parent, const RECT* position);
    void deactivate();
    void moveWindow(const RECT& position);
    HWND window() const;

  private:
    struct InputGuard;

    template <class T>
    static HRESULT read(T field, T* value);

    // ---- image state (image_view.cpp) ---------------------------------------------------
    bool imagePresent() const;
    void clearImage();
    DisplayImage displayImage() const;
    ViewLook look() const;
    SIZEL extentPixels() const;
    void fitToExtent(bool shrinkOnly);
    void syncExtent(RECT rect);

    // ---- redraw (image_view_redraw.cpp) -------------------------------------------------
    // What a picture is made from besides the image, the mask and the tracked shape: its
    // size, the window size that gives the visible rectangle, and the properties.
    struct PictureRequest {
        int width = 0;
        int height = 0;
        int viewWidth = 0;
        int viewHeight = 0;
        ViewLook look;
    };
    int updateView(RedrawMode mode, QPainter* painter = nullptr, const RECT* bounds = nullptr);
    PictureRequest pictureRequest(int w, int h) const;
    QImage composePicture(const PictureRequest& request, RedrawMode mode);
    bool renderCache(const PictureRequest& request);
    bool writableCache(int w, int h);
    void settlePicture() override;
    // Before the image or the mask changes: the full redraw that follows puts a picture of
    // the new image in place of the pending one, except in a window too large to render
    // (or empty), where the pending picture is made now from the image it was asked for.
    void settleBeforeImageChange();
    std::optional<VisibleRect> windowVisibleRect() const;
    void viewSize(int& width, int& height, int fallbackWidth, int fallbackHeight) const;

    // ---- tracking and events (image_view_tracking.cpp) ----------------------------------
    void mousePressed(MouseButton button, const MouseInput& input) override;
    void mouseReleased(MouseButton button, const MouseInput& input) override;
    void mouseMoved(const MouseInput& input) override;
    void mouseDoubleClicked(const MouseInput& input) override;
    void windowMoved(int left, int top) override;
    void windowResized() override;
    std::pair<int32_t, bool> cursorAt(int x, int y) override;

    bool tracks() const;
    std::optional<std::pair<double, double>> cursorImagePoint(const MouseInput& input) const;
    void toSource(double& x, double& y) const;
    void toDisplay(double& x, double& y) const;
    void fireMouseEvent(DISPID id, const MouseInput& input);
    void fireTrackEvent(TrackState state);
    void firePointsEvent(DISPID id, TrackState state);
    void trackPress(const MouseInput& input);
    void trackRelease(const MouseInput& input);
    void trackMove(const MouseInput& input);
    void endTracking();
    void beginTrack(TrackType type, double a, double b, double c, double d, int count);

    // ---- state --------------------------------------------------------------------------
    std::vector<uint8_t> pixels_;  // display image, 4 bytes per pixel, bottom-up rows
    bool hasPixels_ = false;
    std::vector<uint8_t> mask_;  // one byte per display pixel
    bool hasMask_ = false;
    int displayWidth_ = 0;
    int displayHeight_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;

    VARIANT_BOOL autoRefresh_ = VARIANT_TRUE;
    VARIANT_BOOL showBorder_ = VARIANT_TRUE;
    WindowStyle windowStyle_ = WindowStyleClient;
    MaskStyle maskStyle_ = MaskStyleDotsDense;
    OLE_COLOR maskColor_ = 0x000000FF;
    BackStyle backStyle_ = BackStyleSolid;
    OLE_COLOR backColor_;
    double zoom_ = 1.0;
    double centerX_ = 0.0;
    double centerY_ = 0.0;
    TrackType tracking_ = TrackTypeNone;
    VARIANT_BOOL autoTracking_ = VARIANT_TRUE;
    double aspect_ = -1.0;
    MousePointer mousePointer_ = ccDefault;

    TrackList track_;

    // Counts every change of the displayed pixels or mask, so that a rendering knows
    // whether it was made from the image as it is.
    uint64_t imageGeneration_ = 0;

    // The last rendering of the window's area, top-down as the window shows it, opaque. The
    // window's picture shares it unless an overlay is drawn on the picture; a new rendering
    // goes into whichever of the two images the window no longer holds.
    QImage cache_;
    QImage spareCache_;
    int cacheWidth_ = 0;  // size it was rendered for; 0 when it holds none
    int cacheHeight_ = 0;
    // What it was rendered from: rendering the same again would give the same bytes.
    struct CacheSource {
        uint64_t imageGeneration = 0;
        ViewLook look;
        int viewWidth = 0;
        int viewHeight = 0;
        bool operator==(const CacheSource&) const = default;
    };
    CacheSource cacheSource_;

    // The picture the window is to show next, made when the window paints or before anything
    // it is made from changes other than the properties it holds. Requests that nothing saw
    // give way to the next one unmade: a frame loop's repeated updates cost one rendering
    // per paint.
    std::optional<PictureRequest> pendingPicture_;

    QPointer<ViewWindow> window_;
    bool syncing_ = false;
};

}  // namespace quarvo::view
