// Every file and folder dialog of the program goes through one dialog helper, which tests
// replace with one that answers for the user.
#pragma once

#include <QString>

class QWidget;

namespace shell {

class DialogHelper {
  public:
    virtual ~DialogHelper() = default;
    // The chosen file's full path, or the empty string when the user cancels. Filter is in
    // Qt's form ("Animated GIF Files (*.gif)").
    virtual QString getOpenFileName(QWidget* parent, const QString& caption,
                                    const QString& startPath, const QString& filter);
    // The chosen folder, or the empty string when the user cancels.
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& startFolder);
};

DialogHelper& Dialogs();
// Replaces the real dialogs (nullptr restores them). The helper is not owned.
void SetDialogHelper(DialogHelper* helper);

// "Description|*.a;*.b|Other|*.c" as Qt's filter "Description (*.a *.b);;Other (*.c)".
QString QtFileFilter(const QString& filter);

// The open-file dialog, starting at LastInputFolder; the chosen file becomes LastInputFolder
// and is returned, or the empty string when the user cancels.
QString ShowOpenDialog(QWidget* parent, const QString& filter);

}  // namespace shell
