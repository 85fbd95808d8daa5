// The view control object through IDispatch: properties, image and mask exchange, zoom and
// fitting, what AutoRefresh lets through, and bad input.
#include <cmath>
#include <limits>

#include "view_test_support.hpp"

namespace view_test {
namespace {

class ViewObject : public ViewFixture {
  protected:
    // Reads the property's dblVal, so it is meant only for properties returned as doubles (Zoom,
    // CenterX, CenterY, Aspect).
    double real(DISPID id) { return getProperty(view, id).dblVal; }
    LONG whole(DISPID id) {
        VARIANT v = getProperty(view, id);
        // One helper serves both kinds of property: Booleans come back as VT_BOOL and are read
        // from boolVal, so they compare against VARIANT_TRUE (-1) and VARIANT_FALSE, while
        // enumerations are read from lVal.
        return v.vt == VT_BOOL ? v.boolVal : v.lVal;
    }
    void setImage(int width, int height, uint32_t color = 0x0000FF) {
        // Every pixel gets the same colour, so a test can check any pixel inside the image without
        // working out which source pixel it shows.
        SAFEARRAY* image = imageArray(width, height, [color](int, int) { return color; });
        ASSERT_EQ(passArray(view, DISPID_SetImage, image), S_OK);
        SafeArrayDestroy(image);
    }
    uint32_t shown(int x, int y) {
        const QImage picture = window()->grab().toImage();
        // The grab is masked to 0xRRGGBB so comparisons ignore the fourth byte.
        return picture.pixel(x, y) & 0xFFFFFF;
    }
    // The display size, seen through ZoomToFit's centre.
    std::pair<double, double> displaySize() {
        // ZoomToFit puts the centre at half the display size, so doubling the centre gives width
        // and height; it also changes Zoom and the centre as a side effect.
        call(view, DISPID_ZoomToFit);
        return {real(DISPID_CenterX) * 2, real(DISPID_CenterY) * 2};
    }
};

TEST_F(ViewObject, DefaultsOfEveryProperty) {
    EXPECT_EQ(whole(DISPID_AutoRefresh), VARIANT_TRUE);
    EXPECT_EQ(whole(DISPID_ShowBorder), VARIANT_TRUE);
    EXPECT_EQ(whole(DISPID_WindowStyle), WindowStyleClient);
    EXPECT_EQ(whole(DISPID_MaskStyle), MaskStyleDotsDense);
    EXPECT_EQ(getProperty(view, DISPID_MaskColor).ulVal, 0x000000FFu);
    EXPECT_EQ(whole(DISPID_BackStyle), BackStyleSolid);
    // The default back colour is the system button face, compared as a COLORREF, as GetSysColor
    // returns it.
    EXPECT_EQ(getProperty(view, DISPID_BackColor).ulVal, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(real(DISPID_Zoom), 1.0);
    EXPECT_EQ(real(DISPID_CenterX), 0.0);
    EXPECT_EQ(real(DISPID_CenterY), 0.0);
    EXPECT_EQ(whole(DISPID_Tracking), TrackTypeNone);
    EXPECT_EQ(whole(DISPID_AutoTracking), VARIANT_TRUE);
    // -1 is the aspect that keeps the source size, as the -1.0 case of
    // AspectResamplesToTheWantedRatio shows.
    EXPECT_EQ(real(DISPID_Aspect), -1.0);
    EXPECT_EQ(whole(DISPID_MousePointer), ccDefault);
}

TEST_F(ViewObject, BooleanPutsStoreTrueOnlyForMinusOne) {
    for (DISPID id : {DISPID_AutoRefresh, DISPID_ShowBorder, DISPID_AutoTracking}) {
        VARIANT one = boolean(true);
        one.boolVal = 1;  // a Boolean that is not -1
        ASSERT_EQ(putProperty(view, id, one), S_OK);
        // Only -1 counts as true, so a VT_BOOL holding 1 reads back as VARIANT_FALSE.
        EXPECT_EQ(whole(id), VARIANT_FALSE) << id;
        // An i4 of -1 is taken as true as well, so the put goes by the value and not by the
        // VT_BOOL type.
        ASSERT_EQ(putProperty(view, id, i4(-1)), S_OK);
        EXPECT_EQ(whole(id), VARIANT_TRUE) << id;
    }
}

TEST_F(ViewObject, EnumerationsOutsideTheirRangeChangeNothing) {
    struct Case {
        DISPID id;
        LONG valid;
        LONG invalid;
    };
    const Case cases[] = {
        {DISPID_WindowStyle, WindowStyleStatic, 4},  {DISPID_MaskStyle, MaskStyleThatches, 15},
        {DISPID_BackStyle, BackStyleThatches, 14},   {DISPID_Tracking, TrackTypeFixedRectangle, 8},
        {DISPID_MousePointer, ccSelect, 99},         {DISPID_MousePointer, ccSizeAll, 16},
        {DISPID_WindowStyle, WindowStyleNormal, -1},
    };
    // Each case first stores a valid value and then puts an out-of-range one; the put still
    // returns S_OK, yet the valid value must remain. MousePointer is tried with two invalid
    // values, 99 and 16.
    for (const Case& c : cases) {
        ASSERT_EQ(putProperty(view, c.id, i4(c.valid)), S_OK);
        EXPECT_EQ(putProperty(view, c.id, i4(c.invalid)), S_OK);
        EXPECT_EQ(whole(c.id), c.valid) << c.id << " " << c.invalid;
    }
}

TEST_F(ViewObject, DoublesThatCannotBeUsedChangeNothing) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (DISPID id : {DISPID_Zoom, DISPID_CenterX, DISPID_CenterY, DISPID_Aspect}) {
        ASSERT_EQ(putProperty(view, id, r8(2.5)), S_OK);
        for (double value : bad) {
            // A refused value still returns S_OK, so a caller can only tell by reading the
            // property back.
            EXPECT_EQ(putProperty(view, id, r8(value)), S_OK);
            EXPECT_EQ(real(id), 2.5) << id;
        }
    }
    // A zoom must be positive; any finite aspect and centre is kept.
    for (double value : {0.0, -1.0, -1e-300}) {
        // The return value is not checked; only the stored zoom matters here.
        putProperty(view, DISPID_Zoom, r8(value));
        EXPECT_EQ(real(DISPID_Zoom), 2.5);
    }
    putProperty(view, DISPID_Aspect, r8(-3.0));
    EXPECT_EQ(real(DISPID_Aspect), -3.0);
}

TEST_F(ViewObject, ZoomInAndOutAreInverse) {
    putProperty(view, DISPID_Zoom, r8(0.8));
    call(view, DISPID_ZoomIn);
    // ZoomIn multiplies by 1.5: 0.8 * 1.5 = 1.2, and ZoomOut divides back to 0.8 within rounding.
    EXPECT_DOUBLE_EQ(real(DISPID_Zoom), 1.2);
    call(view, DISPID_ZoomOut);
    EXPECT_NEAR(real(DISPID_Zoom), 0.8, 1e-15);
    // Repeated steps stop before the zoom overflows or reaches 0.
    for (int i = 0; i < 2000; ++i) {
        call(view, DISPID_ZoomIn);
    }
    // 1.5^2000 is far past the largest double, so ZoomIn must stop growing well before 2000 steps.
    EXPECT_TRUE(std::isfinite(real(DISPID_Zoom)));
    for (int i = 0; i < 4000; ++i) {
        call(view, DISPID_ZoomOut);
    }
    EXPECT_GT(real(DISPID_Zoom), 0.0);
}

TEST_F(ViewObject, SetImageRefusesArraysOfTheWrongShape) {
    activate(40, 30);
    struct Case {
        const char* what;
        SAFEARRAY* array;
    };
    const SAFEARRAYBOUND two[2] = {{4, 0}, {8, 0}};
    const SAFEARRAYBOUND wordBounds[3] = {{4, 0}, {8, 0}, {8, 0}};
    const Case cases[] = {
        {"1 x 1 x 1", byteArray(1, 1, 1)},
        {"3 channels", byteArray(3, 8, 8)},
        {"5 channels", byteArray(5, 8, 8)},
        {"width 1", byteArray(4, 1, 8)},
        {"height 1", byteArray(4, 8, 1)},
        {"two dimensions", SafeArrayCreate(VT_UI1, 2, two)},
        {"16-bit elements", SafeArrayCreate(VT_I2, 3, wordBounds)},
        {"empty", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid green 8 x 8 image so that the clearing done by the bad
        // array can be seen at window pixel (22, 17).
        setImage(8, 8, 0x00FF00);
        EXPECT_EQ(shown(22, 17), 0x00FF00u) << c.what;
        // A wrongly shaped array is not an error to the caller: the put returns S_OK and the image
        // is cleared.
        ASSERT_EQ(passArray(view, DISPID_SetImage, c.array), S_OK) << c.what;
        // Cleared: nothing to fit, and the next refresh shows the background only.
        putProperty(view, DISPID_Zoom, r8(3.0));
        call(view, DISPID_ShrinkToFit);
        // With no image ShrinkToFit has nothing to fit and leaves the zoom at 3.0.
        EXPECT_EQ(real(DISPID_Zoom), 3.0) << c.what;
        putProperty(view, DISPID_Zoom, r8(1.0));
        call(view, DISPID_Refresh);
        EXPECT_EQ(shown(22, 17), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF) << c.what;
        SafeArrayDestroy(c.array);
    }
}

TEST_F(ViewObject, AspectResamplesToTheWantedRatio) {
    activate(40, 30);
    struct Case {
        double aspect;
        int width, height;
        double displayWidth, displayHeight;
    };
    // The display keeps the shorter side and shrinks the other to the ratio: 100 x 100 at aspect 2
    // gives height 100 / 2 = 50, and 200 x 100 at aspect 1 gives width 100 * 1 = 100. An aspect of
    // 0.0005 leaves 30 x 20 as -1 does, while 0.001 still resamples 100 x 100 to 2 x 100.
    const Case cases[] = {
        {2.0, 100, 100, 100, 50},
        {0.5, 100, 100, 50, 100},
        {1.0, 100, 100, 100, 100},
        {1.0, 200, 100, 100, 100},
        {-1.0, 30, 20, 30, 20},
        {0.0005, 30, 20, 30, 20},
        // Extreme aspects still leave at least 2 x 2 pixels.
        {1000.0, 100, 100, 100, 2},
        {1e300, 100, 100, 100, 2},
        {0.001, 100, 100, 2, 100},
    };
    for (const Case& c : cases) {
        putProperty(view, DISPID_Aspect, r8(c.aspect));
        setImage(c.width, c.height);
        const auto [w, h] = displaySize();
        EXPECT_EQ(w, c.displayWidth) << c.aspect << " " << c.width;
        EXPECT_EQ(h, c.displayHeight) << c.aspect << " " << c.width;
    }
}

TEST_F(ViewObject, AspectKeepsPixelsOfTheNearestSourceRowsAndColumns) {
    activate(4, 2);
    // Columns 0 to 3 of a 4 x 2 source with aspect 1: display 2 x 2 from columns 0 and 3.
    putProperty(view, DISPID_Aspect, r8(1.0));
    putProperty(view, DISPID_WindowStyle, i4(WindowStyleNormal));
    putProperty(view, DISPID_ShowBorder, boolean(false));
    SAFEARRAY* image = imageArray(4, 2, [](int x, int row) {
        // The colour names its pixel: column x gives red (x + 1) * 0x10 and row gives the low byte
        // (row + 1) * 0x10, so column 3, row 0 is 0x400010 and row 1 is 0x400020.
        return static_cast<uint32_t>(0x100000 * (x + 1) + 0x10 * (row + 1));
    });
    passArray(view, DISPID_SetImage, image);
    SafeArrayDestroy(image);
    // Zoom 2 around the display centre (1, 1): x0 = 0, x1 = 2, 4 columns, step 2/3.
    putProperty(view, DISPID_Zoom, r8(2.0));
    putProperty(view, DISPID_CenterX, r8(1.0));
    putProperty(view, DISPID_CenterY, r8(1.0));
    const Screen screen = getScreen(view);
    ASSERT_TRUE(screen.success);
    // xx = 0, 2/3, 4/3, 2: columns 0, 0, 1, outside; yy from the bottom: 1.5, 0.5 (h = 2).
    EXPECT_EQ(screen.at(0, 1), 0x100010u);  // bottom line: buffer row 0, source column 0
    EXPECT_EQ(screen.at(2, 1), 0x400010u);  // display column 1 = source column 3
    EXPECT_EQ(screen.at(2, 0), 0x400020u);
}

TEST_F(ViewObject, SetMaskNeedsTheDisplaySize) {
    activate(40, 30);
    putProperty(view, DISPID_MaskStyle, i4(MaskStyleSolid));
    putProperty(view, DISPID_Aspect, r8(2.0));
    setImage(10, 10, 0x000000);  // display 10 x 5
    SAFEARRAY* sourceSized = byteArray(1, 10, 10);
    std::memset(sourceSized->pvData, 255, 100);
    // With aspect 2 the display is 10 x 5, so a 10 x 10 mask the size of the source does not match
    // and is refused.
    passArray(view, DISPID_SetMask, sourceSized);
    EXPECT_EQ(getScreen(view).at(22, 16), 0x000000u);  // refused: not masked
    SAFEARRAY* displaySized = byteArray(1, 10, 5);
    std::memset(displaySized->pvData, 255, 50);
    passArray(view, DISPID_SetMask, displaySized);
    // The default mask colour 0x000000FF is red; solid masking averages it with the black pixel,
    // (0 + 0xFF) >> 1 = 0x7F in red.
    EXPECT_EQ(getScreen(view).at(22, 16), 0x7F0000u);  // black blended with red
    // A new image drops the mask.
    setImage(10, 10, 0x000000);
    EXPECT_EQ(getScreen(view).at(22, 16), 0x000000u);
    SafeArrayDestroy(sourceSized);
    SafeArrayDestroy(displaySized);
}

TEST_F(ViewObject, ShrinkToFitCentresSmallImagesAtTheirOwnSize) {
    activate(200, 100);
    setImage(50, 40);
    call(view, DISPID_ShrinkToFit);
    // A 50 x 40 image fits the 200 x 100 window, so ShrinkToFit keeps zoom 1 and only centres at
    // half the image size.
    EXPECT_EQ(real(DISPID_Zoom), 1.0);
    EXPECT_EQ(real(DISPID_CenterX), 25.0);
    EXPECT_EQ(real(DISPID_CenterY), 20.0);
    call(view, DISPID_ZoomToFit);
    // ZoomToFit takes the smaller ratio: min(200 / 50, 100 / 40) = 2.5.
    EXPECT_EQ(real(DISPID_Zoom), 2.5);
    setImage(400, 400);
    call(view, DISPID_ShrinkToFit);
    // For 400 x 400, min(200 / 400, 100 / 400) = 0.25 is below 1, so ShrinkToFit shrinks it.
    EXPECT_EQ(real(DISPID_Zoom), 0.25);
    EXPECT_EQ(real(DISPID_CenterX), 200.0);
}

TEST_F(ViewObject, AutoRefreshGatesWhatTheWindowShows) {
    activate(40, 30);
    setImage(8, 8, 0x00FF00);
    call(view, DISPID_ShrinkToFit);  // image at window columns 16 to 23
    ASSERT_EQ(shown(20, 15), 0x00FF00u);
    putProperty(view, DISPID_AutoRefresh, boolean(false));
    putProperty(view, DISPID_BackColor, i4(0x0000FF));
    putProperty(view, DISPID_Zoom, r8(3.0));
    EXPECT_EQ(shown(5, 5), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);  // not repainted
    // SetImage, SetMask and Refresh repaint whatever AutoRefresh says.
    setImage(8, 8, 0xFFFF00);
    // The repaint uses the back colour put while AutoRefresh was off: COLORREF 0x0000FF is red,
    // read as 0xFF0000.
    EXPECT_EQ(shown(5, 5), 0xFF0000u);
    EXPECT_EQ(shown(20, 15), 0xFFFF00u);
    putProperty(view, DISPID_BackColor, i4(0x00FF00));
    call(view, DISPID_Refresh);
    EXPECT_EQ(shown(5, 5), 0x00FF00u);
    putProperty(view, DISPID_BackColor, i4(0x000000));
    call(view, DISPID_ShrinkToFit);
    // ShrinkToFit does not repaint while AutoRefresh is off, so the black back colour is not yet
    // seen.
    EXPECT_EQ(shown(5, 5), 0x00FF00u);
    // Putting AutoRefresh back repaints at once.
    putProperty(view, DISPID_AutoRefresh, boolean(true));
    EXPECT_EQ(shown(5, 5), 0x000000u);
}

TEST_F(ViewObject, TheWindowKeepsTheExtentSize) {
    activate(120, 80);
    EXPECT_EQ(window()->size(), QSize(120, 80));
    RECT other{30, 40, 330, 240};
    // The rectangle is 300 x 200, but the window only moves to its corner and keeps the 120 x 80
    // extent.
    inPlace->SetObjectRects(&other, &other);
    EXPECT_EQ(window()->geometry(), QRect(30, 40, 120, 80));
}

TEST_F(ViewObject, NonPositiveExtentsLeaveTheWindowAsPlaced) {
    activate(50, 50);
    for (SIZEL extent : {SIZEL{0, 0}, SIZEL{-100, 500}, SIZEL{500, -1}}) {
        ole->SetExtent(DVASPECT_CONTENT, &extent);
        RECT position{5, 6, 75, 66};
        inPlace->SetObjectRects(&position, &position);
        // With a non-positive extent the window takes the placed rectangle's 70 x 60 as its size.
        EXPECT_EQ(window()->geometry(), QRect(5, 6, 70, 60));
        setImage(10, 10);
        putProperty(view, DISPID_Zoom, r8(1.5));
        call(view, DISPID_ZoomToFit);
        // The test expects ZoomToFit to leave the zoom at 1.5 under each of these extents, and
        // GetScreen still to succeed.
        EXPECT_EQ(real(DISPID_Zoom), 1.5);
        EXPECT_TRUE(getScreen(view).success);
    }
}

TEST_F(ViewObject, GetScreenOfAnEmptyWindow) {
    activate(50, 50);
    SIZEL none{0, 0};
    ole->SetExtent(DVASPECT_CONTENT, &none);  // the window then stays as placed
    setImage(10, 10);
    // One side 0: an array of that size, but the renderer fails.
    RECT thin{5, 6, 5, 66};
    inPlace->SetObjectRects(&thin, &thin);
    Screen screen = getScreen(view);
    // A zero width gives a 0 x 60 result with success false; the height still reports the window's
    // 60.
    EXPECT_FALSE(screen.success);
    EXPECT_EQ(screen.width, 0);
    EXPECT_EQ(screen.height, 60);
    // Both sides 0: no array at all.
    RECT empty{5, 6, 5, 6};
    inPlace->SetObjectRects(&empty, &empty);
    screen = getScreen(view);
    EXPECT_FALSE(screen.success);
    EXPECT_EQ(screen.height, 0);
}

TEST_F(ViewObject, StoredSizesNeverCrash) {
    // A stream's extent goes straight to the window: tiny, huge and negative sizes.
    auto* persist = query<IPersistStreamInit>(view, IID_IPersistStreamInit);
    IStream* saved = SHCreateMemStream(nullptr, 0);
    ASSERT_EQ(persist->Save(saved, TRUE), S_OK);
    std::vector<uint8_t> stream(82);
    saved->Seek(0, STREAM_SEEK_SET, nullptr);
    saved->Read(stream.data(), 82, nullptr);
    saved->Release();
    for (LONG cx : {1, 38, 0x7FFFFFFF, -5, 0}) {
        for (int b = 0; b < 4; ++b) {
            // Bytes 4 to 7 and 8 to 11 of the saved stream are overwritten, low byte first, with
            // cx, so both stored sizes become the same value.
            stream[4 + b] = stream[8 + b] =
                static_cast<uint8_t>(static_cast<uint32_t>(cx) >> (8 * b));
        }
        IStream* bytes = SHCreateMemStream(stream.data(), static_cast<UINT>(stream.size()));
        ASSERT_EQ(persist->Load(bytes), S_OK);
        bytes->Release();
        RECT position{0, 0, 64, 48};
        // The control is activated again after each Load so that the loaded extent reaches the
        // window.
        ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0,
                    comqt::handleFromWidget(host.get()), &position);
        inPlace->SetObjectRects(&position, &position);
        setImage(16, 16);
        call(view, DISPID_ShrinkToFit);
        call(view, DISPID_Refresh);
        const Screen screen = getScreen(view);
        // Whatever size was loaded, the rendered area must stay within 2^26 pixels, the render
        // cap.
        EXPECT_LE(int64_t{screen.width} * screen.height, int64_t{1} << 26) << cx;
    }
    persist->Release();
}

}  // namespace
}  // namespace view_test
