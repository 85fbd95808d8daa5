// What the view draws, read back through GetScreen and from the window: sampling, border,
// window frame, background styles and mask styles, with values worked out by hand.
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include <QImage>
#include <QPainter>

#include "view_test_support.hpp"

namespace view_test {
namespace {

uint32_t rgb(COLORREF color) {  // 0x00BBGGRR to 0x00RRGGBB
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// A 9 x 9 window at zoom 9/8 around (2, 2): the visible rectangle is (-2, -2) to (6, 6) and
// both sampling steps are exactly 1, so window column j shows display column j - 2 and
// window line t shows display line t - 2 (of a picture four pixels high).
class ViewRender : public ViewFixture {
  protected:
    void SetUp() override {
        ViewFixture::SetUp();
        activate(9, 9);
        putProperty(view, DISPID_WindowStyle, i4(WindowStyleNormal));
        putProperty(view, DISPID_ShowBorder, boolean(false));
        putProperty(view, DISPID_BackColor, i4(0x203040));  // R 0x40, G 0x30, B 0x20
        putProperty(view, DISPID_Zoom, r8(1.125));
        putProperty(view, DISPID_CenterX, r8(2.0));
        putProperty(view, DISPID_CenterY, r8(2.0));
    }
    // Image pixel (x, row), row 0 at the bottom: a colour that names it.
    static uint32_t colorOf(int x, int row) {
        return static_cast<uint32_t>(0x102030 + 0x010000 * x + 0x000100 * row);
    }
    void setTestImage() {
        SAFEARRAY* image = imageArray(4, 4, colorOf);
        passArray(view, DISPID_SetImage, image);
        SafeArrayDestroy(image);
    }
    void setMask(std::array<uint8_t, 16> bytes) {  // bottom row first
        SAFEARRAY* mask = byteArray(1, 4, 4);
        std::memcpy(mask->pvData, bytes.data(), bytes.size());
        passArray(view, DISPID_SetMask, mask);
        SafeArrayDestroy(mask);
    }
    static bool insideImage(int j, int t) { return j >= 2 && j <= 5 && t >= 2 && t <= 5; }
    // The image pixel that window pixel (j, t) shows.
    static uint32_t imageAt(int j, int t) { return colorOf(j - 2, 5 - t); }
};

TEST_F(ViewRender, SamplesTheVisibleRectangleAndFillsAround) {
    setTestImage();
    const Screen screen = getScreen(view);
    ASSERT_TRUE(screen.success);
    ASSERT_EQ(screen.width, 9);
    ASSERT_EQ(screen.height, 9);
    for (int t = 0; t < 9; ++t) {
        for (int j = 0; j < 9; ++j) {
            const uint32_t expected = insideImage(j, t) ? imageAt(j, t) : 0x403020u;
            EXPECT_EQ(screen.at(j, t), expected) << j << "," << t;
        }
    }
    // The fourth byte of every pixel is left 0.
    for (size_t i = 3; i < screen.bytes.size(); i += 4) {
        ASSERT_EQ(screen.bytes[i], 0);
    }
}

TEST_F(ViewRender, ContainerDrawShowsWhatGetScreenReturns) {
    setTestImage();
    const Screen screen = getScreen(view);
    auto* viewObject = query<IViewObject>(view, IID_IViewObject);
    ASSERT_NE(viewObject, nullptr);
    // A rectangle with reversed corners is covered the same way.
    for (const RECT& bounds : {RECT{0, 0, 9, 9}, RECT{9, 9, 0, 0}}) {
        QImage canvas(9, 9, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            comqt::PainterDeviceContext dc(painter);  // made by the host, not by the view library
            ASSERT_EQ(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.handle(),
                                       &bounds, nullptr, nullptr, 0),
                      S_OK);
        }
        for (int t = 0; t < 9; ++t) {
            for (int j = 0; j < 9; ++j) {
                EXPECT_EQ(canvas.pixel(j, t) & 0xFFFFFFu, screen.at(j, t))
                    << bounds.left << ": " << j << "," << t;
            }
        }
    }
    viewObject->Release();
}

TEST_F(ViewRender, ContainerDrawAndOverlayDrawNothingWhileAutoRefreshIsOff) {
    setTestImage();
    const QImage before = window()->grab().toImage();
    putProperty(view, DISPID_AutoRefresh, boolean(false));
    auto* viewObject = query<IViewObject>(view, IID_IViewObject);
    ASSERT_NE(viewObject, nullptr);
    QImage canvas(9, 9, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        comqt::PainterDeviceContext dc(painter);
        const RECT bounds{0, 0, 9, 9};
        EXPECT_EQ(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.handle(),
                                   &bounds, nullptr, nullptr, 0),
                  S_OK);
    }
    viewObject->Release();
    for (int t = 0; t < 9; ++t) {
        for (int j = 0; j < 9; ++j) {
            EXPECT_EQ(canvas.pixel(j, t) & 0xFFFFFFu, 0u) << j << "," << t;
        }
    }
    // A tracked shape redraws the overlay only: nothing while AutoRefresh is off.
    call(view, DISPID_BeginTrackRectangle, {r8(0.0), r8(0.0), r8(3.0), r8(3.0)});
    EXPECT_EQ(window()->grab().toImage(), before);
}

TEST_F(ViewRender, AtZoomOneTheSamplesDriftAcrossTheWindow) {
    // A 5 x 5 window at zoom 1 around (2.5, 2.5): x0 = y0 = 0, x1 = y1 = 5, both steps 5 / 4.
    // Columns xx = 0, 1.25, 2.5, 3.75, 5 show display columns 0, 1, 2, 3, 5; buffer rows from
    // the bottom yy = 5, 3.75, 2.5, 1.25, 0 show display lines 5, 3, 2, 1, 0.
    activate(5, 5);
    putProperty(view, DISPID_Zoom, r8(1.0));
    putProperty(view, DISPID_CenterX, r8(2.5));
    putProperty(view, DISPID_CenterY, r8(2.5));
    SAFEARRAY* image = imageArray(6, 6, colorOf);
    passArray(view, DISPID_SetImage, image);
    SafeArrayDestroy(image);
    const Screen screen = getScreen(view);
    ASSERT_TRUE(screen.success);
    const int column[5] = {0, 1, 2, 3, 5};
    const int line[5] = {0, 1, 2, 3, 5};  // window line t, top first
    for (int t = 0; t < 5; ++t) {
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(screen.at(j, t), colorOf(column[j], 5 - line[t])) << j << "," << t;
        }
    }
}

