#include "shell/ReportList.hpp"

#include "shell/Messages.hpp"

namespace shell {

namespace {

QList<ReportRow>& Rows() {
    static QList<ReportRow> rows;
    return rows;
}

// Until the report form is shown, the rows are listed in a plain message.
class PlainReportPresenter final : public ReportPresenter {
  public:
    void showReport(const QString& title, const QString& message) override {
        QString text = message;
        for (const ReportRow& row : Rows()) {
            text += '\n' + row.fileName + QStringLiteral(" - ") + row.reason;
        }
        ShowMessage(text, kStyleExclamation, title);
        ClearReportList();
    }
};

ReportPresenter* g_presenter = nullptr;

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
    g_presenter = presenter;
}

void ShowReportList(const QString& title, const QString& message) {
    if (Rows().isEmpty()) {
        return;
    }
    static PlainReportPresenter plain;
    (g_presenter ? *g_presenter : plain).showReport(title, message);
}

}  // namespace shell
