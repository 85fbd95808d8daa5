/*
 * Looks up the output page's widgets by object name under a root widget and gathers their pointers
 * into one OutputControls value; a name with no matching child of the asked type leaves a null
 * pointer.
 */
#include "pipeline/OutputControls.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "shell/UpDown.hpp"

namespace pipeline {
namespace {

template <class Widget>
Widget* Named(QWidget* root, const QString& name) {
    return root->findChild<Widget*>(name);
}

template <class Widget, size_t Count>
void FindArray(QWidget* root, const QString& name, std::array<Widget*, Count>& elements) {
    for (size_t i = 0; i < Count; ++i) {
        // Element i is the child named name_i, e.g. Combo_OutputFile_0, Combo_OutputFile_1 and so
        // on up to Count - 1; findChild searches the whole subtree.
        elements[i] = Named<Widget>(root, name + u'_' + QString::number(i));
    }
}

}  // namespace

OutputControls OutputControls::FromWindow(QWidget* root) {
    OutputControls c;
    // Without a root no lookup is made and the default-made value comes back.
    if (root == nullptr) {
        return c;
    }
    FindArray(root, QStringLiteral("Combo_OutputFile"), c.Combo_OutputFile);
    FindArray(root, QStringLiteral("lbl_OutputFileTitle"), c.lbl_OutputFileTitle);
    c.UpDown_OutputVideoWidth =
        Named<shell::UpDown>(root, QStringLiteral("UpDown_OutputVideoWidth"));
    c.UpDown_OutputVideoHeight =
        Named<shell::UpDown>(root, QStringLiteral("UpDown_OutputVideoHeight"));
    c.UpDown_OutputVideoBitrate =
        Named<shell::UpDown>(root, QStringLiteral("UpDown_OutputVideoBitrate"));
    c.Txt_OutputVideoWidth = Named<QLineEdit>(root, QStringLiteral("Txt_OutputVideoWidth"));
    c.Txt_OutputVideoHeight = Named<QLineEdit>(root, QStringLiteral("Txt_OutputVideoHeight"));
    c.Txt_OutputVideoBitrate = Named<QLineEdit>(root, QStringLiteral("Txt_OutputVideoBitrate"));
    // Each lookup matches the type as well, so a widget with the right name but another class is
    // not found.
    c.ListView_Preset = Named<QTreeWidget>(root, QStringLiteral("ListView_Preset"));
    c.ListView_VideoFormatDetails =
        Named<QTreeWidget>(root, QStringLiteral("ListView_VideoFormatDetails"));
    c.ListView_AudioFormatDetails =
        Named<QTreeWidget>(root, QStringLiteral("ListView_AudioFormatDetails"));
    c.Cmd_OutputPreset = Named<QComboBox>(root, QStringLiteral("Cmd_OutputPreset"));
    c.Cmb_OutputFormat = Named<QComboBox>(root, QStringLiteral("Cmb_OutputFormat"));
    c.Txt_OutputPath = Named<QLineEdit>(root, QStringLiteral("Txt_OutputPath"));
    return c;
}

}  // namespace pipeline
