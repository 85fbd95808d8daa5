// Printing the finished picture: to a PDF file named by the environment, with and without
// the print dialog, as the recorded drawing or as its raster, and without any printer.
#include <QApplication>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "paint_fixture.hpp"
#include "printing.hpp"

namespace paint_testing {
namespace {

class PaintPrint : public PaintControl {
  protected:
    void SetUp() override {
        PaintControl::SetUp();
        const char* tmp = std::getenv("QUARVO_TEST_TMPDIR");
        folder = tmp != nullptr ? tmp : std::filesystem::temp_directory_path().string();
    }
    void TearDown() override {
        unsetenv(quarvo::paint::kPrintToFileVariable);
        PaintControl::TearDown();
    }
    std::string printTo(const std::string& name) {
        const std::string path = folder + "/" + name;
        std::filesystem::remove(path);
        setenv(quarvo::paint::kPrintToFileVariable, path.c_str(), 1);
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
    // Answers the print dialog once it is shown.
    static void answerDialog(bool accept) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, accept] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject",
                                          Qt::QueuedConnection);
            }
        });
        timer->start(10);
    }
    std::string folder;
};

TEST_F(PaintPrint, PrintsTheDrawingAndTheRasterToAPdfFile) {
    drawSomething();
    const std::string vector = printTo("vector.pdf");
    EXPECT_EQ(print(VARIANT_FALSE), VARIANT_TRUE);
    EXPECT_EQ(head(vector), "%PDF-");

    const std::string same = printTo("same.pdf");
    EXPECT_EQ(printEx(VARIANT_FALSE, VARIANT_FALSE), VARIANT_TRUE);  // as Print
    EXPECT_EQ(head(same), "%PDF-");

    put(DISPID_LayoutType, i4(LayoutShrink));
    const std::string raster = printTo("raster.pdf");
    EXPECT_EQ(printEx(VARIANT_TRUE, VARIANT_FALSE), VARIANT_TRUE);
    EXPECT_EQ(head(raster), "%PDF-");
    // The picture stays for more prints and exports.
    VARIANT_BOOL ok = VARIANT_FALSE;
    getImage(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
}

TEST_F(PaintPrint, NothingToPrintBeforeEndPaint) {
    const std::string path = printTo("early.pdf");
    EXPECT_EQ(print(VARIANT_FALSE), VARIANT_FALSE);
    begin(20, 20);
    EXPECT_EQ(printEx(VARIANT_TRUE, VARIANT_FALSE), VARIANT_FALSE);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PaintPrint, EmptyAndOversizedLayoutsDoNotPrint) {
    const std::string path = printTo("empty.pdf");
    begin(0, 10);
    end();
    EXPECT_EQ(print(VARIANT_FALSE), VARIANT_FALSE);
    begin(1 << 20, 1 << 20);
    call(DISPID_Clear);
    end();
    EXPECT_EQ(printEx(VARIANT_TRUE, VARIANT_FALSE), VARIANT_FALSE);  // no raster that size
    EXPECT_EQ(print(VARIANT_FALSE), VARIANT_TRUE);                   // the drawing itself prints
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
    const std::string cancelled = printTo("cancelled.pdf");
    answerDialog(false);
    EXPECT_EQ(print(VARIANT_TRUE), VARIANT_FALSE);
    EXPECT_FALSE(std::filesystem::exists(cancelled));

    const std::string accepted = printTo("accepted.pdf");
    answerDialog(true);
    EXPECT_EQ(printEx(VARIANT_TRUE, 2), VARIANT_TRUE);  // any non-zero value shows it
    EXPECT_EQ(head(accepted), "%PDF-");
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
