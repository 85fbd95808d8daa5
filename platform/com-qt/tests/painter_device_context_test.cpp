// GDI-style drawing on a QPainter: GDI's pixel rules for rectangles and its selection state.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "comlite-qt/window_handle.hpp"
#include "comlite/gdi.h"

namespace {

QRgb rgb(uint32_t rrggbb) {
    return 0xFF000000u | rrggbb;
}

TEST(PainterDeviceContext, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::black);
    HBRUSH brush = CreateSolidBrush(0x00FF00);  // green, as COLORREF 0x00BBGGRR
    {
        QPainter painter(&image);
        comqt::PainterDeviceContext dc(painter);
        EXPECT_EQ(comqt::painterFromDeviceContext(dc.handle()), &painter);

        HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);  // red
        HGDIOBJ previous = SelectObject(dc.handle(), pen);
        SelectObject(dc.handle(), brush);
        ASSERT_TRUE(Rectangle(dc.handle(), 1, 1, 6, 5));
        EXPECT_FALSE(DeleteObject(pen));  // still selected
        SelectObject(dc.handle(), previous);
        EXPECT_TRUE(DeleteObject(pen));
    }
    EXPECT_TRUE(DeleteObject(brush));  // its device context is gone

    // Right and bottom edges are excluded: the outline covers columns 1..5, rows 1..4.
    const char* expected[] = {
        "........", ".RRRRR..", ".RGGGR..", ".RGGGR..", ".RRRRR..", "........",
    };
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const QRgb want = expected[y][x] == 'R'   ? rgb(0xFF0000)
                              : expected[y][x] == 'G' ? rgb(0x00FF00)
                                                      : rgb(0x000000);
            EXPECT_EQ(image.pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST(PainterDeviceContext, SystemBrushesAreNeverDeleted) {
    HBRUSH brush = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    ASSERT_NE(brush, nullptr);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

}  // namespace