TEST_F(ViewRender, BorderRunsOverTheFirstAndPastTheLastPixel) {
    setTestImage();
    putProperty(view, DISPID_ShowBorder, boolean(true));
    const Screen screen = getScreen(view);
    // lc = floor(9 * 2 / 8) = 2, rc = floor(6 * 9 / 8) = 6; the same for the lines.
    for (int t = 0; t < 9; ++t) {
        for (int j = 0; j < 9; ++j) {
            const bool border = ((j == 2 || j == 6) && t >= 2 && t <= 6) ||
                                ((t == 2 || t == 6) && j >= 2 && j <= 6);
            const uint32_t expected = border ? 0u : (insideImage(j, t) ? imageAt(j, t) : 0x403020u);
            EXPECT_EQ(screen.at(j, t), expected) << j << "," << t;
        }
    }
}

TEST_F(ViewRender, WithoutAnImageTheBorderIsOnePixelAtDisplayOrigin) {
    putProperty(view, DISPID_ShowBorder, boolean(true));
    putProperty(view, DISPID_CenterX, r8(0.0));
    putProperty(view, DISPID_CenterY, r8(0.0));
    const Screen screen = getScreen(view);
    ASSERT_TRUE(screen.success);
    // x0 = -4: lc = rc = floor(9 * 4 / 8) = 4, at the window's centre.
    for (int t = 0; t < 9; ++t) {
        for (int j = 0; j < 9; ++j) {
            EXPECT_EQ(screen.at(j, t), j == 4 && t == 4 ? 0u : 0x403020u) << j << "," << t;
        }
    }
}

TEST_F(ViewRender, WindowFramesInSystemColours) {
    struct Case {
        WindowStyle style;
        int outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
    };
    const Case cases[] = {
        {WindowStyleModal, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW},
        {WindowStyleClient, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT},
        {WindowStyleStatic, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW,
         COLOR_BTNHIGHLIGHT},
    };
    setTestImage();
    for (const Case& c : cases) {
        putProperty(view, DISPID_WindowStyle, i4(c.style));
        const Screen screen = getScreen(view);
        const uint32_t otl = rgb(GetSysColor(c.outerTopLeft));
        const uint32_t itl = rgb(GetSysColor(c.innerTopLeft));
        const uint32_t ibr = rgb(GetSysColor(c.innerBottomRight));
        const uint32_t obr = rgb(GetSysColor(c.outerBottomRight));
        const std::pair<std::pair<int, int>, uint32_t> expected[] = {
            {{0, 4}, otl}, {{1, 4}, itl}, {{7, 4}, ibr},           {{8, 4}, obr},  // columns
            {{4, 0}, otl}, {{4, 1}, itl}, {{4, 7}, ibr},           {{4, 8}, obr},  // lines
            {{0, 0}, otl}, {{8, 0}, otl}, {{0, 8}, obr},           {{8, 8}, obr},  // outer corners
            {{1, 1}, itl}, {{7, 1}, itl}, {{1, 7}, ibr},           {{7, 7}, ibr},  // inner corners
            {{0, 1}, otl}, {{8, 7}, obr}, {{4, 4}, imageAt(4, 4)},
        };
        for (const auto& [point, color] : expected) {
            EXPECT_EQ(screen.at(point.first, point.second), color)
                << c.style << " at " << point.first << "," << point.second;
        }
    }
}

