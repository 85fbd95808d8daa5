// The window's controls after the load's set-up: names and kinds, the fixed lists, the
// effect sliders and tables, the list views' columns, the skin, and what a missing icon or
// an unregistered library does.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "mainwindow/EffectTables.hpp"
#include "mainwindow/SkinSetup.hpp"
#include "mainwindow_testing.hpp"
#include "shell/IconSet.hpp"
#include "shell/UpDown.hpp"

namespace {

using mainwindow_testing::MainWindowTest;

// Each entry is an object name and a class name for QObject::inherits. That check takes the class
// name as the meta-object spells it, so namespaced classes appear as "shell::UpDown".
struct ExpectedControl {
    const char* name;
    const char* className;
};

// From the numbered families, only samples are listed: effect controls of index 8, and output
// combos 0 and 9.
const ExpectedControl kControls[] = {
    {"Cmd_OpenGif", "QPushButton"},
    {"Cmd_Menu", "QToolButton"},
    {"mnuMenus", "QMenu"},
    {"Cmd_Recommend_0", "QToolButton"},
    {"Cmd_Recommend_1", "QToolButton"},
    {"ImageView1", "QWidget"},
    {"Pic_DragDrop", "QLabel"},
    {"Scroll_Player", "QSlider"},
    {"Cmd_PlayerPanel_0", "QToolButton"},
    {"Cmd_PlayerPanel_1", "QToolButton"},
    {"lbl_PlayTime", "QLabel"},
    {"Cmb_Trim", "QComboBox"},
    {"SpinBegin", "shell::UpDown"},
    {"Txt_BeginFrame", "QLineEdit"},
    {"SpinEnd", "shell::UpDown"},
    {"Txt_EndFrame", "QLineEdit"},
    {"lbl_TrimTotal", "QLabel"},
    {"ButtonIcon_8", "QToolButton"},
    {"Slider_EffectValue_8", "QSlider"},
    {"lbl_EffectValue_8", "QLabel"},
    {"Cmd_ResetVol_8", "QToolButton"},
    {"Cmd_Effects_3", "QToolButton"},
    {"TabControl1", "QTabWidget"},
    {"Cmb_OutputFormat", "QComboBox"},
    {"Cmd_OutputPreset", "QComboBox"},
    {"Combo_OutputFile_0", "QComboBox"},
    {"Combo_OutputFile_9", "QComboBox"},
    {"lbl_OutputFileTitle_19", "QLabel"},
    {"Txt_OutputVideoWidth", "QLineEdit"},
    {"UpDown_OutputVideoWidth", "shell::UpDown"},
    {"Txt_OutputVideoHeight", "QLineEdit"},
    {"UpDown_OutputVideoHeight", "shell::UpDown"},
    {"Txt_OutputVideoBitrate", "QLineEdit"},
    {"UpDown_OutputVideoBitrate", "shell::UpDown"},
    {"Txt_OutputPath", "QLineEdit"},
    {"Cmd_OutputFolder", "QPushButton"},
    {"Cmd_OpenFolder", "QToolButton"},
    {"ListView_Preset", "QTreeWidget"},
    {"ListView_VideoFormatDetails", "QTreeWidget"},
    {"ListView_AudioFormatDetails", "QTreeWidget"},
    {"ProgressBar", "QProgressBar"},
    {"Cmd_Convert", "QPushButton"},
    {"PopupControl_Splash", "shell::PopupControl"},
    {"PopupControl_Tag", "shell::PopupControl"},
    {"TxtCommand_Temp", "QLineEdit"},
    {"TxtCommand_FirstTime", "QLineEdit"},
    {"TxtCommand_LoadingTime", "QLineEdit"},
    {"Text1", "QLineEdit"},
    {"List_DragDrop", "QListWidget"},
    {"List_DragTotalFile", "QListWidget"},
};

TEST_F(MainWindowTest, EveryControlCarriesItsNameAndKind) {
    EXPECT_EQ(form->objectName(), "frmMain");
    for (const ExpectedControl& expected : kControls) {
        // findChild searches recursively, so controls nested in tabs and panels are found. The
        // assertion stops at the first missing control and names it.
        const QObject* control = form->findChild<QObject*>(QString::fromLatin1(expected.name));
        ASSERT_NE(control, nullptr) << expected.name;
        EXPECT_TRUE(control->inherits(expected.className)) << expected.name;
    }
    // isHidden reads the widget's own hidden flag. These controls must therefore be hidden
    // explicitly, not merely sit inside a window that is not shown.
    for (const char* name :
         {"TxtCommand_Temp", "Text1", "List_DragDrop", "ListView_Preset", "PopupControl_Tag"}) {
        EXPECT_TRUE(find<QWidget>(QString::fromLatin1(name))->isHidden()) << name;
    }
    // Each up-down shows its value in its own box.
    EXPECT_EQ(find<shell::UpDown>("UpDown_OutputVideoBitrate")->buddy(),
              find<QLineEdit>("Txt_OutputVideoBitrate"));
    // Each up-down's buddy is the line edit that shows its value, so both are expected to be wired
    // to each other by the set-up.
    EXPECT_EQ(find<shell::UpDown>("SpinEnd")->buddy(), find<QLineEdit>("Txt_EndFrame"));
    EXPECT_EQ(find<QPushButton>("Cmd_Convert")->text(), "Convert Now");
}

TEST_F(MainWindowTest, TheOutputPanelLabelsCarryTheirCaptions) {
    // The captions are keyed by label index and listed in screen order, not index order. Labels 7
    // and 2 both read "Bitrate :".
    const std::pair<int, const char*> captions[] = {
        {19, "Format :"},       {10, "Preset :"},
        {0, "Video Codec :"},   {3, "Frame Rate :"},
        {4, "File Type :"},     {5, "Audio Codec :"},
        {6, "Sample Rate :"},   {7, "Bitrate :"},
        {8, "Channels :"},      {11, "Size :"},
        {12, "Aspect Ratio :"}, {9, "Width"},
        {13, "Height"},         {16, "x"},
        {2, "Bitrate :"},       {15, "Output Folder :"},
    };
    for (const auto& [index, caption] : captions) {
        const auto* label = find<QLabel>(QStringLiteral("lbl_OutputFileTitle_%1").arg(index));
        ASSERT_NE(label, nullptr) << index;
        EXPECT_EQ(label->text(), caption) << index;
    }
    // Of the ten output combos, only number 9 may be editable.
    for (int i = 0; i < 10; ++i) {  // as the pipeline expects them
        const auto* combo = find<QComboBox>(QStringLiteral("Combo_OutputFile_%1").arg(i));
        EXPECT_EQ(combo->isEditable(), i == 9) << i;
    }
}

TEST_F(MainWindowTest, FixedListsAreFilledAndSelected) {
    auto* formats = find<QComboBox>("Cmb_OutputFormat");
    // There are exactly 18 formats. The samples cover the first one, index 6, and both ends of the
    // image-sequence run from 7 to 17.
    ASSERT_EQ(formats->count(), 18);
    EXPECT_EQ(formats->itemText(0), "AVI");
    EXPECT_EQ(formats->itemText(6), "3GP");
    EXPECT_EQ(formats->itemText(7), "Image Sequence - BMP");
    EXPECT_EQ(formats->itemText(17), "Image Sequence - RAS");
    EXPECT_EQ(formats->currentIndex(), 0) << "the load selects the first format";

    auto* depth = find<QComboBox>("Combo_OutputFile_8");
    EXPECT_EQ(depth->count(), 4);
    EXPECT_EQ(depth->currentText(), "16 bit");
    auto* aspect = find<QComboBox>("Combo_OutputFile_9");
    ASSERT_EQ(aspect->count(), 3);
    EXPECT_EQ(aspect->itemText(0), "Smart Fit");
    EXPECT_EQ(aspect->itemText(2), "16:9");
    // The aspect list is filled, but nothing in it is selected after the load.
    EXPECT_EQ(aspect->currentIndex(), -1);
    auto* trim = find<QComboBox>("Cmb_Trim");
    EXPECT_EQ(trim->count(), 2);
    EXPECT_EQ(trim->currentText(), "Original");
    EXPECT_EQ(trim->itemText(1), "Custom");
}

TEST_F(MainWindowTest, EffectSlidersTablesAndButtonsAreSetUp) {
    // The effect sliders differ in range and step. Red runs from -255 to 255 in steps of 30, Blur
    // from 0 to 100 in steps of 5, and Hue starts at -100 with steps of 10.
    auto* red = find<QSlider>("Slider_EffectValue_4");
    EXPECT_EQ(red->minimum(), -255);
    EXPECT_EQ(red->maximum(), 255);
    EXPECT_EQ(red->singleStep(), 30);
    auto* blur = find<QSlider>("Slider_EffectValue_7");
    EXPECT_EQ(blur->minimum(), 0);
    EXPECT_EQ(blur->maximum(), 100);
    EXPECT_EQ(blur->singleStep(), 5);
    auto* hue = find<QSlider>("Slider_EffectValue_3");
    EXPECT_EQ(hue->minimum(), -100);
    EXPECT_EQ(hue->singleStep(), 10);

    // The captions are in index order, so captions[i] belongs to ButtonIcon_i. Every effect button
    // and every reset button must also carry an icon.
    const char* const captions[] = {"Brightness", "Contrast", "Saturation", "Hue",    "Red",
                                    "Green",      "Blue",     "Blur",       "Sharpen"};
    for (int i = 0; i < 9; ++i) {
        const auto* button = find<QToolButton>(QStringLiteral("ButtonIcon_%1").arg(i));
        EXPECT_EQ(button->text(), captions[i]);
        EXPECT_FALSE(button->icon().isNull()) << i;
        const auto* reset = find<QToolButton>(QStringLiteral("Cmd_ResetVol_%1").arg(i));
        EXPECT_EQ(reset->toolTip(), "Reset");
        EXPECT_FALSE(reset->icon().isNull()) << i;
    }
    // The effect tables are globals filled by the set-up. This is why the missing-icon test below
    // zeroes EffectMaxValue before it loads a window.
    EXPECT_EQ(mainwindow::EffectMinValue[4], -255);
    EXPECT_EQ(mainwindow::EffectMaxValue[8], 100);
    EXPECT_EQ(mainwindow::EffectDefaultValue[0], 0);
    EXPECT_EQ(mainwindow::EffectLabelAbove[0], "+n");
    EXPECT_EQ(mainwindow::EffectLabelBelow[0], "n");
    EXPECT_EQ(mainwindow::EffectLabelAbove[8], "n%");
    EXPECT_EQ(mainwindow::EffectLabelBelow[7], "n%");
    // The supported extensions form a single string with each extension between bars.
    EXPECT_EQ(mainwindow::SupportedExtensions, "|gif|");
    // Before a file opens, the value labels read as the effects panel shows a neutral value.
    for (int i = 0; i < 9; ++i) {
        // Effects 0 to 6 show a plain number, while 7 and 8 (Blur and Sharpen) show a percentage,
        // matching the "n%" labels checked above.
        EXPECT_EQ(find<QLabel>(QStringLiteral("lbl_EffectValue_%1").arg(i))->text(),
                  i < 7 ? "0" : "0%")
            << i;
    }

    for (const char* name :
         {"Cmd_PlayerPanel_0", "Cmd_PlayerPanel_1", "Cmd_OpenGif", "Cmd_OpenFolder", "Cmd_Convert",
          "Cmd_Recommend_0", "Cmd_Menu", "Cmd_Effects_0", "Cmd_Effects_3"}) {
        EXPECT_FALSE(find<QAbstractButton>(QString::fromLatin1(name))->icon().isNull()) << name;
    }
    // Only Cmd_Effects_0 is a plain push button. Cmd_Effects_1 to 3 must be checkable.
    EXPECT_FALSE(find<QToolButton>("Cmd_Effects_0")->isCheckable()) << "Reset All";
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(find<QToolButton>(QStringLiteral("Cmd_Effects_%1").arg(i))->isCheckable());
    }
    // Icons that other forms fetch by id.
    EXPECT_FALSE(shell::SharedIcons().pixmap(mainwindow::kIconStop).isNull());
    EXPECT_FALSE(shell::SharedIcons().pixmap(mainwindow::kIconMsgErrRecorder).isNull());
}

