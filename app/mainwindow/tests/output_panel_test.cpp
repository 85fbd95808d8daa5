// The output settings panel: formats, presets and the custom preset row, the option
// cascades, the number boxes and the output folder.
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <random>

#include "pipeline/OutputControls.hpp"
#include "pipeline/VideoArguments.hpp"

#include "shell/Settings.hpp"
#include "shell/UpDown.hpp"
#include "window_at_work.hpp"

namespace {

using mainwindow_testing::EraseAndType;
using mainwindow_testing::TestGif;
using mainwindow_testing::WindowAtWorkTest;

// Drives the output panel of a loaded main window through its lists, boxes and buttons, and checks
// the widgets and the preset table ListView_Preset against each other. Format and preset choices
// go through chooseFormat and choosePreset, and single options go through pick, which changes a
// Combo_OutputFile entry by index so that the window's own change handling runs. Each check reads
// back both the visible controls and the cells of the preset rows, because an edit under a named
// preset is expected to land in that format's "Custom %To ...%" row. DamagedPresetTest points the
// preset folder at a spoiled copy of the program's preset files before a format or the whole
// window loads, and then checks the recorded messages.
constexpr int kFormatMov = 3;
constexpr int kFormatMp4 = 5;
constexpr int kFormat3gp = 6;
constexpr int kFormatPng = 9;
// Columns of the preset table. The check list in EveryPresetGivesItsOwnSettings also reads column
// 3 as the video codec, 5 as the file type, and 6 and 7 as width and height.
constexpr int kFpsColumn = 4;
constexpr int kBitrateColumn = 8;
constexpr int kAspectColumn = 13;

// Each helper touches one control the way a user or a list file would. None of them processes
// events, so the checks that follow read their results at once.
class OutputPanelTest : public WindowAtWorkTest {
  protected:
    // Rows are matched on their first cell with surrounding spaces trimmed. A missing name records
    // a non-fatal failure and gives nullptr, so the test is not stopped.
    QTreeWidgetItem* presetRow(const QString& name) const {
        for (int i = 0; i < form->ListView_Preset->topLevelItemCount(); ++i) {
            if (form->ListView_Preset->topLevelItem(i)->text(0).trimmed() == name) {
                return form->ListView_Preset->topLevelItem(i);
            }
        }
        ADD_FAILURE() << "no preset " << name.toStdString();
        return nullptr;
    }
    // Every cell of the preset table, row by row.
    QStringList presetCells() const {
        // The cells are flattened into one list so that two snapshots compare with a single
        // equality check. Row order counts.
        QStringList cells;
        for (int i = 0; i < form->ListView_Preset->topLevelItemCount(); ++i) {
            for (int k = 0; k < form->ListView_Preset->columnCount(); ++k) {
                cells << form->ListView_Preset->topLevelItem(i)->text(k);
            }
        }
        return cells;
    }
    // Chooses an option as the user picks it from its list.
    void pick(int combo, const QString& text) {
        // findText matches the whole text exactly by default, so the text must be spelled as the
        // list holds it. ASSERT_GE in a void helper returns only from this helper, not from the
        // test.
        const int index = form->Combo_OutputFile[combo]->findText(text);
        ASSERT_GE(index, 0) << combo << " " << text.toStdString();
        form->Combo_OutputFile[combo]->setCurrentIndex(index);
    }
    // Adds an item to an option list without telling anyone, as a list file could hold it.
    void addItem(int combo, const QString& text) {
        // The blocker mutes the list's signals only for this addItem, so no handler runs and the
        // current item stays chosen. The blocker is released when the helper returns.
        const QSignalBlocker quiet(form->Combo_OutputFile[combo]);
        form->Combo_OutputFile[combo]->addItem(text);
    }
    void typeInto(QLineEdit* box, const QString& text) {
        // The focus is set first so that the box is the focus widget when setText emits
        // textChanged. setText does not emit textEdited.
        box->setFocus();
        box->setText(text);
    }
    void loseFocus(QLineEdit* box) {
        // A FocusOut event is sent straight to the box instead of moving the focus elsewhere. The
        // box's focus-out handling therefore runs in an offscreen window, and the focus widget
        // itself does not change.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
};

TEST_F(OutputPanelTest, ImageFormatsHideTheVideoOnlyOptions) {
    const auto videoOnly = [this] {
        return std::vector<QWidget*>{form->Combo_OutputFile[0],       form->Txt_OutputVideoBitrate,
                                     form->UpDown_OutputVideoBitrate, form->Combo_OutputFile[2],
                                     form->Combo_OutputFile[3],       form->Combo_OutputFile[9],
                                     form->lbl_OutputFileTitle[0],    form->lbl_OutputFileTitle[2],
                                     form->lbl_OutputFileTitle[3],    form->lbl_OutputFileTitle[4],
                                     form->lbl_OutputFileTitle[12]};
    };
    // PNG moves the preset list to "[Custom]". Combo_OutputFile[3] is hidden with the other video
    // options, yet it still holds the file type "PNG", as the last check in this block shows.
    chooseFormat(kFormatPng);
    EXPECT_EQ(form->Cmd_OutputPreset->currentText(), "[Custom]");
    for (QWidget* control : videoOnly()) {
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    }
    // Lists 1 and 4 to 7 stay shown. Elsewhere in this file, 1 is the frame size list and 4, 5 and
    // 7 are the audio codec, rate and channel lists.
    for (int kept : {1, 4, 5, 6, 7}) {
        EXPECT_FALSE(form->Combo_OutputFile[kept]->isHidden()) << kept;
    }
    EXPECT_EQ(form->Combo_OutputFile[3]->currentText(), "PNG");

    chooseFormat(kFormatMp4);
    for (QWidget* control : videoOnly()) {
        EXPECT_FALSE(control->isHidden()) << control->objectName().toStdString();
    }
    // Back on MP4, the video controls are shown again and hold H.264, 25 fps and a bitrate of
    // 1200.
    EXPECT_EQ(form->Combo_OutputFile[0]->currentText(), "H.264");
    EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "25 fps");
    EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), "1200");

    // No format chosen: no presets loaded, the video options hidden, the first entry chosen.
    const int presets = form->Cmd_OutputPreset->count();
    // A preset other than the first is chosen beforehand, so the return to index 0 below can be
    // seen. Index -1 on the format list, followed by a direct call to the click handler, stands
    // for no format at all.
    form->Cmd_OutputPreset->setCurrentIndex(1);
    form->Cmb_OutputFormat->setCurrentIndex(-1);
    form->Cmb_OutputFormat_Click();
    // The preset count is unchanged, so nothing is loaded for no format, yet the choice still goes
    // back to entry 0.
    EXPECT_EQ(form->Cmd_OutputPreset->count(), presets);
    EXPECT_EQ(form->Cmd_OutputPreset->currentIndex(), 0);
    EXPECT_TRUE(form->Combo_OutputFile[0]->isHidden());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(OutputPanelTest, AnEditUnderANamedPresetGoesToTheCustomRow) {
    chooseFormat(kFormatMp4);
    choosePreset("MP4 - H.264 320 x 240");
    EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), 320);
    EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), "500");
    QTreeWidgetItem* named = presetRow("MP4 - H.264 320 x 240");
    QTreeWidgetItem* custom = presetRow("Custom %To MP4%");

    // Changing the rate under a named preset switches the list to "[Custom]" without reloading the
    // options. The change is written into the format's custom row, and that row also takes the
    // width 320 and the bitrate 500 that came from the named preset. The named row keeps 25 fps.
    pick(2, "30 fps");
    EXPECT_EQ(form->Cmd_OutputPreset->currentText(), "[Custom]");
    EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), 320) << "the options are not reloaded";
    EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "30 fps");
    EXPECT_EQ(named->text(kFpsColumn), "25 fps");
    EXPECT_EQ(custom->text(kFpsColumn), "30 fps");
    EXPECT_EQ(custom->text(6), "320");
    EXPECT_EQ(custom->text(kBitrateColumn), "500");

    // Choosing "[Custom]" again restores what was written.
    choosePreset("MP4 - H.264 320 x 240");
    // Choosing the named preset again reads 25 fps from its row. Choosing "[Custom]" then reads
    // the custom row, so 30 fps and the width 320 come back.
    EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "25 fps");
    choosePreset("[Custom]");
    EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "30 fps");
    EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), 320);
}

