/*
 * Prepares the main window's controls from the skin folder. SetupMainControls loads every icon of
 * the icon table into the shared icon set, gives the window's buttons their icons, copies the
 * effect definitions into the per-effect tables, and sets the effect sliders from those tables.
 * Any failed step throws through Require, so SetupMainControls returns false and skips the steps
 * after it. SetupFormatLists builds the list views' columns and fills the combo boxes with nothing
 * selected, then picks the bit depth and trim defaults. ApplySkin puts the skin's style sheet on
 * the application.
 */
#include "mainwindow/SkinSetup.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <stdexcept>

#include "mainwindow/EffectTables.hpp"
#include "mainwindow/frmMain.hpp"
#include "shell/Folders.hpp"
#include "shell/FormStyle.hpp"
#include "shell/IconSet.hpp"

namespace mainwindow {

namespace {

constexpr int kDetailColumnWidth = 80;
constexpr int kPresetNameColumnWidth = 300;

// A step that cannot be done ends the routine.
struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The thrown text names the failed step, and the exception unwinds to SetupMainControls' catch.
void Require(bool done, const char* what) {
    if (!done) {
        throw SetupError(what);
    }
}

// The icon is looked up in the shared set, so LoadIconTable must run first; an id with no loaded
// icon ends setup.
void GiveIcon(QAbstractButton* button, int id) {
    Require(button != nullptr, "button missing");
    const QIcon icon = shell::SharedIcons().icon(id);
    Require(!icon.isNull(), "icon missing");
    button->setIcon(icon);
}

void LoadIconTable() {
    const QString folder = shell::Folders().SkinFolder;
    // The error text is the file's name, so a failed load reports which file it was.
    for (const IconFile& row : kIconTable) {
        Require(shell::SharedIcons().load(row.id, folder + QLatin1String(row.fileName)),
                row.fileName);
    }
}

// Copies kEffects into parallel tables indexed by effect. The preview handlers read the labels and
// EffectDefaultValue from these tables, so this must run before any slider change.
void FillEffectTables() {
    for (int i = 0; i < kEffectCount; ++i) {
        const EffectDefinition& effect = kEffects[static_cast<size_t>(i)];
        EffectLabelAbove[i] = QString::fromLatin1(effect.labelAbove);
        EffectLabelBelow[i] = QString::fromLatin1(effect.labelBelow);
        EffectMaxValue[i] = effect.maximum;
        EffectMinValue[i] = effect.minimum;
        EffectDefaultValue[i] = effect.defaultValue;
    }
}

// Reads EffectMaxValue and EffectMinValue, so it needs FillEffectTables to have run. Each effect's
// one step serves both arrow and page moves.
void SetSliderRanges(frmMain& f) {
    for (int i = 0; i < kEffectCount; ++i) {
        f.Slider_EffectValue[i]->setMaximum(EffectMaxValue[i]);
    }
    for (int i = 0; i < kEffectCount; ++i) {
        f.Slider_EffectValue[i]->setMinimum(EffectMinValue[i]);
    }
    for (int i = 0; i < kEffectCount; ++i) {
        const int16_t step = kEffects[static_cast<size_t>(i)].step;
        f.Slider_EffectValue[i]->setSingleStep(step);
        f.Slider_EffectValue[i]->setPageStep(step);
    }
}

// Appends a column at the end, as a list view's column collection adds one.
void AddColumn(QTreeWidget* view, const char* text, int width) {
    // The new column's index is the old count: a view with 3 columns gives its text and width to
    // column 3.
    const int column = view->columnCount();
    view->setColumnCount(column + 1);
    view->headerItem()->setText(column, QString::fromLatin1(text));
    view->setColumnWidth(column, width);
}

void SetColumns(QTreeWidget* view, std::initializer_list<const char*> texts) {
    // Drops every column first, so the listed texts become the whole header, each at
    // kDetailColumnWidth.
    view->setColumnCount(0);
    for (const char* text : texts) {
        AddColumn(view, text, kDetailColumnWidth);
    }
    view->clear();
}

// Fills a list. Adding to an empty combo box would select its first item; the selection
// is the caller's to set.
void FillList(QComboBox* combo, std::initializer_list<const char*> items) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const char* item : items) {
        combo->addItem(QString::fromLatin1(item));
    }
    // Index -1 leaves the box showing nothing, so no item is picked by accident.
    combo->setCurrentIndex(-1);
}

}  // namespace

bool ApplySkin(frmMain& /*form*/) {
    // The sheet goes on the application, so the main window and every other form share it.
    return shell::ApplySkinStyle(shell::Folders().SkinFolder);
}

