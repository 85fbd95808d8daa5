// Opening a GIF into the window, the player, the frame range and the effects panel, driven
// through the window's controls.
#include <fcntl.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "pipeline/HostedControls.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "shell/Settings.hpp"
#include "shell/UpDown.hpp"
#include "window_at_work.hpp"

namespace {

using mainwindow_testing::MakeGif;
using mainwindow_testing::RunTool;
using mainwindow_testing::TestGif;
using mainwindow_testing::WindowAtWorkTest;

// Stands in for the view control and counts the pictures it is given: one per render.
class CountingView final : public IDispatch {
  public:
    // Opens GIFs into a loaded main window and checks the player, the frame range spinners and the
    // effects panel through their widgets. CountingView wraps the window's image view and is
    // installed as pipeline::Hosted().view, so every Invoke reaching the view passes through it
    // and each SetImage call is counted as a render. PreviewTest's TearDown puts the real view
    // back before the window is destroyed. waitWhilePlaying pumps the event loop until the player
    // timer stops or a time limit passes, so the play tests run in real time.
    explicit CountingView(IDispatch* view) : view_(view) {}
    // A query returns the wrapped view's interfaces, not this wrapper, so calls made through such
    // a pointer are not counted.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        return view_->QueryInterface(riid, object);
    }
    // The fixed counts mean this object is never freed through COM. Its lifetime is the unique_ptr
    // held in PreviewTest.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override { return view_->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return view_->GetTypeInfo(index, lcid, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override {
        return view_->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
        // Only SetImage is counted. Every call, counted or not, is then passed to the real view
        // unchanged.
        if (id == quarvo::view::DISPID_SetImage) {
            ++pictures;
        }
        return view_->Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
    }
    int pictures = 0;

  private:
    // Not owned: this is the window's hosted view, which must outlive the wrapper.
    IDispatch* view_;
};

class PreviewTest : public WindowAtWorkTest {
  protected:
    // The real view is put back before the base TearDown destroys the window, so the window's last
    // calls reach the real view rather than the wrapper.
    void TearDown() override {
        pipeline::Hosted().view = form->hosted().ImageView1;
        WindowAtWorkTest::TearDown();
    }
    // Counts the renders from here on.
    CountingView& countRenders() {
        // Any earlier counter is replaced, and renders made before this call are not counted.
        counter = std::make_unique<CountingView>(form->hosted().ImageView1);
        pipeline::Hosted().view = counter.get();
        return *counter;
    }
    void waitWhilePlaying(int limitMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        // Events are processed in slices of up to 5 ms while the timer runs. The limit keeps a
        // player that never stops from hanging the test.
        while (form->Timer_Player->isActive() && clock.elapsed() < limitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    std::unique_ptr<CountingView> counter;
};

TEST_F(PreviewTest, TheOpenButtonOpensTheChosenGifAndRemembersItsFolder) {
    dialogs.answer = TestGif("chi.gif");
    form->Cmd_OpenGif->click();

    EXPECT_EQ(dialogs.filters.value(0), "Animated GIF Files (*.gif)");
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, TestGif("chi.gif"));
    EXPECT_FALSE(form->Pic_DragDrop->isVisible());
    EXPECT_TRUE(form->Scroll_Player->isEnabled());
    // The slider's maximum is the frame count, 31 for chi.gif, and it starts at frame 1.
    EXPECT_EQ(form->Scroll_Player->maximum(), 31);
    EXPECT_EQ(form->Scroll_Player->value(), 1);
    EXPECT_EQ(form->SpinBegin->value(), 1);
    EXPECT_EQ(form->SpinEnd->value(), 31);
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 31 frames");
    EXPECT_EQ(form->Cmb_Trim->currentText(), "Original");
    EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), 320);  // ffprobe: 320 x 240
    EXPECT_EQ(form->UpDown_OutputVideoHeight->value(), 240);
    EXPECT_EQ(pipeline::Gif().Effects.Width, 320);
    EXPECT_EQ(pipeline::Gif().Effects.Height, 240);
    EXPECT_EQ(form->lbl_PlayTime->text(), "1 of 31");
    // The remembered input folder is the GIF's folder, which TestGif("") gives.
    EXPECT_EQ(shell::ReadSetting("InputPath"), TestGif(""));
    EXPECT_TRUE(recorder.messages.empty());

    // A cancelled dialog changes nothing.
    dialogs.answer.clear();
    form->Cmd_OpenGif->click();
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, TestGif("chi.gif"));
}