// The detail lists hold the rows of the first format's file, avi.xml, once the load is done.
TEST_F(MainWindowTest, ListViewsHaveTheirColumns) {
    auto* presets = find<QTreeWidget>("ListView_Preset");
    // The preset list has 14 columns. Its header texts and widths are sampled at the first and
    // last columns.
    ASSERT_EQ(presets->columnCount(), 14);
    EXPECT_EQ(presets->headerItem()->text(0), "Name");
    EXPECT_EQ(presets->columnWidth(0), 300);
    EXPECT_EQ(presets->headerItem()->text(5), "FileExtention");
    EXPECT_EQ(presets->headerItem()->text(13), "AspectRatio");
    EXPECT_EQ(presets->columnWidth(13), 80);

    auto* video = find<QTreeWidget>("ListView_VideoFormatDetails");
    ASSERT_EQ(video->columnCount(), 10);
    ASSERT_EQ(video->topLevelItemCount(), 9);  // grep -cP '^\t\t</' before </Video>
    EXPECT_EQ(video->topLevelItem(0)->text(0), "MPEG4 (DivX/Xvid compatible)");
    EXPECT_EQ(video->headerItem()->text(0), "VideoCodec");
    EXPECT_EQ(video->headerItem()->text(9), "VideoMaxBitrate");
    EXPECT_EQ(video->columnWidth(9), 80);
    auto* audio = find<QTreeWidget>("ListView_AudioFormatDetails");
    ASSERT_EQ(audio->columnCount(), 3);
    EXPECT_EQ(audio->headerItem()->text(2), "Channels");
}

