// The hosted objects: the view control shows its picture inside its placeholder, and the
// encoder's and the logger's events reach the window's handlers.
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "dispatch_call.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "mainwindow_testing.hpp"
#include "quarvo/ImageViewLib.hpp"

namespace {

using namespace testing_support;
using mainwindow_testing::MainWindowTest;

// A test image as the controls take it: 4 x width x height bytes, rows bottom-up, each
// pixel blue, green, red, reserved. The upper half is red, the lower half blue.
SAFEARRAY* RedOverBlue(int width, int height) {
    // The three bounds are 4 bytes, then width, then height, each with a lower bound of 0. The
    // first dimension varies fastest, so pixel (x, row) starts at byte 4*(x + width*row). For a
    // 40-wide image, pixel (1, 0) starts at byte 4.
    const SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    auto* bytes = static_cast<uint8_t*>(array->pvData);
    for (int row = 0; row < height; ++row) {  // row 0 is the bottom row
        // Rows are stored bottom-up, so the upper half is row height/2 and above. For a height of
        // 30, rows 15 to 29 are red.
        const bool upper = row >= height / 2;
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = bytes + 4 * (x + width * row);
            pixel[0] = upper ? 0 : 255;
            pixel[1] = 0;
            pixel[2] = upper ? 255 : 0;
            pixel[3] = 255;
        }
    }
    return array;
}

TEST_F(MainWindowTest, TheViewControlShowsItsPictureInsideThePlaceholder) {
    // The window is sized, shown and given a round of events so that the placeholder has a real
    // size of over 100 pixels each way before the image is set.
    form->resize(1200, 730);
    form->show();
    QApplication::processEvents();
    QWidget* placeholder = find<QWidget>("ImageView1");
    ASSERT_NE(placeholder, nullptr);
    ASSERT_GT(placeholder->width(), 100);
    ASSERT_GT(placeholder->height(), 100);

    IDispatch* view = form->hosted().ImageView1;
    ASSERT_NE(view, nullptr);
    SAFEARRAY* image = RedOverBlue(40, 30);
    EXPECT_EQ(callMethod(view, quarvo::view::DISPID_SetImage, {arrayRef(&image)}), S_OK);
    // The test frees its array once SetImage has returned.
    SafeArrayDestroy(image);
    EXPECT_EQ(callMethod(view, quarvo::view::DISPID_ShrinkToFit, {}), S_OK);
    QApplication::processEvents();

    // A small image keeps its size and sits in the middle of the placeholder.
    const QImage shown = placeholder->grab().toImage();
    // The 40x30 image keeps its size and is centred. The point 8 pixels above the middle falls in
    // its red half, and 8 below in its blue half. The point 40 pixels above lies beyond the
    // image's 15 upper rows.
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    EXPECT_EQ(QColor(shown.pixel(middle + QPoint(0, -8))), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(middle + QPoint(0, 8))), QColor(Qt::blue));
    EXPECT_NE(QColor(shown.pixel(middle + QPoint(0, -40))), QColor(Qt::red)) << "outside";

    // The control's window fills the placeholder as the window grows.
    QWidget* window = nullptr;
    // The loop keeps the last child that findChildren returns and takes it as the control's
    // window.
    for (QWidget* child : placeholder->findChildren<QWidget*>()) {
        window = child;
    }
    ASSERT_NE(window, nullptr);
    form->resize(1260, 780);
    QApplication::processEvents();
    // After the resize, the control's window must cover exactly the placeholder's own rectangle.
    EXPECT_EQ(window->geometry(), placeholder->rect());
}

// The window with handlers that record what reaches them.
class RecordingForm : public mainwindow::frmMain {
  public:
    // Each override only stores its arguments, so the test can check what the encoder and the
    // logger delivered.
    void FFEncoder1_Progress(int32_t frames, int64_t done, int64_t total) override {
        progress.push_back({frames, done, total});
    }
    void FFEncoder1_Status(int32_t code, int32_t, bool isError, const QString& message) override {
        statuses.push_back({code, isError, message});
    }
    void FFLogger1_Log(int32_t, const QString& source, const QString&) override {
        logSources.push_back(source);
    }

    struct Progress {
        int32_t frames;
        int64_t done;
        int64_t total;
    };
    struct Status {
        int32_t code;
        bool isError;
        QString message;
    };
    std::vector<Progress> progress;
    std::vector<Status> statuses;
    std::vector<QString> logSources;
};

BSTR Text(const QString& text) {
    // The string is copied into a new BSTR from its UTF-16 data. The caller frees it with
    // SysFreeString, as the loop after the encoding does.
    return SysAllocString(reinterpret_cast<const OLECHAR*>(text.utf16()));
}

TEST_F(MainWindowTest, TheEncodersEventsReachTheWindowsHandlers) {
    form.reset();
    RecordingForm recording;
    ASSERT_TRUE(recording.Form_Load());
    IDispatch* encoder = recording.hosted().FFEncoder1;
    ASSERT_NE(encoder, nullptr);

    QTemporaryDir frames;
    // Three 64x48 BMP files named 1 to 3 match the "%d.bmp" input pattern below. Each frame has a
    // different red level.
    for (int n = 1; n <= 3; ++n) {
        QImage frame(64, 48, QImage::Format_RGB888);
        frame.fill(QColor(40 * n, 90, 160));
        ASSERT_TRUE(frame.save(frames.filePath(QStringLiteral("%1.bmp").arg(n)), "BMP"));
    }
    BSTR pattern = Text(frames.filePath(QStringLiteral("%d.bmp")));
    BSTR rate = Text(QStringLiteral("-r 10"));
    VARIANT handle;
    VariantInit(&handle);
    // OpenInput returns a handle as a 32-bit integer, and a negative value would fail the checks
    // below. OpenOutput takes that handle by reference and returns 0 when it succeeds.
    ASSERT_EQ(callMethod(encoder, activeffmpeg::DISPID_OpenInput, {bstrArg(pattern), bstrArg(rate)},
                         &handle),
              S_OK);
    ASSERT_EQ(handle.vt, VT_I4);
    ASSERT_GE(handle.lVal, 0);
    LONG input = handle.lVal;
    BSTR output = Text(frames.filePath(QStringLiteral("out.mp4")));
    BSTR options = Text(QStringLiteral(" -an -vcodec mpeg4 -s 64x48 "));
    VARIANT opened;
    VariantInit(&opened);
    ASSERT_EQ(callMethod(encoder, activeffmpeg::DISPID_OpenOutput,
                         {longRef(&input), bstrArg(output), bstrArg(options)}, &opened),
              S_OK);
    EXPECT_EQ(opened.lVal, 0);
    // The checks follow this call directly, so the progress, status and log events must reach the
    // handlers before it returns.
    EXPECT_EQ(callMethod(encoder, activeffmpeg::DISPID_Encode, {i4(0)}), S_OK);
    for (BSTR text : {pattern, rate, output, options}) {
        SysFreeString(text);
    }

    ASSERT_FALSE(recording.progress.empty());
    // The last progress event reports all the work as done. The single status event has a negative
    // code without an error, and the last log line comes from the encoder.
    EXPECT_EQ(recording.progress.back().done, recording.progress.back().total);
    ASSERT_EQ(recording.statuses.size(), 1u);
    EXPECT_LT(recording.statuses[0].code, 0) << "the end of the encoding";
    EXPECT_FALSE(recording.statuses[0].isError) << recording.statuses[0].message.toStdString();
    ASSERT_FALSE(recording.logSources.empty());
    EXPECT_EQ(recording.logSources.back(), "FFEncoder");
}

}  // namespace
