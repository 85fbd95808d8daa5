// Every message the program shows goes through ShowMessage (a standard message box) or
// ShowMessageBox (the program's own message form). Tests install a presenter that records
// the messages and answers for the user.
#pragma once

#include <QColor>
#include <QString>

namespace shell {

// Message box styles: a button set plus an icon.
enum MessageStyle : int {
    kStyleCritical = 16,          // critical icon, OK
    kStyleExclamation = 48,       // exclamation icon, OK
    kStyleYesNoExclamation = 52,  // exclamation icon, Yes and No
    kStyleInformation = 64,       // information icon, OK
};

// Buttons pressed in a message box.
enum MessageAnswer : int { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

// Button sets and results of the program's own message form.
enum MessageBoxButtons : int { kButtonsYesNo = 1, kButtonsOk = 2 };
enum MessageBoxResult : int { kResultOk = 5, kResultYes = 7, kResultNo = 4 };

class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual int showMessage(const QString& text, int style, const QString& title) = 0;
    virtual int showMessageBox(const QString& message, int buttons, const QString& title,
                               int iconIndex) = 0;
};

// Shows a modal message box; returns the button pressed (1 OK, 6 Yes, 7 No), 0 on failure.
int ShowMessage(const QString& text, int style, const QString& title);
// Shows the program's own message form; returns 5 (OK), 7 (Yes) or 4 (No).
int ShowMessageBox(const QString& message, int buttons, const QString& title, int iconIndex);

// How many messages ShowMessage and ShowMessageBox have shown since the program started: a
// caller can tell whether a routine it called has already told the user about a failure.
int MessagesShown();

// Replaces the real boxes (nullptr restores them). The presenter is not owned.
void SetMessagePresenter(MessagePresenter* presenter);
// The presenter that shows the real boxes: a standard message box and frmMsgBox.
MessagePresenter& StandardMessagePresenter();

// The message form's colours: the system's button face and button text colours, set once
// by the main window at load.
void InitMessageBoxColors();
QColor MessageBoxBackColor();
QColor MessageBoxTextColor();

}  // namespace shell