TEST_F(PreviewTest, AFileThatIsNoGifLeavesTheWindowAsItWas) {
    open(TestGif("dispose_none.gif"));
    // A file named .gif that holds text. OpenGIF must leave dispose_none.gif open with its 5
    // frames.
    const QString notGif = work.path() + "/text.gif";
    QFile file(notGif);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, not a picture");
    file.close();
    form->OpenGIF(notGif);
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, TestGif("dispose_none.gif"));
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 5 frames");
}

// A GIF replaced by another file of the same size and modification time (a copy that kept the
// time, a restored backup) opens as the new file: its frames are counted again.
TEST_F(PreviewTest, AGifReplacedByAnotherOfTheSameSizeAndTimeOpensAsTheNewFile) {
    const QString gif = work.path() + "/clip.gif";
    ASSERT_TRUE(QFile::copy(MakeGif(work.path(), 4), gif));
    open(gif);
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 4 frames");

    // Three frames, and after their trailer as many zeros as make up the four frames' size.
    QFile three(MakeGif(work.path(), 3));
    ASSERT_TRUE(three.open(QIODevice::ReadOnly));
    QByteArray bytes = three.readAll();
    const qint64 size = QFileInfo(gif).size();
    // The three-frame file must be smaller, so that zeros can pad it to exactly the four-frame
    // size.
    ASSERT_LT(bytes.size(), size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString other = work.path() + "/other.gif";
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString frames;
    // identify still counts three frames with the padding after the trailer, so the replacement is
    // a GIF whose content differs.
    ASSERT_TRUE(RunTool("identify", {"-format", "%n\n", other}, &frames));
    ASSERT_EQ(frames.section('\n', 0, 0), "3");
    struct stat first {};
    ASSERT_EQ(::stat(QFile::encodeName(gif).constData(), &first), 0);
    // The access and modification times are copied from the first file, and rename then replaces
    // it. Size and times match, and only the content differs.
    const struct timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(gif).constData()),
              0);

    dialogs.answer = gif;
    form->Cmd_OpenGif->click();
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 3 frames");
    EXPECT_EQ(form->SpinEnd->value(), 3);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PreviewTest, ThePlayerStepsByAHundredthOfTheFramesFromAHundredOn) {
    const struct {
        int frames;
        int step;
    } cases[] = {{1, 1}, {99, 1}, {100, 1}, {1000, 10}};
    for (const auto& c : cases) {
        // 8x8 frames keep the 1000-frame file small. The last case leaves that file open for the
        // total check after the loop.
        open(MakeGif(work.path(), c.frames, "8x8"));
        EXPECT_EQ(form->Scroll_Player->maximum(), c.frames) << c.frames;
        EXPECT_EQ(form->Scroll_Player->singleStep(), c.step) << c.frames;
        EXPECT_EQ(form->Scroll_Player->pageStep(), c.step) << c.frames;
    }
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 1000 frames");
}

TEST_F(PreviewTest, AOneFrameGifStopsAtTheFirstTickShowingFrameOne) {
    open(TestGif("hopper.gif"));
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 1 frame");
    // Cmd_PlayerPanel[0] starts the timer and is hidden while the player runs. With one frame, the
    // first tick stops it and shows the button again.
    form->Cmd_PlayerPanel[0]->click();
    EXPECT_TRUE(form->Timer_Player->isActive());
    EXPECT_FALSE(form->Cmd_PlayerPanel[0]->isVisible());
    waitWhilePlaying();
    EXPECT_FALSE(form->Timer_Player->isActive());
    EXPECT_TRUE(form->Cmd_PlayerPanel[0]->isVisible());
    EXPECT_EQ(form->lbl_PlayTime->text(), "1 of 1");
}