TEST_F(OutputPanelTest, TheBitrateBoxWritesBackKeepingALock) {
    chooseFormat(kFormatMp4);
    QTreeWidgetItem* custom = presetRow("Custom %To MP4%");
    // The typed number replaces the number in the cell and keeps any leading "#": "#1200" becomes
    // "#800", and "1200" becomes "800".
    const struct {
        const char* cell;
        const char* typed;
        const char* written;
    } cases[] = {{"#1200", "800", "#800"}, {"1200", "800", "800"}};
    for (const auto& c : cases) {
        custom->setText(kBitrateColumn, c.cell);
        {
            // The box is reset to 1200 with its signals blocked, so this reset writes nothing to
            // the custom row. Only the value typed afterwards does.
            const QSignalBlocker quiet(form->Txt_OutputVideoBitrate);
            form->Txt_OutputVideoBitrate->setText("1200");
        }
        typeInto(form->Txt_OutputVideoBitrate, c.typed);
        EXPECT_EQ(custom->text(kBitrateColumn), c.written) << c.cell;
    }

    // With no channels chosen nothing is written back.
    form->Combo_OutputFile[7]->setCurrentIndex(-1);
    custom->setText(kBitrateColumn, "1200");
    typeInto(form->Txt_OutputVideoBitrate, "900");
    EXPECT_EQ(custom->text(kBitrateColumn), "1200");
}

