// Routines every control library builds in: the out-array release and the design-time
// frame, drawn through a Qt host's device context.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "comlite-qt/window_handle.hpp"
#include "comlite-server/safearray_out.hpp"
#include "comlite/interfaces.hpp"
#include "quarvo/ImagePaintLib.hpp"
#include "server_library.hpp"

namespace {

// A null slot pointer and a slot that already holds null are both accepted without effect.
TEST(ReleaseSafeArrayOut, EmptiesTheSlotAndToleratesNulls) {
    comserver::ReleaseSafeArrayOut(nullptr);
    SAFEARRAY* empty = nullptr;
    comserver::ReleaseSafeArrayOut(&empty);
    EXPECT_EQ(empty, nullptr);

    // Three dimensions of 2, 2 and 4 bytes, each counted from 0. This gives a real 16-element
    // array that must be destroyed, with the slot then set to null.
    SAFEARRAYBOUND bounds[3] = {{2, 0}, {2, 0}, {4, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    ASSERT_NE(array, nullptr);
    comserver::ReleaseSafeArrayOut(&array);
    EXPECT_EQ(array, nullptr);
}

QRgb rgb(uint32_t rrggbb) {
    // QImage::pixel on an RGB32 image reports alpha 0xFF, so expected colours get the same opaque
    // alpha.
    return 0xFF000000u | rrggbb;
}

TEST(DesignTimeView, InvisibleControlDrawsItsFrameAndName) {
    int argc = 0;
    // A GUI application object must exist before text can be painted onto a QImage.
    QGuiApplication app(argc, nullptr);
    testing_support::ServerLibrary paint("QuarvoImagePaint");
    auto* view = paint.create<IViewObject>(quarvo::paint::CLSID_ImagePaint, IID_IViewObject);
    ASSERT_NE(view, nullptr);

    QImage image(160, 20, QImage::Format_RGB32);
    // Black background: any pixel the control does not paint stays black.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        comqt::PainterDeviceContext dc(painter);
        const RECT bounds{0, 0, 160, 20};
        ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.handle(), &bounds,
                             nullptr, nullptr, 0),
                  S_OK);
    }
    // A 1-pixel application-workspace frame around a button-highlight fill.
    for (QPoint p : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 19), QPoint(159, 19), QPoint(80, 0),
                     QPoint(0, 10)}) {
        // Corners and edge midpoints, all on the frame line.
        EXPECT_EQ(image.pixel(p), rgb(0xABABAB)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(image.pixel(1, 1), rgb(0xFFFFFF));
    EXPECT_EQ(image.pixel(158, 18), rgb(0xFFFFFF));
    // The name "Quarvo ImagePaint" in black, centred: dark pixels in the middle only.
    int darkMiddle = 0;
    int darkEdge = 0;
    for (int y = 1; y < 19; ++y) {
        for (int x = 1; x < 159; ++x) {
            // A gray level below 128 counts as a text pixel.
            const bool dark = qGray(image.pixel(x, y)) < 128;
            (x > 20 && x < 140 ? darkMiddle : darkEdge) += dark ? 1 : 0;
        }
    }
    EXPECT_GT(darkMiddle, 50);
    // With x 21 to 139 counted as middle, a single dark pixel in columns 1 to 20 or 140 to 158
    // fails the test.
    EXPECT_EQ(darkEdge, 0);

    const RECT bounds{0, 0, 10, 10};
    // Aspect 2 is refused with DV_E_DVASPECT even though no device context is passed.
    EXPECT_EQ(view->Draw(2, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
              DV_E_DVASPECT);
    view->Release();
}

}  // namespace