// Rows 0 to 7 of the fill patterns, cell 0 first.
const std::array<std::array<const char*, 8>, 12> kPatterns = {{
    {"10001000", "00000000", "00000000", "00000000", "10001000", "00000000", "00000000",
     "00000000"},
    {"10101010", "00000000", "10101010", "00000000", "10101010", "00000000", "10101010",
     "00000000"},
    {"11111111", "10001000", "10001000", "10001000", "11111111", "10001000", "10001000",
     "10001000"},
    {"10000001", "01000010", "00100100", "00011000", "00011000", "00100100", "01000010",
     "10000001"},
    {"10001000", "10001000", "10001000", "10001000", "10001000", "10001000", "10001000",
     "10001000"},
    {"11111111", "00000000", "00000000", "00000000", "11111111", "00000000", "00000000",
     "00000000"},
    {"00010000", "00100000", "01000000", "10000000", "00000001", "00000010", "00000100",
     "00001000"},
    {"00001000", "00000100", "00000010", "00000001", "10000000", "01000000", "00100000",
     "00010000"},
    {"11110000", "11110000", "11110000", "11110000", "00001111", "00001111", "00001111",
     "00001111"},
    {"10000000", "01000000", "00100000", "00000000", "00000010", "00000100", "00001000",
     "00000000"},
    {"00010100", "00001100", "11001000", "01111001", "10011110", "00010011", "00110000",
     "00101000"},
    {"11111000", "01110100", "00100010", "01000111", "10001111", "00010111", "00100010",
     "01110001"},
}};

bool cellSet(int k, int column, int bufferRow) {
    return kPatterns[static_cast<size_t>(k)][static_cast<size_t>(bufferRow % 8)]
                    [static_cast<size_t>(column % 8)] == '1';
}

TEST_F(ViewRender, BackgroundPatternsAnchoredToTheBottomLeft) {
    putProperty(view, DISPID_BackColor, i4(0x0AF880));  // R 0x80, G 0xF8, B 0x0A
    const uint32_t light = 0x90FF1A;
    const uint32_t dark = 0x70E800;
    for (int k = 0; k < 12; ++k) {
        putProperty(view, DISPID_BackStyle, i4(BackStyleDots + k));
        const Screen screen = getScreen(view);
        for (int t = 0; t < 9; ++t) {
            for (int j = 0; j < 9; ++j) {
                const int bufferRow = 8 - t;
                EXPECT_EQ(screen.at(j, t), cellSet(k, j, bufferRow) ? dark : light)
                    << "pattern " << k << " at " << j << "," << t;
            }
        }
    }
}

TEST_F(ViewRender, BackStyleNoneIsLighterAroundTheImageOnly) {
    putProperty(view, DISPID_BackColor, i4(0));
    putProperty(view, DISPID_BackStyle, i4(BackStyleNone));
    setTestImage();
    EXPECT_EQ(getScreen(view).at(0, 0), 0x101010u);
    EXPECT_EQ(window()->grab().toImage().pixel(0, 0) & 0xFFFFFF, 0x101010u);
    // Without an image the window shows the plain colour, whatever the style.
    clearImage(view);
    call(view, DISPID_Refresh);
    EXPECT_EQ(window()->grab().toImage().pixel(0, 0) & 0xFFFFFF, 0u);
    putProperty(view, DISPID_BackStyle, i4(BackStyleChessBoard));
    EXPECT_EQ(window()->grab().toImage().pixel(4, 4) & 0xFFFFFF, 0u);
}

