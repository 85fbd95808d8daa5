// Draws the program's artwork with plain shapes and text in the program's colours and
// writes the PNG files: splash.png and about.png into the resource folder,
// img_tag_gettingstarted.png into the skin folder.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Colours shared by all three images, used only as named here.
const QColor kPlumRose(0xC2, 0x45, 0x6E);
const QColor kDeepPlum(0x3B, 0x2A, 0x4F);
const QColor kLightBack(0xF6, 0xF3, 0xF7);
const QColor kText(0x22, 0x22, 0x22);

// Sizes are in pixels, so text has the same size in the image whatever the screen resolution; if
// the family is missing, Qt substitutes another font.
QFont Font(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// kLine fits a single line centred vertically in its box, while kParagraph wraps at the box width
// starting from the top.
constexpr int kLine = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kParagraph = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

void DrawText(QPainter& p, const QRect& box, const QColor& colour, const QFont& font,
              const QString& text, int flags = kLine) {
    p.setPen(colour);
    p.setFont(font);
    p.drawText(box, flags, text);
}

void Smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// All three images start from an opaque fill.
QImage Canvas(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// The product mark: a rounded film frame in plum rose with a play triangle.
void DrawMark(QPainter& p, const QRectF& box) {
    p.setPen(Qt::NoPen);
    p.setBrush(kPlumRose);
    // Corner radius is 18% of the width; a 120-pixel mark gets 21.6-pixel corners.
    p.drawRoundedRect(box, box.width() * 0.18, box.width() * 0.18);
    p.setBrush(kLightBack);
    // Holes are 8% of the width; in a 120 box, 9.6 pixels square and 9.6 in from each side, in
    // four rows at 14%, 36%, 58% and 80% of the height.
    const qreal hole = box.width() * 0.08;
    for (int i = 0; i < 4; ++i) {
        const qreal y = box.top() + box.height() * (0.14 + 0.22 * i);
        p.drawRect(QRectF(box.left() + hole, y, hole, hole));
        p.drawRect(QRectF(box.right() - 2 * hole, y, hole, hole));
    }
    QPainterPath play;
    // The triangle runs from 38% to 68% across and from 30% to 70% down, with its point at the
    // vertical centre.
    play.moveTo(box.left() + box.width() * 0.38, box.top() + box.height() * 0.30);
    play.lineTo(box.left() + box.width() * 0.68, box.center().y());
    play.lineTo(box.left() + box.width() * 0.38, box.top() + box.height() * 0.70);
    play.closeSubpath();
    p.drawPath(play);
}

QImage Splash() {
    QImage image = Canvas(579, 403, kLightBack);
    QPainter p(&image);
    Smooth(p);
    p.fillRect(QRect(0, 0, 579, 8), kPlumRose);
    DrawMark(p, QRectF(56, 92, 120, 120));
    DrawText(p, QRect(200, 100, 360, 70), kDeepPlum, Font(54, true), QStringLiteral("Plumrose"));
    DrawText(p, QRect(204, 170, 360, 30), kText, Font(18),
             QStringLiteral("Animated GIF to video converter"));
    // A strip of frames turning into a film: the program's work in one picture.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        QColor shade = kPlumRose;
        // Opacity rises by 0.1 per tile, from 0.25 to 0.85; tiles 56 wide set 68 apart put the
        // last one's right edge at 520.
        shade.setAlphaF(0.25f + 0.1f * static_cast<float>(i));
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(56 + i * 68, 246, 56, 42), 6, 6);
    }
    // The band covers the bottom 80 rows, with a 4-pixel accent line on top; its text box starts
    // below that line and leaves 28 pixels at each side (28 + 523 = 551).
    p.fillRect(QRect(0, 323, 579, 80), kDeepPlum);
    p.fillRect(QRect(0, 323, 579, 4), kPlumRose);
    const QRect band(28, 327, 523, 76);
    DrawText(p, band, Qt::white, Font(14),
             QStringLiteral("Videos and image sequences from your animated GIFs"));
    // The second text shares the band's box and is aligned right, so the two lines sit at opposite
    // ends.
    DrawText(p, band, Qt::white, Font(13, true), QStringLiteral("Corvalent"),
             Qt::AlignRight | Qt::AlignVCenter);
    return image;
}

QImage AboutBackground() {
    QImage image = Canvas(450, 300, kDeepPlum);
    QPainter p(&image);
    Smooth(p);
    // The gradient covers the whole canvas, lightest at the top and reaching the base colour at
    // row 300.
    QLinearGradient shade(0, 0, 0, 300);
    shade.setColorAt(0, kDeepPlum.lighter(125));
    shade.setColorAt(1, kDeepPlum);
    p.fillRect(image.rect(), shade);
    p.fillRect(QRect(0, 0, 450, 6), kPlumRose);
    DrawMark(p, QRectF(32, 40, 72, 72));
    DrawText(p, QRect(124, 40, 300, 48), Qt::white, Font(36, true), QStringLiteral("Plumrose"));
    DrawText(p, QRect(126, 88, 300, 24), kLightBack, Font(14),
             QStringLiteral("Animated GIF to video converter"));
    DrawText(p, QRect(32, 140, 386, 60), kLightBack, Font(13),
             QStringLiteral("Turns animated GIF files into videos and image sequences."),
             kParagraph);
    DrawText(p, QRect(32, 200, 386, 24), kLightBack, Font(13),
             QStringLiteral("Copyright \u00A9 Corvalent. All rights reserved."));
    p.setPen(QPen(kPlumRose, 2));
    // The rule spans the same margins as the text boxes above it (32 + 386 = 418).
    p.drawLine(32, 244, 418, 244);
    return image;
}

QImage GettingStartedTag() {
    QImage image = Canvas(360, 112, kLightBack);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(kPlumRose, 3));
    p.setBrush(Qt::NoBrush);
    // The stroke is 3 pixels wide, centred on a rectangle inset by 1.5, so it fills pixels 0 to 3
    // and 357 to 360 and stays inside the image.
    p.drawRect(QRectF(1.5, 1.5, 357, 109));
    p.fillRect(QRect(0, 0, 6, 112), kPlumRose);
    p.setPen(Qt::NoPen);
    p.setBrush(kPlumRose);
    p.drawEllipse(QRectF(20, 30, 40, 40));
    // The numeral uses the circle's own box and is centred in it.
    DrawText(p, QRect(20, 30, 40, 40), Qt::white, Font(24, true), QStringLiteral("1"),
             Qt::AlignCenter);
    DrawText(p, QRect(74, 14, 276, 26), kDeepPlum, Font(16, true),
             QStringLiteral("Getting started"));
    DrawText(p, QRect(74, 42, 276, 56), kText, Font(13),
             QStringLiteral("Open an animated GIF with the browse button, or drop one on "
                            "the window."),
             kParagraph);
    return image;
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt needs a gui application before text can be drawn into an image.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: plumrose-artwork <resource folder> <skin folder>\n");
        return 2;
    }
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString skin = QString::fromLocal8Bit(argv[2]);
    // && stops at the first failed save, so later images are neither drawn nor written and the
    // exit status is 1.
    const bool saved =
        Save(Splash(), resources, QStringLiteral("splash.png")) &&
        Save(AboutBackground(), resources, QStringLiteral("about.png")) &&
        Save(GettingStartedTag(), skin, QStringLiteral("img_tag_gettingstarted.png"));
    return saved ? 0 : 1;
}