TEST_F(PreviewTest, PlayShowsEveryFrameButTheLastThenRewinds) {
    open(TestGif("dispose_none.gif"));
    // The counter is installed after opening, so the renders made while opening are not counted.
    CountingView& view = countRenders();
    form->Cmd_PlayerPanel[0]->click();
    waitWhilePlaying();
    EXPECT_FALSE(form->Timer_Player->isActive());
    EXPECT_EQ(form->Scroll_Player->value(), 1);
    EXPECT_EQ(form->lbl_PlayTime->text(), "1 of 5");
    // Frames 2, 3 and 4; at 5 the stop renders frame 1, and the tick renders it again.
    EXPECT_EQ(view.pictures, 5);

    // Moving the player's slider shows that frame.
    form->Scroll_Player->setValue(4);
    // Setting the slider's value runs its change handling, so the label and the current frame both
    // follow to 4.
    EXPECT_EQ(form->lbl_PlayTime->text(), "4 of 5");
    EXPECT_EQ(pipeline::Gif().CurrentFrameNumber, 4);
}

TEST_F(PreviewTest, WithNoFileOpenThePlayerDoesNothing) {
    CountingView& view = countRenders();
    // The handlers are called directly rather than through clicks. With no file open, none of them
    // may render or report.
    form->Cmd_PlayerPanel_Click(0);
    EXPECT_FALSE(form->Timer_Player->isActive());
    form->Cmd_PlayerPanel_Click(1);
    form->Scroll_Player_Change();
    form->Cmd_Effects_Click(0);
    EXPECT_EQ(view.pictures, 0);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PreviewTest, TheSpinnersKeepTheRangeAndTheTrimModeRestoresIt) {
    open(TestGif("chi.gif"));
    // The begin moving to 5 switches the trim mode to Custom and leaves 31 - 5 + 1 = 27 frames.
    form->SpinBegin->setValue(5);  // as the arrows set it
    EXPECT_EQ(form->Cmb_Trim->currentText(), "Custom");
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 27 frames");
    // Each spinner bounds the other: the end's minimum follows the begin, and the begin's maximum
    // follows the end.
    EXPECT_EQ(form->SpinEnd->minimum(), 5);
    form->SpinEnd->setValue(7);
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 3 frames");
    EXPECT_EQ(form->SpinBegin->maximum(), 7);

    // The end's down arrow stops at the begin.
    auto arrows = form->SpinEnd->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // arrows[1] is taken as the down arrow. Four clicks from 7 would reach 3, but the end stops at
    // the begin, 5, leaving one frame.
    for (int i = 0; i < 4; ++i) {
        arrows[1]->click();
    }
    EXPECT_EQ(form->SpinEnd->value(), 5);
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 1 frame");
    form->SpinEnd->setValue(7);

    // "Original" restores the whole file and stays "Original".
    form->Cmb_Trim->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's pick
    // would emit it.
    emit form->Cmb_Trim->activated(0);
    EXPECT_EQ(form->SpinBegin->value(), 1);
    EXPECT_EQ(form->SpinEnd->value(), 31);
    EXPECT_EQ(form->Cmb_Trim->currentText(), "Original");
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 31 frames");
    EXPECT_EQ(form->SpinBegin->maximum(), 31);
    EXPECT_EQ(form->SpinEnd->minimum(), 1);

    // "Custom" restores the last custom range.
    form->Cmb_Trim->setCurrentIndex(1);
    emit form->Cmb_Trim->activated(1);
    EXPECT_EQ(form->SpinBegin->value(), 5);
    EXPECT_EQ(form->SpinEnd->value(), 7);
    EXPECT_EQ(form->lbl_TrimTotal->text(), "Total : 3 frames");

    // A number typed into the begin box is taken within its bounds.
    form->Txt_BeginFrame->setText("9");
    // 9 is above the begin's maximum of 7, the current end, so the begin takes 7.
    emit form->Txt_BeginFrame->editingFinished();
    EXPECT_EQ(form->SpinBegin->value(), 7);

    // Opening a file goes back to "Original".
    open(TestGif("chi.gif"));
    // Reopening sets the mode back to Original and the end to all 31 frames.
    EXPECT_EQ(form->Cmb_Trim->currentText(), "Original");
    EXPECT_EQ(form->SpinEnd->value(), 31);
}

