/*
 * Collects the files that failed to import as rows in a program-wide list and shows them through a
 * replaceable report presenter, ReportListPresenter by default. It also turns the rows into the
 * comma-separated text and the request line sent as a report.
 */
#include "shell/ReportList.hpp"

#include "shell/Folders.hpp"
#include "shell/Messages.hpp"
#include "shell/ReportListForm.hpp"

#include "Seam.hpp"

#include <exception>

namespace shell {

namespace {

QList<ReportRow>& Rows() {
    static QList<ReportRow> rows;
    return rows;
}

Seam<ReportPresenter, ReportListPresenter>& PresenterSeam() {
    static Seam<ReportPresenter, ReportListPresenter> seam;
    return seam;
}

}  // namespace

void AddReportItem(const QString& fileName, const QString& reason) {
    Rows().append({fileName, reason});
}

void ClearReportList() {
    Rows().clear();
}

const QList<ReportRow>& ReportRows() {
    return Rows();
}

void SetReportPresenter(ReportPresenter* presenter) {
    PresenterSeam().replace(presenter);
}

void ShowReportList(const QString& title, const QString& message, QWidget* owner) {
    // An empty list shows nothing.
    if (Rows().isEmpty()) {
        return;
    }
    try {
        PresenterSeam().current().showReport(title, message, owner);
    } catch (const std::exception& error) {
        ShowMessage(Folders().ReportsFile + QStringLiteral("\r\n") + error.what(),
                    kStyleExclamation, QStringLiteral("Failed"));
    }
}

ReportPresenter& StandardReportPresenter() {
    return PresenterSeam().standard();
}

QString ReportRowsText(const QList<ReportRow>& rows) {
    QString text;
    for (const ReportRow& row : rows) {
        text += row.fileName + ',' + row.reason + ',';
        // The limit is checked after a row is appended, so the text can pass it by one row, and
        // later rows are dropped.
        if (text.size() > kReportTextLimit) {
            break;
        }
    }
    return text;
}

QString BuildReportRequest(const QString& rowsText, int versionMajor, int versionMinor,
                           int randomNumber) {
    QString rows = rowsText;
    rows.remove('#');
    // Versions 1 and 2, rows "a.txt,bad," and number 57 give "inputfailed,12a.txt,bad,@@57". Any
    // '#' is removed from the rows.
    return QStringLiteral("inputfailed,") + QString::number(versionMajor) +
           QString::number(versionMinor) + rows.trimmed() + QStringLiteral("@@") +
           QString::number(randomNumber);
}

}  // namespace shell
