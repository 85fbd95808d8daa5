/*
 * Routes message boxes through a replaceable presenter. ShowMessage and ShowMessageBox count each
 * call and hand it to the presenter installed by SetMessagePresenter, or to the standard
 * SystemMessagePresenter when none is installed. The standard presenter shows ShowMessage text in
 * a QMessageBox and ShowMessageBox text in the custom MsgBoxForm. The form's colours come from the
 * system button colours, which are read into globals the first time either colour is asked for, or
 * whenever InitMessageBoxColors runs.
 */
#include "shell/Messages.hpp"

#include "shell/MsgBoxForm.hpp"

#include "Seam.hpp"

#include <comlite/comlite.h>

#include <QApplication>
#include <QMessageBox>

namespace shell {

namespace {

constexpr OLE_COLOR kSystemButtonFace = 0x8000000F;
constexpr OLE_COLOR kSystemButtonText = 0x80000012;

QColor g_backColor;
QColor g_textColor;
int g_messagesShown = 0;

// A COLORREF keeps red in its low byte, green in the next and blue in the third, so 0x00332211
// gives red 0x11, green 0x22 and blue 0x33. If the translation fails, rgb stays 0 and the result
// is black.
QColor SystemColor(OLE_COLOR color) {
    COLORREF rgb = 0;
    OleTranslateColor(color, nullptr, &rgb);
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

class SystemMessagePresenter final : public MessagePresenter {
  public:
    int showMessage(const QString& text, int style, const QString& title) override {
        QString shown = text;
        // Both forms of line break end up as a single newline, since the box shows its text as
        // plain text.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QMessageBox box(
            IconOf(style), title, shown,
            style == kStyleYesNoExclamation ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
            QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        // Any button other than Yes or No, including the Ok of a one-button box, maps to
        // kAnswerOk.
        const int pressed = box.exec();
        if (pressed == QMessageBox::Yes) {
            return kAnswerYes;
        }
        if (pressed == QMessageBox::No) {
            return kAnswerNo;
        }
        return kAnswerOk;
    }

    int showMessageBox(const QString& message, int buttons, const QString& title,
                       int iconIndex) override {
        MsgBoxForm form;
        form.prepare(message, buttons, title, iconIndex);
        form.exec();
        // exec returns once the dialog closes, and this loop keeps pumping events for as long as
        // the form still reports itself visible.
        while (form.isVisible()) {
            QCoreApplication::processEvents();
        }
        // The answer is not exec's return value: it is the global that the form's buttons or its
        // reject() store.
        return MsgBoxForm::lastResult();
    }

  private:
    static QMessageBox::Icon IconOf(int style) {
        switch (style) {
            case kStyleCritical:
                return QMessageBox::Critical;
            case kStyleExclamation:
            case kStyleYesNoExclamation:
                return QMessageBox::Warning;
            case kStyleInformation:
                return QMessageBox::Information;
            default:
                return QMessageBox::NoIcon;
        }
    }
};

// Created on first use, with a SystemMessagePresenter as its standard object.
Seam<MessagePresenter, SystemMessagePresenter>& PresenterSeam() {
    static Seam<MessagePresenter, SystemMessagePresenter> seam;
    return seam;
}

}  // namespace

MessagePresenter& StandardMessagePresenter() {
    return PresenterSeam().standard();
}

void SetMessagePresenter(MessagePresenter* presenter) {
    PresenterSeam().replace(presenter);
}

int ShowMessage(const QString& text, int style, const QString& title) {
    // The count rises before the presenter runs, so calls that throw are counted too.
    ++g_messagesShown;
    try {
        return PresenterSeam().current().showMessage(text, style, title);
    } catch (...) {
        return 0;
    }
}

int ShowMessageBox(const QString& message, int buttons, const QString& title, int iconIndex) {
    ++g_messagesShown;
    return PresenterSeam().current().showMessageBox(message, buttons, title, iconIndex);
}

int MessagesShown() {
    return g_messagesShown;
}

void InitMessageBoxColors() {
    g_backColor = SystemColor(kSystemButtonFace);
    g_textColor = SystemColor(kSystemButtonText);
}

QColor MessageBoxBackColor() {
    // A default-constructed QColor is invalid, so the first call reads both system colours at
    // once.
    if (!g_backColor.isValid()) {
        InitMessageBoxColors();
    }
    return g_backColor;
}

QColor MessageBoxTextColor() {
    if (!g_textColor.isValid()) {
        InitMessageBoxColors();
    }
    return g_textColor;
}

}  // namespace shell