TEST_F(ViewRender, MaskStylesBlendWithTheMaskColour) {
    putProperty(view, DISPID_MaskColor, i4(0x0000FF));
    setTestImage();
    auto blended = [](uint32_t c) {
        const uint32_t r = ((c >> 16) + 0xFF) >> 1;
        const uint32_t g = (c >> 8 & 0xFF) >> 1;
        const uint32_t b = (c & 0xFF) >> 1;
        return r << 16 | g << 8 | b;
    };
    std::array<uint8_t, 16> all;
    all.fill(255);
    std::array<uint8_t, 16> one{};
    one[1 + 4 * 1] = 7;  // pixel (1, row 1): window column 3, line 4
    struct Case {
        MaskStyle style;
        std::array<uint8_t, 16> mask;
        // Whether window pixel (j, t) inside the image is blended.
        bool (*blends)(int j, int t);
    };
    const Case cases[] = {
        {MaskStyleHidden, all, [](int, int) { return false; }},
        {MaskStyleSolid, all, [](int, int) { return true; }},
        // A mask over the whole image has no edge: neighbours beyond it are the pixel itself.
        {MaskStyleBorder, all, [](int, int) { return false; }},
        {MaskStyleBorder, one, [](int j, int t) { return j == 3 && t == 4; }},
        {MaskStyleDotsDense, all, [](int j, int t) { return cellSet(1, j, 8 - t); }},
        {MaskStyleThatches, all, [](int j, int t) { return cellSet(11, j, 8 - t); }},
        {MaskStyleGrid, one, [](int j, int t) { return j == 3 && t == 4; }},
    };
    for (const Case& c : cases) {
        putProperty(view, DISPID_MaskStyle, i4(c.style));
        setMask(c.mask);
        const Screen screen = getScreen(view);
        for (int t = 2; t <= 5; ++t) {
            for (int j = 2; j <= 5; ++j) {
                const uint32_t plain = imageAt(j, t);
                EXPECT_EQ(screen.at(j, t), c.blends(j, t) ? blended(plain) : plain)
                    << "style " << c.style << " at " << j << "," << t;
            }
        }
    }
}

TEST_F(ViewRender, TheWindowShowsWhatGetScreenReturns) {
    activate(61, 47);
    putProperty(view, DISPID_WindowStyle, i4(WindowStyleModal));
    putProperty(view, DISPID_ShowBorder, boolean(true));
    putProperty(view, DISPID_BackStyle, i4(BackStyleSpiner));
    putProperty(view, DISPID_MaskStyle, i4(MaskStyleLineDiagonal));
    SAFEARRAY* image = imageArray(30, 20, [](int x, int row) {
        return static_cast<uint32_t>(x * 8 << 16 | row * 12 << 8 | (x ^ row) * 7);
    });
    passArray(view, DISPID_SetImage, image);
    SafeArrayDestroy(image);
    SAFEARRAY* mask = byteArray(1, 30, 20);
    auto* bytes = static_cast<uint8_t*>(mask->pvData);
    for (int i = 0; i < 600; ++i) {
        bytes[i] = (i % 30 > 10 && i / 30 > 5) ? 255 : 0;
    }
    passArray(view, DISPID_SetMask, mask);
    SafeArrayDestroy(mask);
    putProperty(view, DISPID_Zoom, r8(1.7));
    putProperty(view, DISPID_CenterX, r8(13.3));
    putProperty(view, DISPID_CenterY, r8(9.1));
    const Screen screen = getScreen(view);
    const QImage shown = window()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(screen.width, screen.height));
    for (int t = 0; t < screen.height; ++t) {
        for (int j = 0; j < screen.width; ++j) {
            ASSERT_EQ(shown.pixel(j, t) & 0xFFFFFF, screen.at(j, t)) << j << "," << t;
        }
    }
}

// The window keeps its last rendering while nothing it was made from changed; a new image
// of the same size, a new mask or a new zoom must each show up.
TEST_F(ViewRender, TheWindowFollowsEveryChangeOfImageMaskAndLook) {
    activate(23, 17);
    const auto showsScreen = [&](const char* step) {
        const Screen screen = getScreen(view);
        const QImage shown = window()->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(screen.width, screen.height)) << step;
        for (int t = 0; t < screen.height; ++t) {
            for (int j = 0; j < screen.width; ++j) {
                ASSERT_EQ(shown.pixel(j, t) & 0xFFFFFF, screen.at(j, t))
                    << step << " " << j << "," << t;
            }
        }
    };
    for (uint32_t shade : {0x102030u, 0xA0B0C0u}) {
        SAFEARRAY* image = imageArray(11, 9, [shade](int x, int row) {
            return shade + static_cast<uint32_t>(x * 3 + row * 5);
        });
        passArray(view, DISPID_SetImage, image);
        SafeArrayDestroy(image);
        showsScreen("image");
    }
    putProperty(view, DISPID_MaskStyle, i4(MaskStyleSolid));
    SAFEARRAY* mask = byteArray(1, 11, 9);
    static_cast<uint8_t*>(mask->pvData)[40] = 255;
    passArray(view, DISPID_SetMask, mask);
    SafeArrayDestroy(mask);
    showsScreen("mask");
    putProperty(view, DISPID_Zoom, r8(1.5));
    showsScreen("zoom");
}

