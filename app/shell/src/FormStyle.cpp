#include "shell/FormStyle.hpp"

#include <QVariant>
#include <QWidget>

namespace shell {

namespace {

const char* const kStyleSheet = R"(
QDialog { background: #F6F3F7; color: #222222; }
QLabel { color: #222222; }
QLabel#lbl_UpdateMsg, QLabel#lbl_TotalFile { color: #3B2A4F; font-weight: bold; }
QGroupBox { border: 1px solid #D8CFDD; border-radius: 4px; margin-top: 4px; background: #FFFFFF; }
QPlainTextEdit { border: none; background: #FFFFFF; color: #222222; }
QPushButton { background: #FFFFFF; color: #3B2A4F; border: 1px solid #3B2A4F;
              border-radius: 4px; padding: 5px 14px; }
QPushButton:hover { background: #EFE7F2; }
QPushButton:focus { border: 2px solid #3B2A4F; }
QPushButton[mainAction="true"] { background: #C2456E; color: #FFFFFF; border: 1px solid #C2456E; }
QPushButton[mainAction="true"]:hover { background: #A93A5F; }
QPushButton[mainAction="true"]:focus { border: 2px solid #3B2A4F; }
QProgressBar { border: 1px solid #D8CFDD; border-radius: 3px; background: #FFFFFF; height: 10px; }
QProgressBar::chunk { background: #C2456E; }
)";

}  // namespace

void MarkMainAction(QWidget* button) {
    button->setProperty("mainAction", true);
}

void ApplyFormStyle(QWidget* form) {
    form->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

}  // namespace shell
