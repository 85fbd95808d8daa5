// The control state switch, table-driven: for each mode, what every control of the table
// becomes, and that the controls outside the table keep their state.
#include <QAction>
#include <QWidget>

#include "mainwindow/ControlsState.hpp"
#include "mainwindow_testing.hpp"

namespace {

using mainwindow_testing::MainWindowTest;

// What a mode does to a control: '-' leaves it, 'E' enables, 'D' disables, 'F' follows
// the flag, 'S' shows, 'H' hides.
struct StateRow {
    const char* names;   // a name, or a control array's name followed by '_'
    char converting;     // mode 1
    char nothingLoaded;  // mode 2
    char loaded;         // mode 0
};

const StateRow kTable[] = {
    {"mnuMenu_0", 'D', 'E', 'E'},  // "Help"
    {"mnuMenu_2", 'D', 'E', 'E'},  // "Corvalent Home Page"
    {"mnuMenu_3", 'D', 'E', 'E'},  // "Check for Updates..."
    {"mnuMenu_5", 'D', 'E', 'E'},  // "About..."
    {"Cmd_OpenGif", 'D', 'E', 'F'},
    {"Cmd_Convert", '-', 'D', 'F'},
    {"Scroll_Player", 'D', 'D', 'F'},
    {"Cmd_PlayerPanel_", 'D', 'D', 'F'},
    {"Slider_EffectValue_", 'D', 'D', 'F'},
    {"Cmd_ResetVol_", 'D', 'H', 'F'},
    {"Cmd_Effects_", 'D', 'D', 'F'},
    {"ProgressBar", 'S', 'H', 'H'},
    {"lbl_OutputFileTitle_", 'D', 'E', 'F'},
    {"Combo_OutputFile_", 'D', 'E', 'F'},
    {"Txt_OutputVideoBitrate", 'D', 'E', 'F'},
    {"UpDown_OutputVideoBitrate", 'D', 'E', 'F'},
    {"Txt_OutputPath", 'D', 'E', 'F'},
    {"Cmd_OutputFolder", 'D', 'E', 'F'},
    {"Cmd_OpenFolder", 'D', 'E', 'F'},
    {"Txt_OutputVideoWidth", 'D', 'E', 'F'},
    {"Txt_OutputVideoHeight", 'D', 'E', 'F'},
    {"UpDown_OutputVideoWidth", 'D', 'E', 'F'},
    {"UpDown_OutputVideoHeight", 'D', 'E', 'F'},
    {"Cmb_Trim", 'D', 'E', 'F'},
    {"Cmb_OutputFormat", 'D', 'E', 'F'},
    {"Cmd_OutputPreset", 'D', 'E', 'F'},  // a preset chosen during a run would change it
    {"Txt_BeginFrame", 'D', 'E', 'F'},
    {"Txt_EndFrame", 'D', 'E', 'F'},
    {"SpinBegin", 'D', 'E', 'F'},
    {"SpinEnd", 'D', 'E', 'F'},
    {"lbl_TrimTotal", 'D', 'E', 'F'},
    // Never touched by the switch.
    {"ButtonIcon_", '-', '-', '-'},
    {"lbl_EffectValue_", '-', '-', '-'},
    {"lbl_PlayTime", '-', '-', '-'},
    {"Cmd_Menu", '-', '-', '-'},
    {"Cmd_Recommend_", '-', '-', '-'},
    {"TabControl1", '-', '-', '-'},
    {"ImageView1", '-', '-', '-'},
    {"mnuMenu_1", '-', '-', '-'},  // separators
    {"mnuMenu_4", '-', '-', '-'},
};

// The controls a row names: the one control, or every member of the array.
QList<QObject*> ControlsOf(const QWidget& form, const char* names) {
    const QString name = QString::fromLatin1(names);
    if (!name.endsWith('_')) {
        return {form.findChild<QObject*>(name)};
    }
    QList<QObject*> members;
    for (QObject* child : form.findChildren<QObject*>()) {
        if (child->objectName().startsWith(name) &&
            child->objectName().mid(name.size()).toInt() >= 0 &&
            !child->objectName().mid(name.size()).isEmpty()) {
            members.push_back(child);
        }
    }
    return members;
}

bool IsEnabled(const QObject* control) {
    if (const auto* action = qobject_cast<const QAction*>(control)) {
        return action->isEnabled();
    }
    // The control's own setting, whatever its parents say.
    return !static_cast<const QWidget*>(control)->testAttribute(Qt::WA_ForceDisabled);
}

bool IsShown(const QObject* control) {
    return !static_cast<const QWidget*>(control)->isHidden();
}

void SetBoth(QObject* control, bool state) {
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setEnabled(state);  // a hidden action is disabled as well: menu entries stay
    } else {
        static_cast<QWidget*>(control)->setEnabled(state);
        static_cast<QWidget*>(control)->setVisible(state);
    }
}

