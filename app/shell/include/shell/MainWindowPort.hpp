// What the shell's start-up, hand-over and drop services need from the main window. The
// main window implements it; tests implement it with a plain widget.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace shell {

class MainWindowPort {
  public:
    virtual ~MainWindowPort() = default;

    // The main window itself (owner of the shell's forms).
    virtual QWidget* widget() const = 0;
    // True while a conversion run is under way, from its start until it has ended.
    virtual bool isConverting() const = 0;
    // Opens the GIF file in the preview, as the Open button does.
    virtual void openGif(const QString& path) = 0;
    // Closes the getting-started hint when it is shown.
    virtual void closeHint() = 0;
    // Clears the conversion stop flag.
    virtual void clearAbortRequest() = 0;

    // False while the window is disabled, and while a modal form of the program (a message,
    // the about box...) is open: such a form keeps the user from the window, as a disabled
    // window would.
    virtual bool isEnabled() const {
        return widget() != nullptr && widget()->isEnabled() &&
               QApplication::activeModalWidget() == nullptr;
    }
    virtual void setEnabled(bool enabled) {
        if (widget() != nullptr) {
            widget()->setEnabled(enabled);
        }
    }
};

}  // namespace shell
