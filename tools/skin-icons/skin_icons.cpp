// skin-icons: draws the program's button and message icons as PNG files into a folder
// (data/Skin in the source tree). Flat glyphs in the program's palette, drawn with QPainter.
// Usage: skin-icons OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

// The palette.
const QColor kAccent(0xC2, 0x45, 0x6E);  // plum rose
// Renders every entry of two tables to a transparent square PNG, one file per entry. Each entry
// pairs a name and a pixel size with a glyph function that paints on a 24-unit grid; Render scales
// the painter so the same drawing fills files from 12 to 48 pixels. main forces the offscreen
// platform, creates the output folder, writes kIcons with an "img_" prefix and then kStylePieces
// without one, and stops at the first file it cannot write. The helpers set the pen and brush they
// rely on, so glyphs can be composed from several helpers on one painter.
const QColor kPlum(0x3B, 0x2A, 0x4F);    // deep plum
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xD6, 0x45, 0x45);
const QColor kGreen(0x3F, 0xA3, 0x5B);
const QColor kBlue(0x3D, 0x7B, 0xD9);
const QColor kAmber(0xE8, 0x9B, 0x1E);
const QColor kOrange(0xEE, 0x7A, 0x22);

// Every glyph is drawn on a 24 x 24 design grid and scaled to the file's size.
constexpr double kGrid = 24.0;

using Glyph = std::function<void(QPainter&)>;

// Round caps and joins round off line ends and polyline corners. Widths are in grid units and
// scale with the file: 2.6 in a 48-pixel icon becomes 5.2 pixels.
QPen Stroke(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The defaults give a disc of radius 11 around the grid centre, leaving a one-unit margin. The pen
// is cleared so no outline grows the disc past r.
void Disc(QPainter& p, const QColor& color, double cx = 12, double cy = 12, double r = 11) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(cx, cy), r, r);
}

QPolygonF Triangle(QPointF a, QPointF b, QPointF c) {
    return QPolygonF({a, b, c});
}

// The tip sits at 0.87 × size, about the height of an equilateral triangle with side size. For
// left 6.5 and size 16, the tip is at x ≈ 20.4 and y = 12.
void PlayTriangle(QPainter& p, const QColor& color, double left, double top, double size) {
    p.setPen(Stroke(color, 1.2));
    p.setBrush(color);
    p.drawPolygon(Triangle({left, top}, {left + size * 0.87, top + size / 2}, {left, top + size}));
}

void Check(QPainter& p, const QColor& color, double width) {
    p.setPen(Stroke(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{6.5, 12.5}, {10.5, 16.5}, {17.5, 8.0}}));
}

// Only the pen is set, because lines ignore the brush.
void Cross(QPainter& p, const QColor& color, double cx, double cy, double half, double width) {
    p.setPen(Stroke(color, width));
    p.drawLine(QPointF(cx - half, cy - half), QPointF(cx + half, cy + half));
    p.drawLine(QPointF(cx - half, cy + half), QPointF(cx + half, cy - half));
}

// A circular arrow: an arc of most of a turn ending in an arrow head.
void CircularArrow(QPainter& p, const QColor& color, double width) {
    const QRectF box(5, 5, 14, 14);
    p.setPen(Stroke(color, width));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. The arc starts at 100° and runs 280°
    // counter-clockwise, ending at 20°, which leaves an 80° gap at the upper right.
    p.drawArc(box, 100 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Head at the arc's start (100 degrees, measured counter-clockwise from 3 o'clock).
    p.drawPolygon(Triangle({9.2, 2.2}, {14.6, 5.6}, {9.0, 9.2}));
}

void Folder(QPainter& p, const QColor& back, const QColor& front) {
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(2, 4, 9, 5), 1.5, 1.5);
    p.drawPath(tab);
    // The body overlaps the lower part of the tab. The lid is then drawn in the front colour; its
    // top edge is shifted right and reaches x = 23, which makes the folder look open.
    p.drawRoundedRect(QRectF(2, 6, 20, 14), 2, 2);
    p.setBrush(front);
    QPainterPath lid;
    lid.moveTo(4.5, 10);
    lid.lineTo(23, 10);
    lid.lineTo(20.5, 20);
    lid.lineTo(2, 20);
    lid.closeSubpath();
    p.drawPath(lid);
}