TEST_F(MainWindowTest, TimersAndMenuAreInPlace) {
    // Each timer row gives its interval, whether it is single-shot, and whether it runs right
    // after the load. Only Timer_StartUp is running at that point.
    const struct {
        const char* name;
        int interval;
        bool singleShot;
        bool runningAfterLoad;
    } timers[] = {{"Timer_StartUp", 300, true, true},
                  {"Timer_Tags", 200, true, false},
                  {"Timer_CheckMoveForm", 50, false, false},
                  {"Timer_Player", 10, false, false}};
    for (const auto& expected : timers) {
        const auto* timer = form->findChild<QTimer*>(QString::fromLatin1(expected.name));
        ASSERT_NE(timer, nullptr) << expected.name;
        EXPECT_EQ(timer->interval(), expected.interval) << expected.name;
        EXPECT_EQ(timer->isSingleShot(), expected.singleShot) << expected.name;
        EXPECT_EQ(timer->isActive(), expected.runningAfterLoad) << expected.name;
    }
    const QList<QAction*> items = find<QMenu>("mnuMenus")->actions();
    // The menu has six actions, with separators at positions 1 and 4. mnuMenu_Click elsewhere
    // takes these positions, as in 5 for "About...".
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), "Help");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Corvalent Home Page");
    EXPECT_EQ(items[3]->text(), "Check for Updates...");
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5]->text(), "About...");
}

