// The controls of the main window's output panel that the pipeline reads and fills, found
// by their object names.
//
// Combo boxes: Combo_OutputFile_9 (aspect ratio) is editable, since a preset may hold an
// aspect that is not in its list ("Original") and the user may type one; every other
// Combo_OutputFile_i, Cmd_OutputPreset and Cmb_OutputFormat is a drop-down list (not
// editable): setting a text that the list does not hold leaves it without a selection.
//
// Signals: the routines fill lists with the combo's signals blocked and leave a filled list
// without a selection; every selection or value they set afterwards is made with signals on,
// so the window's handlers see it as a change (the cascades of the output panel).
#pragma once

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace shell {
class UpDown;
}

namespace pipeline {

struct OutputControls {
    std::array<QComboBox*, 10> Combo_OutputFile{};
    std::array<QLabel*, 20> lbl_OutputFileTitle{};
    shell::UpDown* UpDown_OutputVideoWidth = nullptr;
    shell::UpDown* UpDown_OutputVideoHeight = nullptr;
    shell::UpDown* UpDown_OutputVideoBitrate = nullptr;
    QLineEdit* Txt_OutputVideoWidth = nullptr;
    QLineEdit* Txt_OutputVideoHeight = nullptr;
    QLineEdit* Txt_OutputVideoBitrate = nullptr;
    QTreeWidget* ListView_Preset = nullptr;
    QTreeWidget* ListView_VideoFormatDetails = nullptr;
    QTreeWidget* ListView_AudioFormatDetails = nullptr;
    QComboBox* Cmd_OutputPreset = nullptr;
    QComboBox* Cmb_OutputFormat = nullptr;
    QLineEdit* Txt_OutputPath = nullptr;

    // The controls below `root` by object name (element i of an array as "Name_i"); a
    // missing control stays null, and the routines skip the steps that need it.
    static OutputControls FromWindow(QWidget* root);
};

}  // namespace pipeline
