/*
 * Prints a recorded picture onto one page. printPicture checks the layout size and, when raster
 * printing is asked for, renders the raster before it looks for a printer. It then gets the
 * printer from the default printer and the optional dialog. Next it starts a painter and computes
 * the target area with pageTarget. The page gets either the raster scaled into that area, or the
 * painter is translated, scaled and clipped so that the recorded commands play in layout
 * coordinates. A dialog needs a widget application, and any printer needs at least a GUI
 * application.
 */
#include "printing.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace quarvo::paint {

namespace {

bool hasGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool hasWidgetApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The printer to use: the default printer, or the one chosen in the dialog (which also
// offers printing to a PDF file); none without a default printer when no dialog is shown,
// or when the dialog is cancelled.
std::unique_ptr<QPrinter> acquirePrinter(bool showDialog) {
    if (!hasGuiApplication()) {
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("ImagePaint"));
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    // Without a default printer, only the dialog can supply one, so printing without a dialog
    // stops here.
    if (defaultPrinter.isNull()) {
        if (!showDialog) {
            return nullptr;
        }
    } else {
        printer->setPrinterName(defaultPrinter.printerName());
    }
    if (showDialog) {
        if (!hasWidgetApplication()) {
            return nullptr;
        }
        QPrintDialog dialog(printer.get());
        if (dialog.exec() != QDialog::Accepted) {
            return nullptr;
        }
    }
    return printer;
}

}  // namespace

QRect pageTarget(int64_t pageWidth, int64_t pageHeight, int64_t layoutWidth, int64_t layoutHeight,
                 bool shrink) {
    if (!shrink || layoutWidth < 1 || layoutHeight < 1 || pageWidth < 1 || pageHeight < 1) {
        return QRect(0, 0, static_cast<int>(pageWidth), static_cast<int>(pageHeight));
    }
    // H / page height < W / page width: the layout is relatively wider than the page.
    if (layoutHeight * pageWidth < layoutWidth * pageHeight) {
        const int64_t half = layoutHeight * pageWidth / layoutWidth / 2;
        const int64_t top = pageHeight / 2 - half;
        return QRect(0, static_cast<int>(top), static_cast<int>(pageWidth),
                     static_cast<int>(2 * half));
    }
    // Example: page 1000 x 1400, layout 100 x 200. half = 100 * 1400 / 200 / 2 = 350 and left =
    // 500 - 350 = 150, giving (150, 0, 700, 1400).
    const int64_t half = layoutWidth * pageHeight / layoutHeight / 2;
    const int64_t left = pageWidth / 2 - half;
    return QRect(static_cast<int>(left), 0, static_cast<int>(2 * half),
                 static_cast<int>(pageHeight));
}

bool printPicture(const Picture& picture, const PrintRequest& request) {
    if (picture.width() < 1 || picture.height() < 1) {
        return false;
    }
    std::optional<QImage> raster;
    // A layout too large to render fails here, before any printer or dialog is opened.
    if (request.asRaster) {
        raster = picture.render();
        if (!raster) {
            return false;
        }
    }
    std::unique_ptr<QPrinter> printer = acquirePrinter(request.showDialog);
    if (!printer) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(printer.get())) {
        return false;
    }
    const QRect target = pageTarget(printer->width(), printer->height(), picture.width(),
                                    picture.height(), request.shrink);
    if (raster) {
        painter.drawImage(target, *raster);
    } else {
        // The layout's coordinates mapped onto the target, clipped to the layout.
        painter.translate(target.left(), target.top());
        painter.scale(static_cast<double>(target.width()) / static_cast<double>(picture.width()),
                      static_cast<double>(target.height()) / static_cast<double>(picture.height()));
        painter.setClipRect(QRectF(0.0, 0.0, static_cast<double>(picture.width()),
                                   static_cast<double>(picture.height())));
        picture.playOnto(painter);
    }
    // The result of end() is the result of the print, so a failure to finish the page returns
    // false.
    return painter.end();
}

}  // namespace quarvo::paint