TEST_F(MainWindowTest, TheSkinComesFromTheSkinFolder) {
    // The application's style sheet comes from the skin. Pointing SkinFolder at an empty folder
    // then makes ApplySkin report failure.
    EXPECT_TRUE(qApp->styleSheet().contains("#C2456E"));
    QTemporaryDir empty;
    shell::Folders().SkinFolder = empty.path() + '/';
    EXPECT_FALSE(mainwindow::ApplySkin(*form));
}

// Every icon but one copied into a skin folder of the test's own.
QString SkinWithout(const QTemporaryDir& dir, const char* missing) {
    // Every file of the program's skin folder except `missing` is copied. The returned path ends
    // in a slash because SkinFolder is joined with file names by plain concatenation.
    const QDir program(mainwindow_testing::ProgramSkinFolder());
    for (const QString& file : program.entryList(QDir::Files)) {
        if (file != QLatin1String(missing)) {
            QFile::copy(program.filePath(file), dir.filePath(file));
        }
    }
    return dir.path() + '/';
}

TEST_F(MainWindowTest, AMissingIconEndsTheControlSetUpThereAndTheWindowStillOpens) {
    // The fixture's window is dropped so that a new one is built against the reduced skin. The
    // shared icons are cleared so icons from the earlier load cannot hide the missing file.
    // EffectMaxValue is zeroed so a value left by the earlier load cannot pass the check below.
    form.reset();
    QTemporaryDir dir;
    shell::Folders().SkinFolder = SkinWithout(dir, "img_hue.png");
    shell::SharedIcons().clear();
    mainwindow::EffectMaxValue.fill(0);

    form = std::make_unique<mainwindow::frmMain>();
    // The load still succeeds without the icon. A further call to SetupMainControls reports the
    // failure.
    ASSERT_TRUE(form->Form_Load());
    EXPECT_FALSE(mainwindow::SetupMainControls(*form));
    form->show();
    EXPECT_TRUE(form->isVisible());

    // Rows before the missing file are loaded, none after it.
    EXPECT_TRUE(shell::SharedIcons().contains(mainwindow::kIconSaturation));
    // Icons load in row order: Saturation comes before the missing Hue and is present, while Hue
    // and every later row, such as Red and the error icon, are absent.
    EXPECT_FALSE(shell::SharedIcons().contains(mainwindow::kIconHue));
    EXPECT_FALSE(shell::SharedIcons().contains(mainwindow::kIconRed));
    EXPECT_FALSE(shell::SharedIcons().contains(mainwindow::kIconMsgErrRecorder));
    // No button icons, captions, tables or slider ranges.
    EXPECT_TRUE(find<QToolButton>("Cmd_PlayerPanel_0")->icon().isNull());
    EXPECT_TRUE(find<QToolButton>("ButtonIcon_0")->text().isEmpty());
    EXPECT_EQ(mainwindow::EffectMaxValue[4], 0);
    // A maximum of 99 is QSlider's default, so it shows that the slider's range was never set.
    EXPECT_EQ(find<QSlider>("Slider_EffectValue_4")->maximum(), 99) << "QSlider's own default";
    // The lists were still set up.
    EXPECT_EQ(find<QComboBox>("Cmb_OutputFormat")->count(), 18);
    EXPECT_EQ(find<QTreeWidget>("ListView_Preset")->columnCount(), 14);

    // The program's skin folder is restored and the icons are cleared again, so later tests
    // rebuild the icon set from the full skin.
    form.reset();
    shell::Folders().SkinFolder = mainwindow_testing::ProgramSkinFolder();
    shell::SharedIcons().clear();
}