void Sun(QPainter& p, const QColor& color) {
    Disc(p, color, 12, 12, 4.5);
    p.setPen(Stroke(color, 2.0));
    for (int k = 0; k < 8; ++k) {
        // Eight rays 45° apart, each running from radius 7.5 to 10. This leaves a 3-unit gap
        // around the disc of radius 4.5.
        const double a = k * std::numbers::pi / 4;
        p.drawLine(QPointF(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a)),
                   QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)));
    }
}

void Contrast(QPainter& p) {
    p.setPen(Stroke(kPlum, 1.8));
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(kPlum);
    // Starting at 90° and sweeping 180° counter-clockwise covers the left half of the white disc,
    // from 12 o'clock to 6 o'clock. The pie's rectangle has the disc's radius of 9.
    p.drawPie(QRectF(3, 3, 18, 18), 90 * 16, 180 * 16);
}

QPainterPath DropPath() {
    QPainterPath drop;
    drop.moveTo(12, 2.5);
    drop.cubicTo(16, 8, 19, 11.5, 19, 15);
    // The arc's circle is centred at (12,15) with radius 7. It starts at (19,15), where the first
    // curve ends, and the negative sweep runs down through (12,22) to (5,15), forming the round
    // bottom of the drop.
    drop.arcTo(QRectF(5, 8, 14, 14), 0, -180);
    drop.cubicTo(5, 11.5, 8, 8, 12, 2.5);
    return drop;
}

