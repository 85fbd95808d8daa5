// Stand-ins for the main window and the report form in the start-up services' tests, and a
// wait that lets events through.
#pragma once

#include "shell/MainWindowPort.hpp"
#include "shell/ReportList.hpp"

#include "shell_fakes.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <ostream>

// Failed checks show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lifecycle_test {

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

struct ShownReport {
    QString title;
    QString message;
    QList<shell::ReportRow> rows;
    QWidget* owner = nullptr;
};

// Records each report shown; installed for the lifetime of the object.
struct RecordingReports : shell::ReportPresenter {
    QList<ShownReport> reports;
    RecordingReports() { shell::SetReportPresenter(this); }
    ~RecordingReports() override {
        shell::SetReportPresenter(nullptr);
        shell::ClearReportList();
    }
    void showReport(const QString& title, const QString& message) override {
        showReport(title, message, nullptr);
    }
    void showReport(const QString& title, const QString& message, QWidget* owner) override {
        reports.append({title, message, shell::ReportRows(), owner});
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

// Runs the hand-over client (HANDOVER_CLIENT, a second start as far as the hand-over goes)
// with these arguments while this process serves; its exit code, -1 when it crashed.
inline int RunHandOverClient(const QStringList& arguments, const QString& workingFolder) {
    QProcess client;
    client.setWorkingDirectory(workingFolder);
    client.start(QStringLiteral(HANDOVER_CLIENT), arguments);
    EXPECT_TRUE(client.waitForStarted());
    EXPECT_TRUE(WaitUntil([&client] { return client.state() == QProcess::NotRunning; }));
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
}

}  // namespace lifecycle_test