TEST_F(MainWindowTest, AnUnregisteredLibraryEndsTheLoadWithAMessageThatSaysHowToRegister) {
    form.reset();
    // The last registered library is the one unregistered. It is registered again directly after
    // the load and before any expectation, so a failed check cannot leave it unregistered for
    // later tests.
    auto& encoderLibrary = *mainwindow_testing::RegisteredLibraries().back();
    ASSERT_EQ(encoderLibrary.unregisterServer(), S_OK);
    mainwindow::frmMain unloaded;
    const bool loaded = unloaded.Form_Load();
    EXPECT_EQ(encoderLibrary.registerServer(), S_OK);

    EXPECT_FALSE(loaded);
    ASSERT_EQ(recorder.messages.size(), 1u);
    const auto& message = recorder.messages[0];
    EXPECT_EQ(message.style, 48);
    EXPECT_EQ(message.title, "Error in loading...");
    EXPECT_TRUE(message.text.contains("ActiveFFmpegControls.FFEncoder"))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains("ActiveFFmpegControls.so"));
    EXPECT_TRUE(message.text.contains("scripts/register.sh build/bin"));
    // The image controls before it were created.
    EXPECT_NE(unloaded.hosted().ImageView1, nullptr);
    EXPECT_EQ(unloaded.hosted().FFEncoder1, nullptr);
}

}  // namespace