// A drop, full colour on the left and washed out on the right.
void Saturation(QPainter& p) {
    const QPainterPath drop = DropPath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(drop);
    p.save();
    // save/restore limits the clip to the wash. A 160-alpha white rectangle over x ≥ 12 lightens
    // only the right half inside the drop. The outline is drawn afterwards, unclipped, so the edge
    // stays full colour on both sides.
    p.setClipPath(drop);
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawRect(QRectF(12, 0, 12, 24));
    p.restore();
    p.setPen(Stroke(kAccent, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(drop);
}

void Hue(QPainter& p) {
    QConicalGradient wheel(12, 12, 0);
    const QColor stops[] = {kRed, kAmber, kGreen, kBlue, kAccent, kRed};
    for (int k = 0; k < 6; ++k) {
        // The stops fall at 0, 0.2, … 1.0. The sixth colour repeats the first, so there is no seam
        // where the angle wraps from 360° back to 0°.
        wheel.setColorAt(k / 5.0, stops[k]);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(wheel);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    // The white centre disc turns the colour wheel into a ring.
    Disc(p, kWhite, 12, 12, 4.5);
}

void Channel(QPainter& p, const QColor& color) {
    Disc(p, color, 12, 12, 9.5);
    p.setPen(Stroke(QColor(255, 255, 255, 170), 1.6));
    p.setBrush(Qt::NoBrush);
    // The translucent arc from 100° spanning 70° adds a highlight at the upper left of the channel
    // disc.
    p.drawArc(QRectF(6.5, 6.5, 11, 11), 100 * 16, 70 * 16);
}

void Blur(QPainter& p) {
    // The gradient's radius matches the ellipse. It fades from opaque plum at the centre to fully
    // transparent at the rim, so the disc has no hard edge.
    QRadialGradient soft(12, 12, 10.5);
    soft.setColorAt(0.0, kPlum);
    soft.setColorAt(0.45, QColor(0x3B, 0x2A, 0x4F, 200));
    soft.setColorAt(1.0, QColor(0x3B, 0x2A, 0x4F, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
}

void Sharpen(QPainter& p) {
    p.setPen(Stroke(kPlum, 1.6));
    p.setBrush(kWhite);
    const QPolygonF diamond({{12, 2.5}, {21.5, 12}, {12, 21.5}, {2.5, 12}});
    p.drawPolygon(diamond);
    p.setPen(Qt::NoPen);
    p.setBrush(kPlum);
    // Filling the right-hand triangle over the white diamond makes half of it dark.
    p.drawPolygon(QPolygonF({{12, 2.5}, {21.5, 12}, {12, 21.5}}));
}

void Invert(QPainter& p) {
    p.setPen(Stroke(kPlum, 1.6));
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kPlum);
    // The lower-right triangle is dark. The accent disc drawn last sits across both halves.
    p.drawPolygon(QPolygonF({{21, 3}, {21, 21}, {3, 21}}));
    Disc(p, kAccent, 12, 12, 4);
}

void Flip(QPainter& p, bool horizontal) {
    p.save();
    // The vertical variant rotates the same drawing 90° about the grid centre. restore undoes the
    // rotation while keeping Render's scale, which was set before save.
    if (!horizontal) {
        p.translate(12, 12);
        p.rotate(90);
        p.translate(-12, -12);
    }
    p.setPen(Stroke(kPlum, 1.6));
    p.setBrush(kPlum);
    p.drawPolygon(QPolygonF({{10, 5}, {10, 19}, {2.5, 19}}));
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({{14, 5}, {14, 19}, {21.5, 19}}));
    // The flat cap makes the dashed axis end exactly at y = 1.5 and y = 22.5.
    p.setPen(QPen(kAccent, 1.6, Qt::DashLine, Qt::FlatCap));
    p.drawLine(QPointF(12, 1.5), QPointF(12, 22.5));
    p.restore();
}

void Letter(QPainter& p, const QString& text, const QColor& color, double pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The pixel size is in grid units because the painter is scaled. A size of 15 in a 48-pixel
    // file renders about 30 pixels tall. Fractions are truncated by the int cast.
    font.setPixelSize(static_cast<int>(pixelSize));
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, text);
}

// A small red badge with a white cross in the lower right corner.
void ErrorBadge(QPainter& p) {
    // The white disc of radius 6 under the red one of radius 5 leaves a one-unit rim that
    // separates the badge from the glyph beneath it.
    Disc(p, kWhite, 18, 18, 6);
    Disc(p, kRed, 18, 18, 5);
    Cross(p, kWhite, 18, 18, 2.2, 1.6);
}

void Warning(QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(12, 2.5);
    triangle.lineTo(22.5, 20.5);
    triangle.lineTo(1.5, 20.5);
    triangle.closeSubpath();
    p.setPen(Stroke(kAmber, 2.0));
    p.setBrush(kAmber);
    p.drawPath(triangle);
    p.setPen(Stroke(kWhite, 2.2));
    // The bar from y 8.5 to 14 and the dot at 17.3 form the exclamation mark inside the triangle.
    p.drawLine(QPointF(12, 8.5), QPointF(12, 14));
    Disc(p, kWhite, 12, 17.3, 1.3);
}

// A chevron for the style sheet's drop-down and up-down arrows.
void Chevron(QPainter& p, const QColor& color, bool up) {
    p.setPen(Stroke(color, 2.6));
    p.setBrush(Qt::NoBrush);
    // The up chevron has its tip at 8 and its arms at 15, and the down chevron mirrors it with tip
    // 16 and arms 9, so both sit near the grid centre.
    const double tip = up ? 8 : 16;
    const double base = up ? 15 : 9;
    p.drawPolyline(QPolygonF({{6, base}, {12, tip}, {18, base}}));
}

struct IconSpec {
    const char* name;  // file is "img_" + name + ".png"
    // size is the edge length of the output file in pixels. draw always paints in 24-unit grid
    // coordinates.
    int size;
    Glyph draw;
};

const IconSpec kIcons[] = {
    {"player_play", 20, [](QPainter& p) { PlayTriangle(p, kPlum, 6.5, 4, 16); }},
    {"player_stop", 20,
     [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(kPlum);
         p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
     }},
    {"convert", 24,
     [](QPainter& p) {
         p.setPen(Stroke(kWhite, 2.4));
         p.setBrush(Qt::NoBrush);
         p.drawRoundedRect(QRectF(2.5, 5.5, 12, 13), 2, 2);
         p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 18.5));
         p.setPen(Qt::NoPen);
         p.setBrush(kWhite);
         p.drawPolygon(QPolygonF({{15, 7}, {22.5, 12}, {15, 17}}));
     }},
    {"browse", 24, [](QPainter& p) { Folder(p, kPlum, kAccent); }},
    {"browse_small", 16, [](QPainter& p) { Folder(p, kPlum, kAccent); }},
    {"stop", 24,
     [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(kWhite);
         p.drawRoundedRect(QRectF(5, 5, 14, 14), 2.5, 2.5);
     }},
    {"brightness", 20, [](QPainter& p) { Sun(p, kAmber); }},
    {"contrast", 20, [](QPainter& p) { Contrast(p); }},
    {"saturation", 20, [](QPainter& p) { Saturation(p); }},
    {"hue", 20, [](QPainter& p) { Hue(p); }},
    {"red", 20, [](QPainter& p) { Channel(p, kRed); }},
    {"green", 20, [](QPainter& p) { Channel(p, kGreen); }},
    {"blue", 20, [](QPainter& p) { Channel(p, kBlue); }},
    {"blur", 20, [](QPainter& p) { Blur(p); }},
    {"sharpen", 20, [](QPainter& p) { Sharpen(p); }},
    {"warning", 32, [](QPainter& p) { Warning(p); }},
    {"completed", 48,
     [](QPainter& p) {
         Disc(p, kGreen);
         Check(p, kWhite, 2.6);
     }},
    {"update", 48,
     [](QPainter& p) {
         Disc(p, kAccent);
         p.setPen(Stroke(kWhite, 2.6));
         p.drawLine(QPointF(12, 6), QPointF(12, 16));
         p.drawPolyline(QPolygonF({{7.5, 12}, {12, 16.5}, {16.5, 12}}));
         p.drawLine(QPointF(7, 19), QPointF(17, 19));
     }},
    // The header's buttons sit on deep plum: their glyphs are light.
    {"tw", 20,
     [](QPainter& p) {
         // A speech bubble: post a message.
         QPainterPath bubble;
         bubble.addRoundedRect(QRectF(2, 3, 20, 14), 4, 4);
         bubble.moveTo(6, 16);
         bubble.lineTo(6, 21.5);
         bubble.lineTo(11.5, 16);
         bubble.closeSubpath();
         p.setPen(Qt::NoPen);
         p.setBrush(kWhite);
         // QPainterPath fills with the odd-even rule by default, so the area where the tail
         // overlaps the rounded rectangle would be left empty. simplified() merges them into one
         // outline.
         p.drawPath(bubble.simplified());
         for (double x : {7.5, 12.0, 16.5}) {
             // The dots are painted in plum on the white bubble.
             Disc(p, kPlum, x, 10, 1.6);
         }
     }},
    {"fb", 20,
     [](QPainter& p) {
         // A heart: recommend to friends.
         QPainterPath heart;
         // The outline starts and ends at the bottom point (12,21), and the two lobes meet at
         // (12,7).
         heart.moveTo(12, 21);
         heart.cubicTo(4, 15.5, 1.5, 11.5, 2.5, 7.5);
         heart.cubicTo(3.5, 3.5, 9, 2.5, 12, 7);
         heart.cubicTo(15, 2.5, 20.5, 3.5, 21.5, 7.5);
         heart.cubicTo(22.5, 11.5, 20, 15.5, 12, 21);
         p.setPen(Qt::NoPen);
         p.setBrush(kAccent);
         p.drawPath(heart);
     }},
    {"menu", 20,
     [](QPainter& p) {
         p.setPen(Stroke(kWhite, 2.4));
         for (double y : {6.5, 12.0, 17.5}) {
             p.drawLine(QPointF(4.5, y), QPointF(19.5, y));
         }
     }},
    {"reset_slider", 16, [](QPainter& p) { CircularArrow(p, kAccent, 2.6); }},
    {"resetall", 20, [](QPainter& p) { CircularArrow(p, kPlum, 2.2); }},
    {"fliph", 20, [](QPainter& p) { Flip(p, true); }},
    {"flipv", 20, [](QPainter& p) { Flip(p, false); }},
    {"invert", 20, [](QPainter& p) { Invert(p); }},
    {"orange_check", 48,
     [](QPainter& p) {
         Disc(p, kOrange);
         Check(p, kWhite, 2.6);
     }},
    {"msg_critical", 48,
     [](QPainter& p) {
         Disc(p, kRed);
         Cross(p, kWhite, 12, 12, 4.5, 2.6);
     }},
    {"msg_exclamation", 48, [](QPainter& p) { Warning(p); }},
    {"msg_information", 48,
     [](QPainter& p) {
         Disc(p, kPlum);
         Disc(p, kWhite, 12, 7.2, 1.6);
         p.setPen(Stroke(kWhite, 2.6));
         p.drawLine(QPointF(12, 11), QPointF(12, 18));
     }},
    {"msg_question", 48,
     [](QPainter& p) {
         Disc(p, kAccent);
         Letter(p, QStringLiteral("?"), kWhite, 15);
     }},
    {"msg_play", 48,
     [](QPainter& p) {
         Disc(p, kPlum);
         PlayTriangle(p, kWhite, 9.5, 7, 10);
     }},
    {"msg_record", 48,
     [](QPainter& p) {
         Disc(p, kPlum);
         Disc(p, kRed, 12, 12, 5);
     }},
    {"msg_err_player", 48,
     [](QPainter& p) {
         // The disc is shifted to (11,11) and shrunk to radius 10 so that the badge at (18,18)
         // stands out at the lower right.
         Disc(p, kPlum, 11, 11, 10);
         PlayTriangle(p, kWhite, 8, 6, 10);
         ErrorBadge(p);
     }},
    {"msg_err_recorder", 48,
     [](QPainter& p) {
         Disc(p, kPlum, 11, 11, 10);
         Disc(p, kRed, 11, 11, 4.5);
         ErrorBadge(p);
     }},
};