TEST_F(PreviewTest, EffectSlidersLabelRenderAndReset) {
    open(TestGif("dispose_none.gif"));
    CountingView& view = countRenders();
    const struct {
        int slider;
        int value;
        const char* label;
    } cases[] = {{0, 30, "+30"}, {1, -20, "-20"}, {4, 90, "+90"}, {7, 10, "10%"}, {8, 25, "25%"}};
    for (const auto& c : cases) {
        form->Slider_EffectValue[c.slider]->setValue(c.value);
        EXPECT_EQ(form->lbl_EffectValue[c.slider]->text(), c.label) << c.slider;
        EXPECT_TRUE(form->Cmd_ResetVol[c.slider]->isVisible()) << c.slider;
    }
    // Five slider changes give five renders.
    EXPECT_EQ(view.pictures, 5);
    const pipeline::FrameEffects& e = pipeline::Gif().Effects;
    EXPECT_EQ(e.Brightness, 30);
    EXPECT_EQ(e.Contrast, -20);
    EXPECT_EQ(e.Red, 90);
    EXPECT_EQ(e.Blur, 10);
    EXPECT_EQ(e.Sharpen, 25);

    // Resetting one slider renders once more, 6 in all.
    form->Cmd_ResetVol[7]->click();
    EXPECT_EQ(form->lbl_EffectValue[7]->text(), "0%");
    EXPECT_FALSE(form->Cmd_ResetVol[7]->isVisible());
    EXPECT_EQ(e.Blur, 0);
    EXPECT_EQ(view.pictures, 6);

    form->Cmd_Effects[3]->click();  // Flip H
    EXPECT_TRUE(form->Cmd_Effects[3]->isChecked());
    EXPECT_EQ(e.FlipH, VARIANT_TRUE);
    form->Cmd_Effects[1]->click();  // Invert
    EXPECT_EQ(e.Invert, VARIANT_TRUE);
    form->Cmd_Effects[1]->click();
    EXPECT_EQ(e.Invert, VARIANT_FALSE);
    form->Cmd_Effects[2]->click();  // Flip V
    EXPECT_EQ(e.FlipV, VARIANT_TRUE);
    // Four effect button clicks give four more renders, 10 in all.
    EXPECT_EQ(view.pictures, 10);

    form->Cmd_Effects[0]->click();  // Reset All: one render
    EXPECT_EQ(view.pictures, 11);
    // All nine sliders are back at 0, labelled "0" for sliders 0 to 6 and "0%" for 7 and 8.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(form->Slider_EffectValue[i]->value(), 0) << i;
        EXPECT_EQ(form->lbl_EffectValue[i]->text(), i < 7 ? "0" : "0%") << i;
        EXPECT_FALSE(form->Cmd_ResetVol[i]->isVisible()) << i;
    }
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(form->Cmd_Effects[i]->isChecked()) << i;
    }
    EXPECT_EQ(e.Brightness, 0);
    EXPECT_EQ(e.Sharpen, 0);
    EXPECT_EQ(e.FlipH, VARIANT_FALSE);
    EXPECT_EQ(e.FlipV, VARIANT_FALSE);
    EXPECT_TRUE(recorder.messages.empty());
}

}  // namespace
