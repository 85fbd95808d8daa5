// Stand-ins for the main window and the message and report forms, recording what the
// start-up services ask of them.
#pragma once

#include "shell/MainWindowPort.hpp"
#include "shell/Messages.hpp"
#include "shell/ReportList.hpp"

#include "qt_application.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <ostream>

// Failed checks show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lifecycle_test {

// The first member of a fixture whose other members are Qt objects.
struct ApplicationFirst {
    ApplicationFirst() { quarvo_test::EnsureApplication(); }
};

struct FakeMainWindow : shell::MainWindowPort {
    mutable QWidget window;
    bool converting = false;
    QStringList opened;
    QList<bool> enabledChanges;
    int hintsClosed = 0;
    int abortsCleared = 0;

    QWidget* widget() const override { return &window; }
    bool isConverting() const override { return converting; }
    void openGif(const QString& path) override { opened << path; }
    void closeHint() override { ++hintsClosed; }
    void clearAbortRequest() override { ++abortsCleared; }
    void setEnabled(bool enabled) override {
        enabledChanges << enabled;
        MainWindowPort::setEnabled(enabled);
    }
};

struct Message {
    QString text;
    int style = 0;
    QString title;
    int iconIndex = -1;
};

// Records every message and answers OK; installed for the lifetime of the object.
struct RecordingMessages : shell::MessagePresenter {
    QList<Message> messages;
    RecordingMessages() { shell::SetMessagePresenter(this); }
    ~RecordingMessages() override { shell::SetMessagePresenter(nullptr); }
    int showMessage(const QString& text, int style, const QString& title) override {
        messages.append({text, style, title, -1});
        return shell::kAnswerOk;
    }
    int showMessageBox(const QString& text, int buttons, const QString& title,
                       int iconIndex) override {
        messages.append({text, buttons, title, iconIndex});
        return shell::kResultOk;
    }
};

struct ShownReport {
    QString title;
    QString message;
    QList<shell::ReportRow> rows;
};

struct RecordingReports : shell::ReportPresenter {
    QList<ShownReport> reports;
    RecordingReports() { shell::SetReportPresenter(this); }
    ~RecordingReports() override {
        shell::SetReportPresenter(nullptr);
        shell::ClearReportList();
    }
    void showReport(const QString& title, const QString& message) override {
        reports.append({title, message, shell::ReportRows()});
        shell::ClearReportList();
    }
};

// Lets events through until the condition holds; false when it still does not after the
// safety limit (a hang, not a speed measure).
inline bool WaitUntil(const std::function<bool()>& condition, int limitMs = 15000) {
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace lifecycle_test
