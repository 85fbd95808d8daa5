/*
 * A dialog listing the failed imports with an OK button and, when a report address is configured,
 * a button that sends them. ReportListPresenter makes the form once and reuses it. present() fills
 * the list from ReportRows, keeps the window above its owner and disables the owner. finish(),
 * reached from OK, from sending or from any close, clears the shared rows, re-enables the owner
 * and closes the form, which deletes itself.
 */
#include "shell/ReportListForm.hpp"

#include "shell/IconSet.hpp"
#include "shell/Messages.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/WebClient.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWindow>

namespace shell {

namespace {

constexpr int kWarningIconId = 5;

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(88, 28);
    return button;
}

}  // namespace

void ReportListPresenter::showReport(const QString& title, const QString& message) {
    // Without an owner, the active window is used.
    showReport(title, message, nullptr);
}

void ReportListPresenter::showReport(const QString& title, const QString& message, QWidget* owner) {
    if (owner == nullptr) {
        owner = QApplication::activeWindow();
    }
    if (form_ == nullptr) {
        form_ = new ReportListForm(owner);
    }
    form_->present(title, message);
}

ReportListForm::ReportListForm(QWidget* owner)
    : QDialog(nullptr),
      owner_(owner != nullptr ? owner->window() : nullptr),
      list_(new QListWidget),
      ok_(MakeButton(QStringLiteral("Cmd_Panels_0"), QStringLiteral("OK"), this)),
      send_(MakeButton(QStringLiteral("Cmd_Panels_1"), QStringLiteral("Send report to Corvalent"),
                       this)),
      icon_(new QPushButton(this)),
      message_(new QLabel(QStringLiteral("Failed to import files!"), this)),
      toSend_(new QLineEdit(this)) {
    // Not a child of the owner: a disabled owner would disable its child windows too.
    setObjectName(QStringLiteral("frmReportList"));
    // Closing deletes the form.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Failed"));
    resize(440, 320);

    icon_->setObjectName(QStringLiteral("Cmd_Icon"));
    icon_->setFlat(true);
    icon_->setFocusPolicy(Qt::NoFocus);
    icon_->setIconSize(QSize(32, 32));
    icon_->setFixedSize(40, 40);
    message_->setObjectName(QStringLiteral("lbl_Msg"));
    message_->setTextFormat(Qt::PlainText);
    toSend_->setObjectName(QStringLiteral("Txt_ToSend"));
    toSend_->hide();
    list_->setObjectName(QStringLiteral("View_ListBox"));

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(list_);

    auto* header = new QHBoxLayout;
    header->addWidget(icon_);
    header->addWidget(message_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);

    // With no report address, only OK is offered.
    send_->setVisible(!AppConstants().SendReportUrl.isEmpty());
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &ReportListForm::finish);
    connect(send_, &QPushButton::clicked, this, &ReportListForm::sendReport);
}

void ReportListForm::present(const QString& title, const QString& message) {
    setWindowTitle(title);
    message_->setText(message);
    icon_->setIcon(SharedIcons().icon(kWarningIconId));
    fillRows();
    if (owner_ != nullptr) {
        winId();  // makes the native window, so it can stay above its owner
        if (QWindow* ownerWindow = owner_->windowHandle()) {
            windowHandle()->setTransientParent(ownerWindow);
        }
        // Stays disabled until finish() enables it again.
        owner_->setEnabled(false);
    }
    show();
    raise();
    activateWindow();
}

void ReportListForm::fillRows() {
    list_->clear();
    for (const ReportRow& row : ReportRows()) {
        auto* item = new QListWidgetItem(row.fileName, list_);
        // The reason is kept as item data and is not shown in the list.
        item->setData(Qt::UserRole, row.reason);
    }
}

void ReportListForm::sendReport() {
    // Disabled while sending, so the report cannot go twice or the form finish halfway.
    ok_->setEnabled(false);
    send_->setEnabled(false);
    toSend_->setText(ReportRowsText(ReportRows()));
    const ProductConstants& product = AppConstants();
    const QString request =
        BuildReportRequest(toSend_->text(), product.VersionMajor, product.VersionMinor,
                           QRandomGenerator::global()->bounded(1, 1001));
    // The form may be closed while the request or the messages wait for an answer.
    const QPointer<ReportListForm> alive(this);
    // An empty answer means the report went through.
    const QString error = SendReport(request);
    if (!error.isEmpty()) {
        ShowMessage(error, kStyleExclamation, QStringLiteral("Internet Connection"));
    }
    // The thanks are shown after an error too.
    ShowMessage(QStringLiteral("Thank you."), kStyleInformation, QString());
    if (alive != nullptr) {
        finish();
    }
}

void ReportListForm::finish() {
    // close() below leads back here through closeEvent, and this guard makes the second call do
    // nothing.
    if (finished_) {
        return;
    }
    finished_ = true;
    ClearReportList();
    list_->clear();
    if (owner_ != nullptr) {
        owner_->setEnabled(true);
    }
    close();
}

void ReportListForm::reject() {
    // Escape goes through closeEvent and finish() as well, so the rows are cleared and the owner
    // enabled again.
    close();
}

void ReportListForm::closeEvent(QCloseEvent* event) {
    finish();
    event->accept();
}

}  // namespace shell
