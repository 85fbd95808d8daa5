// Mouse input on the view's window with synthetic Qt events: the mouse events without
// tracking, the tracking state machine and its events, the tracking members and cursors.
#include <QBitmap>
#include <QCursor>

#include "view_test_support.hpp"

namespace view_test {
namespace {

// A 100 x 100 image filling a 100 x 100 window at zoom 1: a client position (x, y) is the
// display point (x, y).
class ViewTracking : public ViewFixture {
  protected:
    void SetUp() override {
        ViewFixture::SetUp();
        activate(100, 100);
        setImage(100, 100);
        connect(sink);
    }
    void setImage(int width, int height) {
        SAFEARRAY* image = imageArray(width, height, [](int x, int) { return x * 0x020202u; });
        passArray(view, DISPID_SetImage, image);
        SafeArrayDestroy(image);
        call(view, DISPID_ShrinkToFit);
    }
    void track(TrackType type) { putProperty(view, DISPID_Tracking, i4(type)); }

    static LONG argI4(const ReceivedEvent* e, size_t k) {
        EXPECT_EQ(e->args[k].vt, VT_I4);
        return e->args[k].lVal;
    }
    static double argR8(const ReceivedEvent* e, size_t k) {
        EXPECT_EQ(e->args[k].vt, VT_R8);
        return e->args[k].dblVal;
    }
    static std::vector<double> pointsOf(const ReceivedEvent* e) {
        const VARIANT& v = e->args[1];
        EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
        EXPECT_EQ(v.parray->cDims, 1);
        EXPECT_EQ(v.parray->rgsabound[0].lLbound, 0);
        const auto* data = static_cast<const double*>(v.parray->pvData);
        return {data, data + v.parray->rgsabound[0].cElements};
    }
    // Type and the four doubles of a line, ellipse or rectangle event.
    struct Shape {
        LONG type;
        double a, b, c, d;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const ReceivedEvent* e) {
        return {argI4(e, 0), argR8(e, 1), argR8(e, 2), argR8(e, 3), argR8(e, 4)};
    }

