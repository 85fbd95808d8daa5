// The failed-files report: rows of file name and reason, collected while files are
// imported and shown together at the end.
#pragma once

#include <QString>
#include <QStringList>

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
};

void AddReportItem(const QString& fileName, const QString& reason);
void ClearReportList();
// Shows the report only when it has rows.
void ShowReportList(const QString& title, const QString& message);
const QList<ReportRow>& ReportRows();

// Replaces the report form (nullptr restores it). The presenter is not owned.
void SetReportPresenter(ReportPresenter* presenter);

}  // namespace shell