struct ModeCase {
    int32_t mode;
    bool flag;
};

class ControlsStateTest : public MainWindowTest {
  protected:
    // Puts every control of the table in one state, switches, and checks each row.
    void CheckMode(const ModeCase& c, bool start) {
        for (const StateRow& row : kTable) {
            for (QObject* control : ControlsOf(*form, row.names)) {
                SetBoth(control, start);
            }
        }
        mainwindow::SetControlsState(*form, c.mode, c.flag);
        for (const StateRow& row : kTable) {
            const char setting = c.mode == 1   ? row.converting
                                 : c.mode == 2 ? row.nothingLoaded
                                 : c.mode == 0 ? row.loaded
                                               : '-';
            bool enabled = start;
            bool shown = start;
            switch (setting) {
                case 'E':
                    enabled = true;
                    break;
                case 'D':
                    enabled = false;
                    break;
                case 'F':
                    enabled = c.flag;
                    break;
                case 'S':
                    shown = true;
                    break;
                case 'H':
                    shown = false;
                    break;
                default:
                    break;
            }
            const QList<QObject*> controls = ControlsOf(*form, row.names);
            ASSERT_FALSE(controls.isEmpty()) << row.names;
            for (const QObject* control : controls) {
                ASSERT_NE(control, nullptr) << row.names;
                const std::string where =
                    control->objectName().toStdString() + " in mode " + std::to_string(c.mode) +
                    (c.flag ? " (True)" : " (False)") + (start ? " from on" : " from off");
                EXPECT_EQ(IsEnabled(control), enabled) << where;
                if (qobject_cast<const QAction*>(control) == nullptr) {
                    EXPECT_EQ(IsShown(control), shown) << where;
                }
            }
        }
    }
};

TEST_F(ControlsStateTest, EachModeSetsItsColumnOfTheTableAndNothingElse) {
    form->show();
    for (const ModeCase c :
         {ModeCase{1, false}, ModeCase{1, true}, ModeCase{2, false}, ModeCase{2, true},
          ModeCase{0, true}, ModeCase{0, false}, ModeCase{3, true}, ModeCase{-1, true}}) {
        for (bool start : {true, false}) {
            CheckMode(c, start);
        }
    }
}

TEST_F(ControlsStateTest, AfterTheLoadNothingCanBePlayedConvertedOrAdjusted) {
    form->show();
    EXPECT_TRUE(find<QWidget>("Cmd_OpenGif")->isEnabled());
    EXPECT_TRUE(find<QWidget>("Cmb_OutputFormat")->isEnabled());
    EXPECT_TRUE(find<QWidget>("Txt_BeginFrame")->isEnabled());
    EXPECT_FALSE(find<QWidget>("Cmd_Convert")->isEnabled());
    EXPECT_FALSE(find<QWidget>("Cmd_PlayerPanel_0")->isEnabled());
    EXPECT_FALSE(find<QWidget>("Slider_EffectValue_0")->isEnabled());
    EXPECT_FALSE(find<QWidget>("ProgressBar")->isVisible());
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(find<QWidget>(QStringLiteral("Cmd_ResetVol_%1").arg(i))->isVisible()) << i;
    }
}

}  // namespace