// The window paints what the last repaint asked for, even when the properties or the image
// change afterwards without a repaint: a SetImage shows the zoom it was set with, and a
// refused image leaves the last picture on the window.
TEST_F(ViewRender, AWindowShowsTheStateOfItsLastRepaint) {
    const auto showsScreen = [&](const Screen& screen, const char* step) {
        const QImage shown = window()->grab().toImage();
        for (int t = 0; t < 9; ++t) {
            for (int j = 0; j < 9; ++j) {
                ASSERT_EQ(shown.pixel(j, t) & 0xFFFFFF, screen.at(j, t))
                    << step << " " << j << "," << t;
            }
        }
    };
    putProperty(view, DISPID_AutoRefresh, boolean(false));
    setTestImage();
    const Screen atSetImage = getScreen(view);
    putProperty(view, DISPID_Zoom, r8(2.25));
    putProperty(view, DISPID_BackColor, i4(0x0000FF));
    showsScreen(atSetImage, "zoom after SetImage");
    putProperty(view, DISPID_AutoRefresh, boolean(true));
    const Screen atAutoRefresh = getScreen(view);
    clearImage(view);
    showsScreen(atAutoRefresh, "refused image");
}

// A window grown past the render cap (8193 x 8192 is just over 2^26 pixels) while the repaint
// asked for at its old size waits: nothing is rendered at the new size, so the window keeps
// what that repaint asked for. An image or a mask set then must not show up in it.
TEST_F(ViewRender, AWindowTooLargeToRenderKeepsWhatItsLastRepaintAskedFor) {
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a new image",
         [&] {
             SAFEARRAY* other = imageArray(4, 4, [](int, int) { return 0xFF00FFu; });
             passArray(view, DISPID_SetImage, other);
             SafeArrayDestroy(other);
         }},
        {"a new mask",
         [&] {
             std::array<uint8_t, 16> all;
             all.fill(1);
             setMask(all);
         }},
    };
    for (const Change& change : changes) {
        activate(9, 9);
        setTestImage();  // its repaint waits for the window's next paint
        activate(8193, 8192);
        ASSERT_GT(int64_t{window()->width()} * window()->height(), int64_t{1} << 26);
        change.apply();
        QImage shown(9, 9, QImage::Format_RGB32);
        shown.fill(Qt::black);
        window()->render(&shown, QPoint(), QRegion(0, 0, 9, 9));  // the paint
        for (int t = 0; t < 9; ++t) {
            for (int j = 0; j < 9; ++j) {
                const uint32_t expected = insideImage(j, t) ? imageAt(j, t) : 0x403020u;
                ASSERT_EQ(shown.pixel(j, t) & 0xFFFFFF, expected)
                    << change.name << " at " << j << "," << t;
            }
        }
    }
}

TEST_F(ViewRender, ExtremeViewsNeverCrash) {
    setTestImage();
    putProperty(view, DISPID_ShowBorder, boolean(true));
    putProperty(view, DISPID_MaskStyle, i4(MaskStyleBorder));
    std::array<uint8_t, 16> all;
    all.fill(1);
    setMask(all);
    const double max = std::numeric_limits<double>::max();
    const std::array<std::array<double, 3>, 8> views = {{
        {1e300, 2.0, 2.0},
        {1e-300, 2.0, 2.0},
        {std::numeric_limits<double>::denorm_min(), 0.0, 0.0},
        {1.0, max, -max},
        {1.0, 1e17, 3.0},
        {max, 0.5, 0.5},
        {3e9, 1.0, 1.0},
        {1e-9, 1e300, 0.0},
    }};
    for (const auto& [zoom, cx, cy] : views) {
        putProperty(view, DISPID_Zoom, r8(zoom));
        putProperty(view, DISPID_CenterX, r8(cx));
        putProperty(view, DISPID_CenterY, r8(cy));
        EXPECT_TRUE(getScreen(view).success) << zoom << " " << cx << " " << cy;
        call(view, DISPID_Refresh);
    }
    // A window one pixel wide or high: the sampling step would divide by zero.
    for (auto [w, h] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{1, 1}}) {
        activate(w, h);
        putProperty(view, DISPID_Zoom, r8(1.0));
        const Screen screen = getScreen(view);
        EXPECT_TRUE(screen.success);
        EXPECT_EQ(screen.width, w);
        EXPECT_EQ(screen.height, h);
    }
}

}  // namespace
}  // namespace view_test
