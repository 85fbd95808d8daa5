// Stand-ins for the user and the desktop in the shell's tests: a message presenter that
// records and answers, a dialog helper that answers with a prepared path, a desktop launcher
// that records what it would open, and a way to act on the next modal window.
#pragma once

#include "shell/Desktop.hpp"
#include "shell/Dialogs.hpp"
#include "shell/Messages.hpp"

#include "qt_application.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace shell_test {

// A fixture whose application exists before any of its members is made: widgets and sockets
// need it at construction.
class ApplicationTest : public ::testing::Test {
  protected:
    ApplicationTest() { quarvo_test::EnsureApplication(); }
};

struct RecordedMessage {
    QString text;
    int style = 0;  // the button set, for the program's own message form
    QString title;
    int iconIndex = 0;
};

// Records every message and answers with `answer` (OK unless told otherwise).
struct RecordingMessages : shell::MessagePresenter {
    QList<RecordedMessage> messages;
    int answer = shell::kAnswerOk;

    int showMessage(const QString& text, int style, const QString& title) override {
        messages.append({text, style, title});
        return answer;
    }
    int showMessageBox(const QString& text, int buttons, const QString& title,
                       int iconIndex) override {
        messages.append({text, buttons, title, iconIndex});
        return shell::kResultOk;
    }
    QStringList titles() const {
        QStringList result;
        for (const RecordedMessage& m : messages) {
            result << m.title;
        }
        return result;
    }
};

// Installs a presenter for the scope of a test.
class ScopedMessages {
  public:
    explicit ScopedMessages(shell::MessagePresenter& presenter) {
        shell::SetMessagePresenter(&presenter);
    }
    ~ScopedMessages() { shell::SetMessagePresenter(nullptr); }
};

struct FakeDialogs : shell::DialogHelper {
    QString answer;
    QStringList startPaths;
    QStringList filters;
    QString getOpenFileName(QWidget*, const QString&, const QString& startPath,
                            const QString& filter) override {
        startPaths << startPath;
        filters << filter;
        return answer;
    }
    QString getExistingDirectory(QWidget*, const QString&, const QString& startFolder) override {
        startPaths << startFolder;
        return answer;
    }
};

struct RecordingDesktop : shell::DesktopLauncher {
    QList<QUrl> opened;
    QStringList programs;
    QList<QStringList> arguments;
    bool openUrl(const QUrl& url) override {
        opened << url;
        return true;
    }
    bool startDetached(const QString& program, const QStringList& args) override {
        programs << program;
        arguments << args;
        return true;
    }
};

// Runs `act` on the application's modal window as soon as one is shown.
inline void WhenModalShown(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(10);
}

}  // namespace shell_test
