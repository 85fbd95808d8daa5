// frmReportList: the failed-files report. It lists the files that could not be imported,
// keeps its owner window disabled while it is open, and can send the list to the maker's
// problem-report address.
#pragma once

#include "shell/ReportList.hpp"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

class ReportListForm : public QDialog {
    Q_OBJECT

  public:
    explicit ReportListForm(QWidget* owner);

    // Shows the rows under the title and message, disables the owner and comes to the front.
    void present(const QString& title, const QString& message);

  public slots:
    // Escape closes the form as its close box does.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void fillRows();
    void sendReport();
    // Empties the list, gives the owner back its input and closes the form.
    void finish();

    QPointer<QWidget> owner_;
    QListWidget* list_;
    QPushButton* ok_;
    QPushButton* send_;
    QPushButton* icon_;
    QLabel* message_;
    QLineEdit* toSend_;
    bool finished_ = false;
};

// The presenter that shows frmReportList, one form at a time, owned by the given window or
// else the active one.
class ReportListPresenter final : public ReportPresenter {
  public:
    void showReport(const QString& title, const QString& message) override;
    void showReport(const QString& title, const QString& message, QWidget* owner) override;

  private:
    QPointer<ReportListForm> form_;
};

// The presenter that shows the real form.
ReportPresenter& StandardReportPresenter();

}  // namespace shell
