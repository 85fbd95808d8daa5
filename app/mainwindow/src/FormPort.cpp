/*
 * Gives callers a narrow view of frmMain: its widget, whether a conversion runs, opening a GIF,
 * closing the tag popup and clearing the abort flag.
 */
#include "mainwindow/MainWindowPort.hpp"

#include <QPushButton>

#include "mainwindow/RunState.hpp"
#include "mainwindow/frmMain.hpp"
#include "shell/PopupControl.hpp"

namespace mainwindow {

QWidget* FormPort::widget() const {
    return &form_;
}

bool FormPort::isConverting() const {
    // "Convert Now" is the caption BuildActionBar sets, so any other caption counts as converting.
    return form_.Cmd_Convert->text() != QStringLiteral("Convert Now");
}

void FormPort::openGif(const QString& path) {
    form_.OpenGIF(path);
}

void FormPort::closeHint() {
    if (form_.PopupControl_Tag->state() == shell::PopupControl::kStateShown) {
        form_.PopupControl_Tag->closePopup();
    }
}

void FormPort::clearAbortRequest() {
    AbortRequested = false;
}

}  // namespace mainwindow