TEST_F(OutputPanelTest, NumberBoxesStayWithinTheirMaxAndTakeOnlyDigits) {
    chooseFormat(kFormatMp4);
    pick(1, "Custom");
    // The up-down's range caps what the box shows, so 5000 typed becomes 1920, the maximum set
    // here.
    form->UpDown_OutputVideoWidth->setRange(16, 1920);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"5000", "1920"}, {"", ""}, {"-", "-"}, {"8", "8"}, {"640", "640"}};
    for (const auto& c : cases) {
        typeInto(form->Txt_OutputVideoWidth, c.typed);
        EXPECT_EQ(form->Txt_OutputVideoWidth->text(), c.shown) << c.typed;
    }
    // Losing the focus takes the box's value into the up-down and the frame-size list.
    form->Txt_OutputVideoHeight->setText("480");
    // The width box still holds 640 from the last case. Both boxes lose the focus before the frame
    // size list is checked, and it then reads "640 x 480".
    loseFocus(form->Txt_OutputVideoWidth);
    loseFocus(form->Txt_OutputVideoHeight);
    EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), 640);
    EXPECT_EQ(form->UpDown_OutputVideoHeight->value(), 480);
    EXPECT_EQ(form->Combo_OutputFile[1]->currentText(), "640 x 480");

    // Typed keys: digits pass, letters do not.
    form->Txt_OutputVideoBitrate->selectAll();  // the keys typed replace the number
    // Each press carries text only, with no key code. The selection is replaced by "7", "a" is
    // dropped, and "5" is appended, giving "75".
    for (const QString key : {"7", "a", "5"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(form->Txt_OutputVideoBitrate, &press);
    }
    EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), "75");
}

