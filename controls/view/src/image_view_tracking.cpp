// Mouse input of the view's window: events without tracking, the tracking state machine
// with its vertex list, the tracking members of IImageView and the events they fire.
#include <algorithm>
#include <cmath>

#include "image_exchange.hpp"
#include "image_view.hpp"

namespace quarvo::view {

namespace {

// Packs a LONG as a VT_I4 event argument; an integer VARIANT owns no resource, so nothing has to
// be cleared after the event fires.
VARIANT longArg(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT doubleArg(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// True when no value is NaN or infinite, and for an empty list; the BeginTrack members use it to
// drop coordinates that could not be mapped or drawn.
bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// ---- coordinates ---------------------------------------------------------------------------

bool ImageView::tracks() const {
    return tracking_ != TrackTypeNone;
}

// The display point under a client position: the position is kept inside the window and
// mapped through the visible rectangle.
std::optional<std::pair<double, double>> ImageView::cursorImagePoint(
    const MouseInput& input) const {
    // No window, or no visible rectangle (zero-sized window, zoom of zero, non-finite values),
    // gives no point, and the callers then fire or move nothing.
    const std::optional<VisibleRect> visible = windowVisibleRect();
    if (!visible) {
        return std::nullopt;
    }
    const int width = window_->width();
    const int height = window_->height();
    // A drag that leaves the window is pulled back to its edges, the right and bottom edges
    // included.
    const int px = std::clamp(input.x, 0, width);
    const int py = std::clamp(input.y, 0, height);
    const int ww = std::max(width, 2);
    const int wh = std::max(height, 2);
    // A linear map over the width, not width - 1: with x0 = 10, x1 = 30 and a width of 200, x = 50
    // gives 10 + 20 * 50 / 200 = 15.
    return std::pair{visible->x0 + (visible->x1 - visible->x0) * px / ww,
                     visible->y0 + (visible->y1 - visible->y0) * py / wh};
}

// Display to source coordinates, when SetImage applied an aspect.
void ImageView::toSource(double& x, double& y) const {
    // Scales each axis by source size over display size: a 400 x 100 source shown as 200 x 100
    // turns x = 50 into 100 and leaves y as it is. A zero size leaves both values as they are.
    if (usesAspect(aspect_) && displayWidth_ > 0 && displayHeight_ > 0) {
        x = x * sourceWidth_ / displayWidth_;
        y = y * sourceHeight_ / displayHeight_;
    }
}

void ImageView::toDisplay(double& x, double& y) const {
    if (usesAspect(aspect_) && sourceWidth_ > 0 && sourceHeight_ > 0) {
        x = x * displayWidth_ / sourceWidth_;
        y = y * displayHeight_ / sourceHeight_;
    }
}

// ---- events --------------------------------------------------------------------------------

void ImageView::fireMouseEvent(DISPID id, const MouseInput& input) {
    // Every event in this file lists y before x and puts the button or state last.
    const std::optional<std::pair<double, double>> point = cursorImagePoint(input);
    if (!point || events() == nullptr) {
        return;
    }
    double x = point->first;
    double y = point->second;
    toSource(x, y);
    const VARIANT args[] = {doubleArg(y), doubleArg(x), longArg(input.shift),
                            longArg(input.button)};
    events()->fire(id, args);
}

// Needs a connected sink; fireTrackEvent checks events() before it calls here.
void ImageView::firePointsEvent(DISPID id, TrackState state) {
    std::vector<double> points = track_.points();
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        toSource(points[i], points[i + 1]);
    }
    VARIANT array;
    VariantInit(&array);
    // If the array cannot be made or has no data block, the event fires with an empty VARIANT; the
    // list is destroyed as soon as the sink returns, so a sink must copy what it keeps.
    SAFEARRAY* list = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(points.size()));
    if (list != nullptr && list->pvData != nullptr) {
        std::copy(points.begin(), points.end(), static_cast<double*>(list->pvData));
        array.vt = VT_ARRAY | VT_R8;
        array.parray = list;
    }
    const VARIANT args[] = {array, longArg(state)};
    events()->fire(id, args);
    SafeArrayDestroy(list);
}

void ImageView::fireTrackEvent(TrackState state) {
    if (events() == nullptr) {
        return;
    }
    const TrackVertex& a = track_.vertices[0];
    const TrackVertex& b = track_.vertices[1];
    // A point and a fixed rectangle report vertex 0 alone; the other shapes need two vertices
    // before any event fires.
    const int needed = tracking_ == TrackTypePoint || tracking_ == TrackTypeFixedRectangle ? 1 : 2;
    if (track_.count < needed) {
        return;
    }
    switch (tracking_) {
        case TrackTypePoint:
        case TrackTypeFixedRectangle: {
            // A fixed rectangle reports its top-left corner only; its size, kept in vertex 1, is
            // not sent.
            double x = a.x;
            double y = a.y;
            toSource(x, y);
            const VARIANT args[] = {doubleArg(y), doubleArg(x), longArg(state)};
            events()->fire(
                tracking_ == TrackTypePoint ? DISPID_TrackPoint : DISPID_TrackFixedRectangle, args);
            break;
        }
        case TrackTypeLine: {
            double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
            toSource(x1, y1);
            toSource(x2, y2);
            const VARIANT args[] = {doubleArg(y2), doubleArg(x2), doubleArg(y1), doubleArg(x1),
                                    longArg(state)};
            events()->fire(DISPID_TrackLine, args);
            break;
        }
        case TrackTypeEllipse:
        case TrackTypeRectangle: {
            // Corners are ordered first, so left <= right and top <= bottom: vertices (30, 5) and
            // (10, 20) give left 10, top 5, right 30, bottom 20.
            double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
            double right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
            toSource(left, top);
            toSource(right, bottom);
            const VARIANT args[] = {doubleArg(bottom), doubleArg(right), doubleArg(top),
                                    doubleArg(left), longArg(state)};
            events()->fire(
                tracking_ == TrackTypeEllipse ? DISPID_TrackEllipse : DISPID_TrackRectangle, args);
            break;
        }
        case TrackTypePolyline:
            firePointsEvent(DISPID_TrackPolyline, state);
            break;
        case TrackTypePolygon:
            firePointsEvent(DISPID_TrackPolygon, state);
            break;
        default:
            break;
    }
}

// ---- tracking with the mouse -----------------------------------------------------------------

void ImageView::trackPress(const MouseInput& input) {
    const std::optional<std::pair<double, double>> point = cursorImagePoint(input);
    if (!point) {
        return;
    }
    auto place = [&](int index) {
        track_.vertices[static_cast<size_t>(index)].x = point->first;
        track_.vertices[static_cast<size_t>(index)].y = point->second;
    };
    // The first press starts the shape; shapes with two corners put both at the press point and
    // drag vertex 1, so the drag stretches the shape from where it began.
    if (track_.count == 0) {
        place(0);
        if (tracking_ == TrackTypePoint || tracking_ == TrackTypeFixedRectangle) {
            track_.count = 1;
            track_.dragged = 0;
        } else {
            place(1);
            track_.count = 2;
            track_.dragged = 1;
        }
    } else if (track_.count < kMaxTrackVertices && track_.dragged < 0) {
        track_.dragged = track_.hitTest(input.x, input.y);
        if (track_.dragged < 0 &&
            (tracking_ == TrackTypePolyline || tracking_ == TrackTypePolygon)) {
            place(track_.count);
            track_.dragged = track_.count;
            ++track_.count;
        }
    }
    fireTrackEvent(TrackStateButtonDown);
    updateView(RedrawMode::Overlay);
}

void ImageView::trackMove(const MouseInput& input) {
    // The vertex follows the cursor, held inside the window by cursorImagePoint.
    if (!track_.draggingValid()) {
        return;
    }
    const std::optional<std::pair<double, double>> point = cursorImagePoint(input);
    if (!point) {
        return;
    }
    TrackVertex& vertex = track_.vertices[static_cast<size_t>(track_.dragged)];
    vertex.x = point->first;
    vertex.y = point->second;
    fireTrackEvent(TrackStateDrag);
    updateView(RedrawMode::Overlay);
}

void ImageView::trackRelease(const MouseInput& input) {
    // If the release point cannot be mapped, the position from the last move stays; ButtonUp fires
    // even when nothing was dragged.
    if (track_.draggingValid()) {
        if (const std::optional<std::pair<double, double>> point = cursorImagePoint(input)) {
            TrackVertex& vertex = track_.vertices[static_cast<size_t>(track_.dragged)];
            vertex.x = point->first;
            vertex.y = point->second;
        }
    }
    track_.dragged = -1;
    fireTrackEvent(TrackStateButtonUp);
    updateView(RedrawMode::Overlay);
}

void ImageView::endTracking() {
    // Fired before track_.clear() so that the sink receives the shape as it stands.
    fireTrackEvent(TrackStateEnded);
    track_.clear();
    updateView(RedrawMode::Overlay);
}

// ---- window input ------------------------------------------------------------------------

// A sink may release the control while it handles an event: the control stays alive until
// the input has been handled.
struct ImageView::InputGuard {
    // Declared first in each handler, so its Release runs after every event and redraw; copying is
    // deleted so that each AddRef meets exactly one Release.
    explicit InputGuard(ImageView& view) : control(view) { control.AddRef(); }
    ~InputGuard() { control.Release(); }
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;
    ImageView& control;
};

void ImageView::mousePressed(MouseButton button, const MouseInput& input) {
    InputGuard guard(*this);
    // A picture still waiting for the window's paint is composed first, so the handles that the
    // hit test reads match the current state.
    settlePicture();
    if (!tracks()) {
        fireMouseEvent(DISPID_MouseDown, input);
        if (button == MouseButton::Left) {
            track_.clear();
        }
        return;
    }
    // While tracking, no MouseDown fires and a press without an image is dropped. Buttons other
    // than left, and a right press without AutoTracking on, do nothing.
    if (!imagePresent()) {
        return;
    }
    if (button == MouseButton::Left) {
        trackPress(input);
    } else if (button == MouseButton::Right && autoTracking_ == VARIANT_TRUE) {
        endTracking();
    }
}

void ImageView::mouseReleased(MouseButton button, const MouseInput& input) {
    InputGuard guard(*this);
    settlePicture();
    if (!tracks()) {
        fireMouseEvent(DISPID_MouseUp, input);
        if (button == MouseButton::Left) {
            track_.clear();
        }
        return;
    }
    if (imagePresent() && button == MouseButton::Left) {
        trackRelease(input);
    }
}

void ImageView::mouseMoved(const MouseInput& input) {
    InputGuard guard(*this);
    settlePicture();
    if (!tracks()) {
        fireMouseEvent(DISPID_MouseMove, input);
    } else if (imagePresent()) {
        trackMove(input);
    }
}

void ImageView::mouseDoubleClicked(const MouseInput& input) {
    InputGuard guard(*this);
    settlePicture();
    if (!tracks()) {
        fireMouseEvent(DISPID_MouseDblClick, input);
    }
}

void ImageView::windowMoved(int left, int top) {
    syncExtent({left, top, left, top});
}

void ImageView::windowResized() {
    // With AutoRefresh off, updateView ignores the Property redraw that follows, so the window
    // keeps its old picture.
    if (window_ != nullptr) {
        const QRect g = window_->geometry();
        syncExtent({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    // A resized window shows a new rendering of its whole area.
    updateView(RedrawMode::Property);
}

std::pair<int32_t, bool> ImageView::cursorAt(int x, int y) {
    settlePicture();  // the hit test reads where the last picture drew the handles
    // The flag is true only for ccDefault over a vertex handle, the case in which cursorFor shows
    // the pointing hand.
    return {mousePointer_, mousePointer_ == ccDefault && track_.hitTest(x, y) >= 0};
}

// ---- tracking members ----------------------------------------------------------------------

HRESULT ImageView::EndTrack() {
    // Returns S_OK whether or not anything ended; endTracking leaves tracking_ set.
    if (imagePresent() && tracks()) {
        settlePicture();
        endTracking();
    }
    return S_OK;
}

// Source coordinates are stored in display units with no vertex dragged, and only the overlay is
// redrawn. A call without an image or with a non-finite value changes nothing, yet its member
// still returns S_OK.
void ImageView::beginTrack(TrackType type, double a, double b, double c, double d, int count) {
    if (!imagePresent() || !allFinite({a, b, c, d})) {
        return;
    }
    // For a fixed rectangle, c and d are a width and a height; toDisplay only multiplies, so a
    // width of 40 on a 400-wide source shown 200 wide becomes 20.
    toDisplay(a, b);
    toDisplay(c, d);
    settlePicture();  // the window's next picture still shows the old shape
    tracking_ = type;
    track_.vertices[0].x = a;
    track_.vertices[0].y = b;
    track_.vertices[1].x = c;
    track_.vertices[1].y = d;
    track_.count = count;
    track_.dragged = -1;
    updateView(RedrawMode::Overlay);
}

HRESULT ImageView::BeginTrackPoint(double X, double Y) {
    if (imagePresent() && allFinite({X, Y})) {
        settlePicture();  // before the second vertex is kept as the last picture left it
        const TrackVertex second = track_.vertices[1];
        beginTrack(TrackTypePoint, X, Y, 0.0, 0.0, 1);
        track_.vertices[1] = second;  // a point uses vertex 0 only
    }
    return S_OK;
}

HRESULT ImageView::BeginTrackLine(double X1, double Y1, double X2, double Y2) {
    beginTrack(TrackTypeLine, X1, Y1, X2, Y2, 2);
    return S_OK;
}

HRESULT ImageView::BeginTrackEllipse(double Left, double Top, double Right, double Bottom) {
    beginTrack(TrackTypeEllipse, Left, Top, Right, Bottom, 2);
    return S_OK;
}

HRESULT ImageView::BeginTrackRectangle(double Left, double Top, double Right, double Bottom) {
    beginTrack(TrackTypeRectangle, Left, Top, Right, Bottom, 2);
    return S_OK;
}

HRESULT ImageView::BeginTrackFixedRectangle(double Left, double Top, double Width, double Height) {
    beginTrack(TrackTypeFixedRectangle, Left, Top, Width, Height, 1);
    return S_OK;
}

}  // namespace quarvo::view