    RecordingSink sink;
    RecordingSink second;  // outlives the connections, which TearDown ends
};

TEST_F(ViewTracking, MouseEventsWithoutTracking) {
    mouse(QEvent::MouseButtonPress, 30, 40, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, 35, 45, Qt::NoButton, Qt::LeftButton,
          Qt::ControlModifier | Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, 36, 46, Qt::LeftButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, 1, 2, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonPress, 3, 4, Qt::MiddleButton, Qt::MiddleButton | Qt::RightButton);
    mouse(QEvent::MouseButtonDblClick, 5, 6, Qt::LeftButton, Qt::LeftButton);
    // Outside the window the position is kept at its edge.
    mouse(QEvent::MouseMove, 150, -10, Qt::NoButton, Qt::NoButton);

    struct Expected {
        DISPID id;
        LONG button, shift;
        double x, y;
    };
    const Expected expected[] = {
        {DISPID_MouseDown, 1, 1, 30, 40}, {DISPID_MouseMove, 1, 6, 35, 45},
        {DISPID_MouseUp, 0, 0, 36, 46},   {DISPID_MouseDown, 2, 0, 1, 2},
        {DISPID_MouseDown, 2, 0, 3, 4},   {DISPID_MouseDblClick, 1, 0, 5, 6},
        {DISPID_MouseMove, 0, 0, 100, 0},
    };
    ASSERT_EQ(sink.events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ReceivedEvent* e = &sink.events[i];
        EXPECT_EQ(e->id, expected[i].id) << i;
        ASSERT_EQ(e->args.size(), 4u);
        EXPECT_EQ(argI4(e, 0), expected[i].button) << i;
        EXPECT_EQ(argI4(e, 1), expected[i].shift) << i;
        EXPECT_EQ(argR8(e, 2), expected[i].x) << i;
        EXPECT_EQ(argR8(e, 3), expected[i].y) << i;
    }
}

TEST_F(ViewTracking, LineFollowsTheMouseFromPressToRelease) {
    track(TrackTypeLine);
    press(10, 20);
    move(30, 40);
    release(31, 41);
    const auto lines = sink.named(DISPID_TrackLine);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(shapeOf(lines[0]), (Shape{0, 10, 20, 10, 20}));
    EXPECT_EQ(shapeOf(lines[1]), (Shape{1, 10, 20, 30, 40}));
    EXPECT_EQ(shapeOf(lines[2]), (Shape{2, 10, 20, 31, 41}));
    EXPECT_TRUE(sink.named(DISPID_MouseDown).empty());
    // The first end's handle is hit within 4 pixels and dragged.
    sink.clear();
    press(13, 16);
    move(60, 70);
    release(60, 70);
    const auto moved = sink.named(DISPID_TrackLine);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(shapeOf(moved[2]), (Shape{2, 60, 70, 31, 41}));
}

TEST_F(ViewTracking, RectangleAndEllipseReportOrderedCorners) {
    for (TrackType type : {TrackTypeRectangle, TrackTypeEllipse}) {
        sink.clear();
        track(type);
        press(80, 70);
        move(20, 10);
        release(20, 10);
        const auto shapes =
            sink.named(type == TrackTypeRectangle ? DISPID_TrackRectangle : DISPID_TrackEllipse);
        ASSERT_EQ(shapes.size(), 3u);
        EXPECT_EQ(shapeOf(shapes[2]), (Shape{2, 20, 10, 80, 70}));
    }
}

TEST_F(ViewTracking, PolylineGainsAVertexPerClickOutsideTheHandles) {
    track(TrackTypePolyline);
    click(10, 10);  // two vertices at the click
    click(50, 10);
    click(50, 50);
    auto lines = sink.named(DISPID_TrackPolyline);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(pointsOf(lines.back()), (std::vector<double>{10, 10, 10, 10, 50, 10, 50, 50}));
    // Within 4 pixels of a handle the press drags that vertex instead.
    sink.clear();
    press(54, 46);
    move(70, 60);
    release(70, 60);
    lines = sink.named(DISPID_TrackPolyline);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(pointsOf(lines.back()), (std::vector<double>{10, 10, 10, 10, 50, 10, 70, 60}));
    // Overlapping handles: the vertex added last is dragged.
    sink.clear();
    press(10, 10);
    move(20, 30);
    release(20, 30);
    EXPECT_EQ(pointsOf(sink.named(DISPID_TrackPolyline).back()),
              (std::vector<double>{10, 10, 20, 30, 50, 10, 70, 60}));
}

TEST_F(ViewTracking, PolygonStopsGrowingAt1024Vertices) {
    track(TrackTypePolygon);
    // While nothing is drawn the handles keep position (0, 0), so every click away from
    // there adds a vertex.
    putProperty(view, DISPID_AutoRefresh, boolean(false));
    for (int i = 0; i < 1023; ++i) {
        click(50, 50);
    }
    auto last = sink.named(DISPID_TrackPolygon).back();
    ASSERT_EQ(pointsOf(last).size(), 2048u);
    sink.clear();
    press(60, 60);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(argI4(&sink.events[0], 0), TrackStateButtonDown);
    EXPECT_EQ(pointsOf(&sink.events[0]).size(), 2048u);
    move(70, 70);  // nothing dragged
    EXPECT_EQ(sink.events.size(), 1u);
    release(70, 70);
    putProperty(view, DISPID_AutoRefresh, boolean(true));
}

TEST_F(ViewTracking, EachSinkGetsItsOwnPointArray) {
    sink.scribble = true;
    connect(second);
    track(TrackTypePolygon);
    click(10, 20);
    ASSERT_FALSE(second.named(DISPID_TrackPolygon).empty());
    for (const ReceivedEvent* e : second.named(DISPID_TrackPolygon)) {
        EXPECT_EQ(pointsOf(e), (std::vector<double>{10, 20, 10, 20}));
    }
    EXPECT_EQ(sink.named(DISPID_TrackPolygon).size(), second.named(DISPID_TrackPolygon).size());
}

TEST_F(ViewTracking, RightClickEndsTrackingOnlyWithAutoTracking) {
    track(TrackTypeRectangle);
    click(10, 10);
    putProperty(view, DISPID_AutoTracking, boolean(false));
    sink.clear();
    press(50, 50, Qt::RightButton);
    release(50, 50, Qt::RightButton);
    EXPECT_TRUE(sink.events.empty());
    call(view, DISPID_EndTrack);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(shapeOf(&sink.events[0]), (Shape{3, 10, 10, 10, 10}));
    call(view, DISPID_EndTrack);
    EXPECT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(getProperty(view, DISPID_Tracking).lVal, TrackTypeRectangle);

    putProperty(view, DISPID_AutoTracking, boolean(true));
    click(30, 30);
    sink.clear();
    press(50, 50, Qt::RightButton);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(argI4(&sink.events[0], 0), TrackStateEnded);
    // The list is empty now: a release fires nothing.
    release(50, 50);
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(ViewTracking, SecondEndTrackFiresNothingForAnyKind) {
    struct Case {
        DISPID begin;
        std::vector<VARIANT> args;
        DISPID event;
    };
    const Case cases[] = {
        {DISPID_BeginTrackPoint, {r8(5), r8(6)}, DISPID_TrackPoint},
        {DISPID_BeginTrackLine, {r8(1), r8(2), r8(3), r8(4)}, DISPID_TrackLine},
        {DISPID_BeginTrackEllipse, {r8(9), r8(8), r8(1), r8(2)}, DISPID_TrackEllipse},
        {DISPID_BeginTrackRectangle, {r8(9), r8(8), r8(1), r8(2)}, DISPID_TrackRectangle},
        {DISPID_BeginTrackFixedRectangle,
         {r8(7), r8(8), r8(20), r8(10)},
         DISPID_TrackFixedRectangle},
    };
    for (const Case& c : cases) {
        sink.clear();
        ASSERT_EQ(call(view, c.begin, c.args), S_OK);
        EXPECT_TRUE(sink.events.empty());  // starting fires nothing
        call(view, DISPID_EndTrack);
        call(view, DISPID_EndTrack);
        ASSERT_EQ(sink.events.size(), 1u) << c.begin;
        EXPECT_EQ(sink.events[0].id, c.event);
        EXPECT_EQ(argI4(&sink.events[0], 0), TrackStateEnded);
    }
    // Ellipse and rectangle report their corners ordered; the fixed rectangle its corner.
    call(view, DISPID_BeginTrackEllipse, {r8(9), r8(8), r8(1), r8(2)});
    sink.clear();
    call(view, DISPID_EndTrack);
    EXPECT_EQ(shapeOf(&sink.events[0]), (Shape{3, 1, 2, 9, 8}));
}

TEST_F(ViewTracking, TrackingMembersNeedAnImageAndFiniteArguments) {
    call(view, DISPID_BeginTrackLine,
         {r8(1), r8(std::numeric_limits<double>::quiet_NaN()), r8(3), r8(4)});
    EXPECT_EQ(getProperty(view, DISPID_Tracking).lVal, TrackTypeNone);
    clearImage(view);  // cleared
    call(view, DISPID_BeginTrackPoint, {r8(1), r8(2)});
    EXPECT_EQ(getProperty(view, DISPID_Tracking).lVal, TrackTypeNone);
    track(TrackTypePoint);
    click(10, 10);
    call(view, DISPID_EndTrack);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ViewTracking, SettingTrackingClearsTheShapeSilently) {
    track(TrackTypeLine);
    click(10, 10);
    sink.clear();
    track(TrackTypeLine);
    EXPECT_TRUE(sink.events.empty());
    call(view, DISPID_EndTrack);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ViewTracking, AspectMapsBetweenSourceAndDisplay) {
    putProperty(view, DISPID_Aspect, r8(2.0));
    setImage(100, 100);  // display 100 x 50, shown at zoom 1 around (50, 25)
    track(TrackTypePoint);
    press(50, 25);
    // The window is 100 high: client line 50 is display line 25.
    sink.clear();
    release(50, 50);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(argR8(&sink.events[0], 1), 50.0);
    EXPECT_EQ(argR8(&sink.events[0], 2), 50.0);
    // Members take source coordinates and events give them back.
    call(view, DISPID_BeginTrackPoint, {r8(20), r8(80)});
    sink.clear();
    call(view, DISPID_EndTrack);
    EXPECT_EQ(argR8(&sink.events[0], 1), 20.0);
    EXPECT_EQ(argR8(&sink.events[0], 2), 80.0);
}

// The window shows GetScreen's picture with the overlay inverted on top: a client pixel is
// inverted when an odd number of the shape's outline and the handle squares cover it.
TEST_F(ViewTracking, OverlayInvertsTheShapeAndItsHandles) {
    // At zoom 1 around (50, 50) a vertex at display (x, y) is drawn at client
    // ((int)(x + 0.5), (int)(y + 0.5)); a handle covers sx - 4 to sx + 3.
    auto handle = [](int sx, int sy, int j, int t) {
        return j >= sx - 4 && j <= sx + 3 && t >= sy - 4 && t <= sy + 3;
    };
    // Rectangle(L, T, R, B) outlines columns L and R - 1 and lines T and B - 1.
    auto outline = [](int l, int t, int r, int b, int j, int line) {
        const bool across = j >= l && j <= r - 1 && (line == t || line == b - 1);
        const bool down = line >= t && line <= b - 1 && (j == l || j == r - 1);
        return across || down;
    };
    struct Case {
        DISPID begin;
        std::vector<VARIANT> args;
        std::function<bool(int, int)> inverted;
    };
    const Case cases[] = {
        // Point (20.3, 30.6) at client (20, 31): the handle only.
        {DISPID_BeginTrackPoint,
         {r8(20.3), r8(30.6)},
         [&](int j, int t) { return handle(20, 31, j, t); }},
        // Corners at client (10, 21) and (60, 40): outline and both handles.
        {DISPID_BeginTrackRectangle,
         {r8(10.2), r8(20.7), r8(60.0), r8(40.4)},
         [&](int j, int t) {
             return (outline(10, 21, 60, 40, j, t) + handle(10, 21, j, t) + handle(60, 40, j, t)) %
                        2 ==
                    1;
         }},
        // The opposite corner of a fixed rectangle has no half-pixel term:
        // ((int)40.2, (int)35.7) = (40, 35); the handle is at the first corner only.
        {DISPID_BeginTrackFixedRectangle,
         {r8(10.2), r8(20.7), r8(30.0), r8(15.0)},
         [&](int j, int t) {
             return (outline(10, 21, 40, 35, j, t) + handle(10, 21, j, t)) % 2 == 1;
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(view, c.begin, c.args), S_OK);
        const Screen screen = getScreen(view);
        const QImage shown = window()->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(screen.width, screen.height));
        for (int t = 0; t < screen.height; ++t) {
            for (int j = 0; j < screen.width; ++j) {
                const uint32_t plain = screen.at(j, t);
                const uint32_t expected = c.inverted(j, t) ? ~plain & 0xFFFFFFu : plain;
                ASSERT_EQ(shown.pixel(j, t) & 0xFFFFFFu, expected)
                    << c.begin << " at " << j << "," << t;
            }
        }
    }
}

TEST_F(ViewTracking, CursorsFollowMousePointer) {
    struct Case {
        MousePointer pointer;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {ccArrow, Qt::ArrowCursor},
        {ccCross, Qt::CrossCursor},
        {ccIBeam, Qt::IBeamCursor},
        {ccSize, Qt::SizeAllCursor},
        {ccSizeNESW, Qt::SizeBDiagCursor},
        {ccSizeNS, Qt::SizeVerCursor},
        {ccSizeNWSE, Qt::SizeFDiagCursor},
        {ccSizeWE, Qt::SizeHorCursor},
        {ccUpArrow, Qt::UpArrowCursor},
        {ccHourglass, Qt::WaitCursor},
        {ccNoDrop, Qt::ForbiddenCursor},
        {ccArrowHourglass, Qt::BusyCursor},
        {ccArrowQuestion, Qt::WhatsThisCursor},
        {ccSizeAll, Qt::SizeAllCursor},
    };
    for (const Case& c : cases) {
        putProperty(view, DISPID_MousePointer, i4(c.pointer));
        move(50, 50, Qt::NoButton);
        EXPECT_EQ(window()->cursor().shape(), c.shape) << c.pointer;
    }
    // The view's own cursors: 32 x 32 pictures with their hot spots.
    const std::pair<MousePointer, QPoint> own[] = {{ccZoomIn, {15, 16}},
                                                   {ccZoomOut, {16, 16}},
                                                   {ccCenterView, {15, 16}},
                                                   {ccSelect, {15, 16}}};
    for (const auto& [pointer, hotSpot] : own) {
        putProperty(view, DISPID_MousePointer, i4(pointer));
        move(50, 50, Qt::NoButton);
        const QCursor cursor = window()->cursor();
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << pointer;
        EXPECT_EQ(cursor.hotSpot(), hotSpot) << pointer;
        EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32)) << pointer;
    }
    // The default shows the hand over a handle and the window's own cursor elsewhere.
    putProperty(view, DISPID_MousePointer, i4(ccDefault));
    track(TrackTypePoint);
    click(40, 40);
    move(42, 38, Qt::NoButton);
    EXPECT_EQ(window()->cursor().shape(), Qt::PointingHandCursor);
    move(80, 80, Qt::NoButton);
    EXPECT_FALSE(window()->testAttribute(Qt::WA_SetCursor));
}

}  // namespace
}  // namespace view_test