// A number box erased key by key stays empty (or at its minus sign) while a new number is
// typed; leaving it without a number takes back the number it had; only a number above the
// Max becomes the Max.
TEST_F(OutputPanelTest, ANumberBoxErasedKeyByKeyKeepsWhatIsTypedNext) {
    chooseFormat(kFormatMp4);
    pick(1, "Custom");
    const struct {
        const char* box;
        const char* upDown;
        int start;
        const char* typed;
        const char* shown;  // after the last key
        int kept;           // the box's number once it loses the focus
    } cases[] = {
        {"Txt_OutputVideoBitrate", "UpDown_OutputVideoBitrate", 1200, "800", "800", 800},
        {"Txt_OutputVideoWidth", "UpDown_OutputVideoWidth", 160, "200", "200", 200},
        {"Txt_OutputVideoHeight", "UpDown_OutputVideoHeight", 120, "96", "96", 96},
        {"Txt_OutputVideoWidth", "UpDown_OutputVideoWidth", 160, "", "", 160},
        {"Txt_OutputVideoHeight", "UpDown_OutputVideoHeight", 120, "-", "-", 120},
        {"Txt_OutputVideoBitrate", "UpDown_OutputVideoBitrate", 1200, "99999", "20000", 20000},
    };
    // Each case first sets the up-down to its start number, so that an empty or "-" entry has a
    // number to fall back on: 160 for the width, 120 for the height.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " typed " + c.typed);
        auto* box = find<QLineEdit>(c.box);
        auto* upDown = find<shell::UpDown>(c.upDown);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(upDown, nullptr);
        upDown->setValue(c.start);
        EraseAndType(box, c.typed);
        EXPECT_EQ(box->text(), c.shown);
        loseFocus(box);
        // After the focus-out, the box and the up-down agree. For example, 99999 typed into the
        // bitrate is shown and kept as 20000, the maximum in this state.
        EXPECT_EQ(box->text(), QString::number(c.kept));
        EXPECT_EQ(upDown->value(), c.kept);
    }
    // The last bitrate case ends at 20000, so the custom row's bitrate cell ends there too.
    EXPECT_EQ(presetRow("Custom %To MP4%")->text(kBitrateColumn), "20000");
}

TEST_F(OutputPanelTest, TheFrameSizeListSetsWidthAndHeight) {
    open(TestGif("chi.gif"));  // 320 x 240
    chooseFormat(kFormatMov);
    // An item with an upper-case X is added without signals, as a list file could hold it. It must
    // parse like the lower-case items.
    addItem(1, "640 X 480");
    const struct {
        const char* item;
        int width;
        int height;
    } cases[] = {{"800 x 600", 800, 600},
                 {"640 X 480", 640, 480},
                 {"Original", 320, 240},
                 {"Custom", 320, 240}};
    for (const auto& c : cases) {
        pick(1, c.item);
        EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), c.width) << c.item;
        EXPECT_EQ(form->UpDown_OutputVideoHeight->value(), c.height) << c.item;
    }
    EXPECT_TRUE(recorder.messages.empty());

    // An item without two numbers is an error: told, and nothing written back.
    QTreeWidgetItem* custom = presetRow("Custom %To MOV%");
    // The width cell is read first so that the check can show a failed parse writes nothing to the
    // custom row.
    const QString widthCell = custom->text(6);
    addItem(1, "wide");
    pick(1, "wide");
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].style, 16);
    EXPECT_EQ(custom->text(6), widthCell);
}

