/*
 * Routes file dialogs through a replaceable DialogHelper kept in a seam. ShowOpenDialog converts
 * the program's "|"-separated filter into Qt's form, starts at the last input path and remembers
 * the file that was chosen.
 */
#include "shell/Dialogs.hpp"

#include "shell/Folders.hpp"

#include "Seam.hpp"

#include <QFileDialog>
#include <QStringList>

namespace shell {

namespace {
Seam<DialogHelper>& DialogSeam() {
    static Seam<DialogHelper> seam;
    return seam;
}
}  // namespace

QString DialogHelper::getOpenFileName(QWidget* parent, const QString& caption,
                                      const QString& startPath, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, startPath, filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

QString DialogHelper::getExistingDirectory(QWidget* parent, const QString& caption,
                                           const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

DialogHelper& Dialogs() {
    return DialogSeam().current();
}

void SetDialogHelper(DialogHelper* helper) {
    DialogSeam().replace(helper);
}

// The filter alternates captions and patterns. For example, "GIF|*.gif;*.GIF|All|*.*" becomes "GIF
// (*.gif *.GIF);;All (*.*)"; a trailing caption without a pattern is dropped.
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + ')';
    }
    return filters.join(QStringLiteral(";;"));
}

QString ShowOpenDialog(QWidget* parent, const QString& filter) {
    const QString chosen = Dialogs().getOpenFileName(
        parent, QStringLiteral("Open"), Folders().LastInputFolder, QtFileFilter(filter));
    // A cancelled dialog returns empty and leaves LastInputFolder as it was.
    if (chosen.isEmpty()) {
        return {};
    }
    // The whole file path is stored, so the next dialog starts from this file.
    Folders().LastInputFolder = chosen;
    return chosen;
}

}  // namespace shell
