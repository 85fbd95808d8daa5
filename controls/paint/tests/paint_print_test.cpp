// Printing the finished picture: through the print dialog to a PDF file, as the recorded
// drawing or as its raster; without a dialog to the default printer, or not at all when
// there is none.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paint_fixture.hpp"
#include "printing.hpp"

namespace paint_testing {
namespace {

// Answers the next print dialog: cancels it, or accepts it with "Print to File (PDF)" (the
// last printer entry) and the given file name. Records whether a dialog was shown.
class DialogAnswer {
  public:
    explicit DialogAnswer(bool accept, std::string file = {})
        : accept_(accept), file_(std::move(file)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(10);
    }
    bool shown() const { return shown_; }

  private:
    void answer() {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        timer_.stop();
        shown_ = true;
        if (accept_) {
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (printers == nullptr || fileName == nullptr) {
                ADD_FAILURE() << "the print dialog has no printer list or file name field";
            } else {
                printers->setCurrentIndex(printers->count() - 1);
                fileName->setText(QString::fromStdString(file_));
            }
        }
        QMetaObject::invokeMethod(dialog, accept_ ? "accept" : "reject", Qt::QueuedConnection);
    }

    bool accept_;
    std::string file_;
    bool shown_ = false;
    QTimer timer_;
};

class PaintPrint : public PaintControl {
  protected:
    void SetUp() override {
        PaintControl::SetUp();
        const char* tmp = std::getenv("QUARVO_TEST_TMPDIR");
        folder = tmp != nullptr ? tmp : std::filesystem::temp_directory_path().string();
    }
    // A path in the test folder with no file at it yet.
    std::string freshPath(const std::string& name) {
        const std::string path = folder + "/" + name;
        std::filesystem::remove(path);
        return path;
    }
    static std::string head(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::string start(5, '\0');
        file.read(start.data(), 5);
        return start;
    }
    void drawSomething() {
        begin(200, 100);
        call(DISPID_Clear);
        put(DISPID_PenColor, i4(static_cast<int32_t>(rgb(255, 0, 0))));
        call(DISPID_DrawEllipse, {i4(10), i4(10), i4(190), i4(90)});
        put(DISPID_BrushColor, i4(0));
        call(DISPID_FloodFill, {i4(100), i4(50), i4(static_cast<int32_t>(rgb(255, 0, 0)))});
        BSTR text = SysAllocString(u"Printed");
        VARIANT word;
        VariantInit(&word);
        word.vt = VT_BSTR;
        word.bstrVal = text;
        call(DISPID_DrawText, {i4(20), i4(20), word});
        SysFreeString(text);
        SAFEARRAY* image = makeImage(2, 2, std::vector<uint32_t>(4, 0x80FF0000));
        put(DISPID_ImageTransparencyType, i4(TransparencyChannel));
        call(DISPID_DrawImage, {arrayRef(&image, VT_UI1), i4(0), i4(0), i4(50), i4(50)});
        SafeArrayDestroy(image);
        end();
    }
    VARIANT_BOOL print(VARIANT_BOOL dialog) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        call(DISPID_Print, {rawBool(dialog), boolRef(&ok)});
        return ok;
    }
    VARIANT_BOOL printEx(VARIANT_BOOL raster, VARIANT_BOOL dialog) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        call(DISPID_PrintEx, {rawBool(raster), rawBool(dialog), boolRef(&ok)});
        return ok;
    }
    // Prints through the dialog into a new PDF file; the file's path.
    std::string printToFile(const std::string& name, bool asRaster, bool ex) {
        const std::string path = freshPath(name);
        DialogAnswer answer(true, path);
        const VARIANT_BOOL ok = ex ? printEx(asRaster ? VARIANT_TRUE : VARIANT_FALSE, VARIANT_TRUE)
                                   : print(VARIANT_TRUE);
        EXPECT_TRUE(answer.shown()) << name;
        EXPECT_EQ(ok, VARIANT_TRUE) << name;
        return path;
    }
    std::string folder;
};