// H.263's list has no "Custom": a size picked from it is taken whole, the list never falling
// back to its first item between the new width and the new height.
TEST_F(OutputPanelTest, ASizeListWithoutCustomSetsTheSizePickedFromIt) {
    open(TestGif("chi.gif"));
    chooseFormat(kFormat3gp);
    choosePreset("3GP - H.263 176 x 144");
    ASSERT_EQ(form->Combo_OutputFile[1]->currentText(), "176 x 144");
    // The walk goes down the list and back, and each pick differs from the one before it. Both the
    // width and the height come from the picked text, split at " x ".
    for (const char* item : {"352 x 288", "128 x 96", "176 x 144", "352 x 288"}) {
        pick(1, item);
        EXPECT_EQ(form->Combo_OutputFile[1]->currentText(), item);
        const QStringList numbers = QString(item).split(" x ");
        EXPECT_EQ(form->UpDown_OutputVideoWidth->value(), numbers[0].toInt()) << item;
        EXPECT_EQ(form->UpDown_OutputVideoHeight->value(), numbers[1].toInt()) << item;
    }
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(OutputPanelTest, TheAudioCodecRulesEnableAndShowItsOptions) {
    chooseFormat(kFormatMov);
    // "PCM big-endian" shows list 8 with its "Size :" title and gives six sample rates. "AAC" then
    // hides list 8 again and leaves four rates.
    pick(4, "PCM big-endian");
    EXPECT_FALSE(form->Combo_OutputFile[8]->isHidden());
    EXPECT_FALSE(form->lbl_OutputFileTitle[11]->isHidden());
    EXPECT_EQ(form->lbl_OutputFileTitle[11]->text(), "Size :");
    EXPECT_EQ(form->Combo_OutputFile[5]->count(), 6);  // mov.xml: 8000 to 48000 Hz

    pick(4, "AAC");
    EXPECT_TRUE(form->Combo_OutputFile[8]->isHidden());
    EXPECT_EQ(form->Combo_OutputFile[5]->count(), 4);  // 22050 to 48000 Hz
    for (int i = 5; i <= 7; ++i) {
        EXPECT_TRUE(form->Combo_OutputFile[i]->isEnabled()) << i;
    }

    // With "No Audio", lists 5 to 8 are disabled but keep their items, so the rate count stays at
    // what AAC left.
    const int rates = form->Combo_OutputFile[5]->count();
    pick(4, "No Audio");
    for (int i = 5; i <= 8; ++i) {
        EXPECT_FALSE(form->Combo_OutputFile[i]->isEnabled()) << i;
    }
    EXPECT_EQ(form->Combo_OutputFile[5]->count(), rates);
}

TEST_F(OutputPanelTest, AnotherVideoCodecKeepsTheRateTypeAndBitrateWithinItsMax) {
    // mov.xml: H.264 takes up to 20000 kbit/s, Sorenson Video 1 up to 5000.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"1500", "1500"}, {"15000", "5000"}};
    open(TestGif("chi.gif"));  // a size to build the option string with
    for (const auto& c : cases) {
        chooseFormat(kFormatMov);
        pick(0, "H.264");  // the custom row keeps the codec of the case before
        ASSERT_EQ(form->UpDown_OutputVideoBitrate->maximum(), 20000);
        pick(2, "30 fps");
        typeInto(form->Txt_OutputVideoBitrate, c.typed);
        // The typed bitrate is committed by the focus-out before the codec changes.
        loseFocus(form->Txt_OutputVideoBitrate);
        pick(0, "Sorenson Video 1");
        EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "30 fps");
        EXPECT_EQ(form->Combo_OutputFile[3]->currentText(), "mov");
        EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), c.kept) << c.typed;
        EXPECT_EQ(form->UpDown_OutputVideoBitrate->maximum(), 5000);
        EXPECT_TRUE(form->Combo_OutputFile[2]->isEnabled());
        EXPECT_EQ(presetRow("Custom %To MOV%")->text(3), "Sorenson Video 1");
        EXPECT_EQ(presetRow("Custom %To MOV%")->text(kBitrateColumn), c.kept);
        // The argument string is built from the controls as they stand, so it must carry the kept
        // bitrate: "-vb 5000k" in the second case.
        const QString options =
            pipeline::BuildVideoArguments(pipeline::OutputControls::FromWindow(form.get()));
        EXPECT_TRUE(options.contains(QStringLiteral("-vb %1k").arg(c.kept)))
            << options.toStdString();
    }
}

