// The failed-files report: rows of file name and reason, collected while files are
// imported and shown together at the end.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace shell {

struct ReportRow {
    QString fileName;
    QString reason;
};

class ReportPresenter {
  public:
    virtual ~ReportPresenter() = default;
    // Shows the rows under the title and message; the list is cleared when it closes.
    virtual void showReport(const QString& title, const QString& message) = 0;
    // The same, with the window that stays disabled while the report is shown (nullptr:
    // the active window).
    virtual void showReport(const QString& title, const QString& message, QWidget* owner) {
        (void)owner;
        showReport(title, message);
    }
};

void AddReportItem(const QString& fileName, const QString& reason);
void ClearReportList();
// Shows the report only when it has rows. Owner is the window to disable while the report
// is open; nullptr takes the application's active window.
void ShowReportList(const QString& title, const QString& message, QWidget* owner = nullptr);
const QList<ReportRow>& ReportRows();

// Replaces the report form (nullptr restores it). The presenter is not owned.
void SetReportPresenter(ReportPresenter* presenter);

// The rows as the report sends them: file name, comma, reason, comma for each row in list
// order, stopping after the row that takes the text past kReportTextLimit characters.
inline constexpr int kReportTextLimit = 1800;
QString ReportRowsText(const QList<ReportRow>& rows);

// The report request: "inputfailed," major and minor version, the rows' text without any
// "#" and trimmed, "@@" and the random number (1 to 1000).
QString BuildReportRequest(const QString& rowsText, int versionMajor, int versionMinor,
                           int randomNumber);

}  // namespace shell
