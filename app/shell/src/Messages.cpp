#include "shell/Messages.hpp"

#include <QApplication>
#include <QMessageBox>

namespace shell {

namespace {

class SystemMessagePresenter final : public MessagePresenter {
  public:
    int showMessage(const QString& text, int style, const QString& title) override {
        QMessageBox box(
            IconOf(style), title, text,
            style == kStyleYesNoExclamation ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
            QApplication::activeWindow());
        const int pressed = box.exec();
        if (pressed == QMessageBox::Yes) {
            return kAnswerYes;
        }
        if (pressed == QMessageBox::No) {
            return kAnswerNo;
        }
        return kAnswerOk;
    }

    int showMessageBox(const QString& message, int /*buttons*/, const QString& title,
                       int /*iconIndex*/) override {
        // Replaced by the program's own message form when the shell's forms are built.
        QMessageBox::information(QApplication::activeWindow(), title, message);
        return kResultOk;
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

MessagePresenter* g_presenter = nullptr;

}  // namespace

MessagePresenter& StandardMessagePresenter() {
    static SystemMessagePresenter presenter;
    return presenter;
}

void SetMessagePresenter(MessagePresenter* presenter) {
    g_presenter = presenter;
}

int ShowMessage(const QString& text, int style, const QString& title) {
    try {
        MessagePresenter& p = g_presenter ? *g_presenter : StandardMessagePresenter();
        return p.showMessage(text, style, title);
    } catch (...) {
        return 0;
    }
}

int ShowMessageBox(const QString& message, int buttons, const QString& title, int iconIndex) {
    MessagePresenter& p = g_presenter ? *g_presenter : StandardMessagePresenter();
    return p.showMessageBox(message, buttons, title, iconIndex);
}

}  // namespace shell
