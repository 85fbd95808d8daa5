// frmMsgBox: the program's own message form, with a large icon from the shared icon set and
// either an OK button or Yes and No buttons.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace shell {

class MsgBoxForm : public QDialog {
    Q_OBJECT

  public:
    explicit MsgBoxForm(QWidget* parent = nullptr);

    // Sets the message, the button set (kButtonsYesNo, kButtonsOk, anything else: none), the
    // title and the icon (index 0 none, 1 to 9 from the shared icon set), and sizes the form
    // around them.
    void prepare(const QString& message, int buttons, const QString& title, int iconIndex);

    // The answer of the last message form: 5 OK, 7 Yes, 4 No. Closing the form by its close
    // box answers No for Yes/No and OK for OK; a form without buttons leaves it as it was.
    static int lastResult();

  public slots:
    void reject() override;

  private:
    void answer(int result);

    QGroupBox* iconFrame_;
    QPushButton* icon_;
    QLabel* message_;
    QWidget* okPanel_;
    QWidget* yesNoPanel_;
    QPushButton* ok_;
    QPushButton* yes_;
    QPushButton* no_;
};

// The icon-set id that an icon index of the message form shows; 0 for none.
int MessageIconId(int iconIndex);

}  // namespace shell