// Pieces of the style sheet, named without the icons' "img_" prefix.
const IconSpec kStylePieces[] = {
    {"arrow_down", 12, [](QPainter& p) { Chevron(p, kPlum, false); }},
    {"arrow_down_disabled", 12, [](QPainter& p) { Chevron(p, QColor(0xC0, 0xB4, 0xC8), false); }},
    {"arrow_up", 12, [](QPainter& p) { Chevron(p, kPlum, true); }},
    {"arrow_up_disabled", 12, [](QPainter& p) { Chevron(p, QColor(0xC0, 0xB4, 0xC8), true); }},
};

QImage Render(const IconSpec& icon) {
    // A new QImage holds uninitialised pixels, so it is cleared to transparent before painting.
    QImage image(icon.size, icon.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The scale is size / 24. For a 20-pixel icon it is about 0.833, so the grid centre 12 lands
    // at pixel 10.
    painter.scale(icon.size / kGrid, icon.size / kGrid);
    icon.draw(painter);
    // The painter is ended before the image is returned and saved.
    painter.end();
    return image;
}

bool Save(const IconSpec& icon, const QString& path) {
    if (Render(icon).save(path, "PNG")) {
        return true;
    }
    std::fprintf(stderr, "skin-icons: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // This must be set before QGuiApplication is constructed, so that fonts and painting work
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The count is checked after QGuiApplication is constructed, since the constructor removes the
    // arguments Qt recognises from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // An existing folder is used as it is. Otherwise mkpath also creates any missing parent
    // folders.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "skin-icons: cannot create %s\n", argv[1]);
        return 1;
    }
    // The first write that fails ends the run with status 1; files already written stay in the
    // folder.
    for (const IconSpec& icon : kIcons) {
        if (!Save(icon, folder.filePath(QStringLiteral("img_%1.png").arg(icon.name)))) {
            return 1;
        }
    }
    for (const IconSpec& piece : kStylePieces) {
        // Style sheet pieces are saved under their bare names with no "img_" prefix.
        if (!Save(piece, folder.filePath(QStringLiteral("%1.png").arg(piece.name)))) {
            return 1;
        }
    }
    return 0;
}