TEST_F(OutputPanelTest, ATypedAspectRatioIsTakenButNotAddedToTheList) {
    open(TestGif("chi.gif"));  // a size to build the option string with
    chooseFormat(kFormatMp4);
    QComboBox* aspect = form->Combo_OutputFile[9];
    const int items = aspect->count();
    // selectAll makes the first key replace the current text. The six keys type "2.35:1", and
    // Return then commits it.
    aspect->lineEdit()->selectAll();
    for (const QString key : {"2", ".", "3", "5", ":", "1"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(aspect->lineEdit(), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(aspect->lineEdit(), &enter);

    // Return in an editable combo box can insert its text as a new item. The unchanged count and
    // the failed findText show that nothing was added, while the current text and the custom row's
    // aspect cell both take the typed ratio.
    EXPECT_EQ(aspect->count(), items);
    EXPECT_EQ(aspect->findText("2.35:1"), -1);
    EXPECT_EQ(aspect->currentText(), "2.35:1");
    EXPECT_EQ(presetRow("Custom %To MP4%")->text(kAspectColumn), "2.35:1");
    const QString options =
        pipeline::BuildVideoArguments(pipeline::OutputControls::FromWindow(form.get()));
    EXPECT_TRUE(options.contains("-aspect 2.35:1")) << options.toStdString();
}

// Every preset of every format, chosen after each of the others in both orders, gives exactly
// its own codec, size, rate, file type and bitrate, and leaves the preset rows as they were.
TEST_F(OutputPanelTest, EveryPresetGivesItsOwnSettingsWhateverWasChosenBefore) {
    struct Expected {
        int column;
        std::function<QString()> shown;
    };
    // Each check pairs a preset table column with the control that should show it. A "#" in a cell
    // is removed before comparing.
    const Expected checks[] = {
        {3, [this] { return form->Combo_OutputFile[0]->currentText(); }},
        {4, [this] { return form->Combo_OutputFile[2]->currentText(); }},
        {5, [this] { return form->Combo_OutputFile[3]->currentText(); }},
        {6, [this] { return QString::number(form->UpDown_OutputVideoWidth->value()); }},
        {7, [this] { return QString::number(form->UpDown_OutputVideoHeight->value()); }},
        {kBitrateColumn, [this] { return form->Txt_OutputVideoBitrate->text(); }},
    };
    open(TestGif("chi.gif"));
    // The table is captured before any choice, so the end of the test can show that choosing
    // presets wrote nothing.
    const QStringList before = presetCells();
    for (int format = 0; format < form->Cmb_OutputFormat->count(); ++format) {
        chooseFormat(format);
        QStringList entries;
        for (int i = 0; i < form->Cmd_OutputPreset->count(); ++i) {
            entries << form->Cmd_OutputPreset->itemText(i);
        }
        ASSERT_GE(entries.size(), 2) << format;
        // The walk is the entries forward and then backward. For three entries A, B and C it is A,
        // B, C, C, B, A, so each neighbouring pair is chosen in both orders.
        QStringList walk = entries;
        std::reverse(entries.begin(), entries.end());
        walk += entries;
        for (const QString& entry : walk) {
            choosePreset(entry);
            // Each entry carries its table row, counted from 1, as item data, so row - 1 indexes
            // the table.
            const int row = form->Cmd_OutputPreset->currentData().toInt();
            const QTreeWidgetItem* preset = form->ListView_Preset->topLevelItem(row - 1);
            for (const Expected& check : checks) {
                EXPECT_EQ(check.shown(), QString(preset->text(check.column)).remove('#'))
                    << entry.toStdString() << ", column " << check.column;
            }
            EXPECT_EQ(form->Cmd_OutputPreset->currentText(), entry);
        }
    }
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(presetCells(), before) << "choosing presets writes nothing back";
}

// A copy of the program's preset files in which one file is missing or damaged.
class DamagedPresetTest : public OutputPanelTest {
  protected:
    // FirstCodecRenamed: mp4.xml's first codec block opens under another name than it closes.
    enum class Damage { Deleted, CutToAThird, RandomBytes, FirstCodecRenamed };

    // Copies the program's presets into the work folder, spoils one file, and returns the folder
    // to use as PresetFolder. The renamed-codec damage is applied by CopyProgramPresets as a text
    // replacement during the copy; the other kinds of damage are applied to the copy afterwards.
    QString damagedCopy(const QString& file, Damage damage) {
        const QString copy = work.path() + QStringLiteral("/Preset/");
        if (damage == Damage::FirstCodecRenamed) {
            return mainwindow_testing::CopyProgramPresets(copy, {{file, "<H.264>", "<H.265>"}});
        }
        const QString folder = mainwindow_testing::CopyProgramPresets(copy);
        QFile target(folder + file);
        if (damage == Damage::Deleted) {
            EXPECT_TRUE(target.remove());
        } else {
            EXPECT_TRUE(target.open(QIODevice::ReadWrite));
            QByteArray bytes = target.readAll();
            if (damage == Damage::CutToAThird) {
                // For example, a 3000-byte file keeps only its first 1000 bytes, which cuts
                // through the XML.
                bytes.truncate(bytes.size() / 3);
            } else {
                // The fixed seed gives the same bytes on every run, so a failure can be repeated.
                std::mt19937 random(19);
                for (char& byte : bytes) {
                    byte = static_cast<char>(random());
                }
            }
            // The file is emptied and rewritten in place, so its path in the folder stays the
            // same.
            target.resize(0);
            target.write(bytes);
        }
        return folder;
    }
    // One message, critical, that names the file.
    void expectToldAbout(const QString& path, size_t messages) {
        // The count is asserted first, so back() is never read from an empty list. The last
        // message is the one checked.
        ASSERT_EQ(recorder.messages.size(), messages) << path.toStdString();
        const RecordedMessage& told = recorder.messages.back();
        EXPECT_TRUE(told.text.contains(path)) << told.text.toStdString();
        EXPECT_EQ(told.style, 16);
    }
    void expectNoOptions() {
        for (int i = 0; i <= 7; ++i) {
            EXPECT_EQ(form->Combo_OutputFile[i]->count(), 0) << i;
        }
    }
    // Convert Now repeats the message and starts nothing.
    void expectConvertRefused(const QString& path, size_t messages) {
        // The output folder is set before the click, so its absence afterwards shows that nothing
        // was written. processEvents lets any work queued by the click run before the checks.
        form->Txt_OutputPath->setText(outputFolder());
        form->Cmd_Convert->click();
        QApplication::processEvents();
        expectToldAbout(path, messages);
        EXPECT_FALSE(QDir(outputFolder()).exists());
        // An empty temp folder, the "Convert Now" caption and an enabled open button together show
        // that no conversion started.
        EXPECT_TRUE(QDir(shell::Folders().TempFolder).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
        EXPECT_TRUE(form->Cmd_OpenGif->isEnabled());
    }

    using RecordedMessage = mainwindow_testing::RecordedMessage;
};

TEST_F(DamagedPresetTest, AFormatWithADamagedDetailFileOffersNothingAndDoesNotConvert) {
    answerDialogs();
    for (const Damage damage :
         {Damage::Deleted, Damage::CutToAThird, Damage::RandomBytes, Damage::FirstCodecRenamed}) {
        SCOPED_TRACE(static_cast<int>(damage));
        // Each kind of damage gets a fresh copy. chooseFormat(0) first moves off MP4, so the next
        // choice reads mp4.xml again, and that first move must raise no message.
        shell::Folders().PresetFolder = damagedCopy("mp4.xml", damage);
        const QString path = shell::Folders().PresetFolder + "mp4.xml";
        recorder.messages.clear();
        open(TestGif("chi.gif"));
        chooseFormat(0);
        ASSERT_TRUE(recorder.messages.empty());

        chooseFormat(kFormatMp4);
        expectToldAbout(path, 1);
        expectNoOptions();
        choosePreset("MP4 - H.264 640 x 480");
        expectToldAbout(path, 1);  // told once for the format
        expectNoOptions();
        // Two messages now: the one from the format choice and the one that Convert Now repeats.
        expectConvertRefused(path, 2);

        // A sound format converts again.
        chooseFormat(kFormatPng);
        EXPECT_EQ(form->Combo_OutputFile[3]->currentText(), "PNG");
        // Setting SpinEnd to 1 limits the conversion to frame one, so a single file "1.PNG" is
        // expected.
        form->SpinEnd->setValue(1);
        form->Cmd_Convert->click();
        QApplication::processEvents();
        EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files), QStringList{"1.PNG"});
        // No new message appears; the count stays at the two from the damaged format.
        EXPECT_EQ(recorder.messages.size(), 2u);
        // The folder is removed so that the next round's expectConvertRefused can again check that
        // it does not exist.
        QDir(outputFolder()).removeRecursively();
    }
}

TEST_F(DamagedPresetTest, ADamagedPresetListIsToldAtLoadAndDoesNotConvert) {
    for (const Damage damage : {Damage::Deleted, Damage::CutToAThird, Damage::RandomBytes}) {
        SCOPED_TRACE(static_cast<int>(damage));
        // The old window is dropped and a new one loaded after the damage, because this list is
        // expected to be reported when the window loads.
        form.reset();
        recorder.messages.clear();
        shell::Folders().PresetFolder = damagedCopy("preset.xml", damage);
        const QString path = shell::Folders().PresetFolder + "preset.xml";
        form = std::make_unique<mainwindow::frmMain>();
        ASSERT_TRUE(form->Form_Load());
        answerDialogs();
        expectToldAbout(path, 1);
        // The preset table and the preset list stay empty, and no option list is filled.
        EXPECT_EQ(form->ListView_Preset->topLevelItemCount(), 0);
        EXPECT_EQ(form->Cmd_OutputPreset->count(), 0);
        expectNoOptions();

        open(TestGif("chi.gif"));
        // Opening a file does not clear the problem: Convert Now repeats it as a second message.
        expectConvertRefused(path, 2);
    }
}

TEST_F(OutputPanelTest, TheOutputFolderBoxEndsInASeparatorAndIsRemembered) {
    const struct {
        const char* typed;
        const char* after;
    } cases[] = {{"/data/Out", "/data/Out/"}, {"   ", "   "}, {"/", "/"}, {"/data/", "/data/"}};
    for (const auto& c : cases) {
        form->Txt_OutputPath->setText(c.typed);
        loseFocus(form->Txt_OutputPath);
        EXPECT_EQ(form->Txt_OutputPath->text(), c.after) << c.typed;
    }

    // startPaths records where the folder dialog opened: the last text from the cases, "/data/".
    dialogs.answer = work.path();
    form->Cmd_OutputFolder->click();
    EXPECT_EQ(dialogs.startPaths.value(0), "/data/");
    // The chosen folder gets its separator and is stored under "OutputPath".
    EXPECT_EQ(form->Txt_OutputPath->text(), work.path() + "/");
    EXPECT_EQ(shell::ReadSetting("OutputPath"), work.path() + "/");

    // The root already ends in a separator, and it is not doubled.
    dialogs.answer = "/";
    form->Cmd_OutputFolder->click();
    EXPECT_EQ(form->Txt_OutputPath->text(), "/");

    dialogs.answer.clear();  // cancelled
    form->Cmd_OutputFolder->click();
    // The cancelled dialog leaves both the box and the stored setting at "/".
    EXPECT_EQ(form->Txt_OutputPath->text(), "/");
    EXPECT_EQ(shell::ReadSetting("OutputPath"), "/");

    // Opening the folder hands it to the desktop as a local URL, without the trailing separator.
    form->Txt_OutputPath->setText(work.path() + "/");
    form->Cmd_OpenFolder->click();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), work.path());
}

}  // namespace