bool SetupMainControls(frmMain& f) {
    try {
        LoadIconTable();
        GiveIcon(f.Cmd_PlayerPanel[0], kIconPlayerPlay);
        GiveIcon(f.Cmd_PlayerPanel[1], kIconPlayerStop);
        GiveIcon(f.Cmd_OpenGif, kIconBrowse);
        GiveIcon(f.Cmd_OpenFolder, kIconBrowseSmall);
        GiveIcon(f.Cmd_Convert, kIconConvert);
        GiveIcon(f.Cmd_Recommend[0], kIconRecommendTwitter);
        GiveIcon(f.Cmd_Recommend[1], kIconRecommendFacebook);
        GiveIcon(f.Cmd_Menu, kIconMenu);
        // Extensions are stored between bars; here the only one is gif.
        SupportedExtensions = QStringLiteral("|gif|");

        // Same order as the sliders, which matches the FrameEffects fields the preview handler
        // fills.
        const int effectIcons[kEffectCount] = {kIconBrightness, kIconContrast, kIconSaturation,
                                               kIconHue,        kIconRed,      kIconGreen,
                                               kIconBlue,       kIconBlur,     kIconSharpen};
        for (int i = 0; i < kEffectCount; ++i) {
            GiveIcon(f.ButtonIcon[i], effectIcons[i]);
        }
        // Index 0 is reset-all, and 1 to 3 are invert, vertical flip and horizontal flip, the
        // positions Cmd_Effects_Click reads.
        const int toggleIcons[kEffectButtonCount] = {kIconResetAll, kIconInvert, kIconFlipV,
                                                     kIconFlipH};
        for (int i = 0; i < kEffectButtonCount; ++i) {
            GiveIcon(f.Cmd_Effects[i], toggleIcons[i]);
        }
        for (int i = 0; i < kEffectCount; ++i) {
            f.ButtonIcon[i]->setText(QString::fromLatin1(kEffects[static_cast<size_t>(i)].caption));
        }

        FillEffectTables();
        SetSliderRanges(f);
        for (QAbstractButton* reset : f.Cmd_ResetVol) {
            GiveIcon(reset, kIconResetSlider);
            reset->setToolTip(QStringLiteral("Reset"));
        }
        return true;
    } catch (const SetupError&) {
        return false;
    }
}

bool SetupFormatLists(frmMain& f) {
    SetColumns(f.ListView_VideoFormatDetails,
               {"VideoCodec", "FramePreset", "FPSPreset", "FileExtention", "FrameMinWidth",
                "FrameMaxWidth", "FrameMinHeight", "FrameMaxHeight", "VideoMinBitrate",
                "VideoMaxBitrate"});
    SetColumns(f.ListView_AudioFormatDetails, {"AudioCodec", "SampleRate", "Channels"});
    // The preset view keeps any existing columns: Name is appended at 300 wide, then each detail
    // column at 80.
    AddColumn(f.ListView_Preset, "Name", kPresetNameColumnWidth);
    for (const char* text :
         {"FileName", "Keyword", "VideoCodec", "FPS", "FileExtention", "Width", "Height",
          "VideoBitrate", "AudioCodec", "SampleRate", "AudioBitrate", "Channels", "AspectRatio"}) {
        AddColumn(f.ListView_Preset, text, kDetailColumnWidth);
    }

    FillList(f.Combo_OutputFile[8], {"8 bit", "16 bit", "24 bit", "32 bit"});
    // Selects "16 bit", since FillList left the box unselected; the aspect and format boxes stay
    // unselected.
    f.Combo_OutputFile[8]->setCurrentIndex(1);
    FillList(f.Combo_OutputFile[9], {"Smart Fit", "4:3", "16:9"});
    FillList(f.Cmb_OutputFormat,
             {"AVI", "SWF", "FLV", "MOV", "WMV", "MP4", "3GP", "Image Sequence - BMP",
              "Image Sequence - GIF", "Image Sequence - PNG", "Image Sequence - JPG",
              "Image Sequence - TIF", "Image Sequence - WMF", "Image Sequence - EMF",
              "Image Sequence - J2K", "Image Sequence - TGA", "Image Sequence - PCX",
              "Image Sequence - RAS"});
    FillList(f.Cmb_Trim, {"Original", "Custom"});
    // Index 0 is "Original", the kTrimOriginal the trim handlers test.
    f.Cmb_Trim->setCurrentIndex(0);

    f.TabControl1->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    return true;
}

}  // namespace mainwindow