TEST_F(PaintPrint, PrintsTheDrawingAndTheRasterToAPdfFile) {
    drawSomething();
    EXPECT_EQ(head(printToFile("vector.pdf", false, false)), "%PDF-");
    EXPECT_EQ(head(printToFile("same.pdf", false, true)), "%PDF-");  // as Print

    put(DISPID_LayoutType, i4(LayoutShrink));
    EXPECT_EQ(head(printToFile("raster.pdf", true, true)), "%PDF-");
    // The picture stays for more prints and exports.
    VARIANT_BOOL ok = VARIANT_FALSE;
    getImage(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
}

TEST_F(PaintPrint, NothingToPrintBeforeEndPaint) {
    DialogAnswer answer(true, freshPath("early.pdf"));
    EXPECT_EQ(print(VARIANT_TRUE), VARIANT_FALSE);
    begin(20, 20);
    EXPECT_EQ(printEx(VARIANT_TRUE, VARIANT_TRUE), VARIANT_FALSE);
    EXPECT_FALSE(answer.shown());
}

TEST_F(PaintPrint, EmptyAndOversizedLayoutsDoNotPrint) {
    {
        DialogAnswer answer(true, freshPath("empty.pdf"));
        begin(0, 10);
        end();
        EXPECT_EQ(print(VARIANT_TRUE), VARIANT_FALSE);
        begin(1 << 20, 1 << 20);
        call(DISPID_Clear);
        end();
        EXPECT_EQ(printEx(VARIANT_TRUE, VARIANT_TRUE), VARIANT_FALSE);  // no raster that size
        EXPECT_FALSE(answer.shown());
    }
    printToFile("huge.pdf", false, false);  // the drawing itself prints
}

TEST_F(PaintPrint, WithoutAPrinterPrintingFails) {
    if (!QPrinterInfo::defaultPrinter().isNull()) {
        GTEST_SKIP() << "this machine has a default printer";
    }
    drawSomething();
    EXPECT_EQ(print(VARIANT_FALSE), VARIANT_FALSE);
    EXPECT_EQ(printEx(VARIANT_TRUE, VARIANT_FALSE), VARIANT_FALSE);
}

TEST_F(PaintPrint, TheDialogCanBeCancelledOrAccepted) {
    drawSomething();
    {
        DialogAnswer answer(false);
        EXPECT_EQ(print(VARIANT_TRUE), VARIANT_FALSE);
        EXPECT_TRUE(answer.shown());
    }
    const std::string accepted = freshPath("accepted.pdf");
    DialogAnswer answer(true, accepted);
    EXPECT_EQ(printEx(VARIANT_TRUE, 2), VARIANT_TRUE);  // any non-zero value shows it
    EXPECT_TRUE(answer.shown());
    EXPECT_EQ(head(accepted), "%PDF-");
}

// Where the blue pixels of the first page of a PDF file lie, on the page as Ghostscript
// renders it at 36 dots per inch; nothing when Ghostscript is missing.
struct PageArea {
    int pageWidth = 0, pageHeight = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};
std::optional<PageArea> blueAreaOf(const std::string& pdf) {
    const std::string ppm = pdf + ".ppm";
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r36 -sOutputFile='" + ppm + "' '" + pdf +
        "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    std::ifstream file(ppm, std::ios::binary);
    std::string magic;
    file >> magic;
    const auto skipComments = [&file] {
        file >> std::ws;
        while (file.peek() == '#') {
            std::string comment;
            std::getline(file, comment);
            file >> std::ws;
        }
    };
    int maxValue = 0;
    PageArea area;
    skipComments();
    file >> area.pageWidth;
    skipComments();
    file >> area.pageHeight;
    skipComments();
    file >> maxValue;
    file.get();
    if (magic != "P6" || maxValue != 255 || area.pageWidth < 1 || area.pageHeight < 1) {
        return std::nullopt;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(area.pageWidth) * area.pageHeight * 3);
    file.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    area.left = area.pageWidth;
    area.top = area.pageHeight;
    for (int y = 0; y < area.pageHeight; ++y) {
        for (int x = 0; x < area.pageWidth; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * area.pageWidth + x) * 3];
            if (p[0] < 60 && p[1] < 60 && p[2] > 200) {
                area.left = std::min(area.left, x);
                area.top = std::min(area.top, y);
                area.right = std::max(area.right, x);
                area.bottom = std::max(area.bottom, y);
            }
        }
    }
    return area;
}

TEST_F(PaintPrint, TheLayoutFillsOrFitsThePageAndClipsWhatLiesBeyondIt) {
    // A 200 x 100 layout, all blue from a rectangle that reaches far beyond it.
    begin(200, 100);
    put(DISPID_PenStyle, i4(PenHidden));
    put(DISPID_BrushColor, i4(static_cast<int32_t>(rgb(0, 0, 255))));
    call(DISPID_DrawRect, {i4(-1000), i4(-1000), i4(1000), i4(1000)});
    end();
    const std::optional<PageArea> stretched = blueAreaOf(printToFile("stretch.pdf", false, false));
    if (!stretched) {
        GTEST_SKIP() << "Ghostscript is needed to read the printed page";
    }
    put(DISPID_LayoutType, i4(LayoutShrink));
    const std::optional<PageArea> drawing = blueAreaOf(printToFile("shrink.pdf", false, false));
    const std::optional<PageArea> raster = blueAreaOf(printToFile("raster.pdf", true, true));
    ASSERT_TRUE(drawing && raster);
    // Stretched, the layout covers the printable area: the page less equal margins.
    EXPECT_GT(stretched->height(), stretched->pageHeight * 3 / 4);
    EXPECT_NEAR(stretched->top, stretched->pageHeight - 1 - stretched->bottom, 2);
    EXPECT_NEAR(stretched->left, stretched->pageWidth - 1 - stretched->right, 2);
    // Fitted, the layout wider than the page takes the whole printable width and half as
    // much height, centred; the drawing beyond the layout stays clipped.
    for (const PageArea& fitted : {*drawing, *raster}) {
        EXPECT_NEAR(fitted.left, stretched->left, 1);
        EXPECT_NEAR(fitted.right, stretched->right, 1);
        EXPECT_NEAR(fitted.height(), fitted.width() / 2, 2);
        EXPECT_NEAR(fitted.top + fitted.bottom, stretched->top + stretched->bottom, 2);
    }
}

TEST(PageTarget, StretchesOrFitsTheLayoutToThePage) {
    using quarvo::paint::pageTarget;
    EXPECT_EQ(pageTarget(1000, 2000, 200, 100, false), QRect(0, 0, 1000, 2000));
    // Wide layout on a tall page: half = 100 * 1000 / 200 / 2 = 250 around 1000.
    EXPECT_EQ(pageTarget(1000, 2000, 200, 100, true), QRect(0, 750, 1000, 500));
    // Tall layout: half = 100 * 2000 / 300 / 2 = 333 around 500.
    EXPECT_EQ(pageTarget(1000, 2000, 100, 300, true), QRect(167, 0, 666, 2000));
}

}  // namespace
}  // namespace paint_testing
