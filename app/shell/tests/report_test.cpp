/*
 * Tests the failure report: how rows become the text and the request sent to the report address,
 * and how the report form shows, closes and sends. Rows added with AddReportItem are shown by
 * ShowReportList on a top-level form named frmReportList. That form disables its owner while open,
 * and each way of closing it checked here re-enables the owner and empties the shared row list.
 * The web client is replaced by a recording fake, so Send produces a URL the test can read, and
 * messages go to a recorder.
 */
#include "shell/ProductConstants.hpp"
#include "shell/ReportList.hpp"
#include "shell/ReportListForm.hpp"
#include "shell/WebClient.hpp"

#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>

namespace {

// The request is "inputfailed," followed by the two numbers as digits, then the rows' text
// (file,reason, for each row), then "@@" and the last number: "2" + "3" + "x.png,File format not
// supported!," + "@@417".
TEST(ReportRequest, ExampleRowBecomesTheRequest) {
    const QList<shell::ReportRow> rows{{"x.png", "File format not supported!"}};
    EXPECT_EQ(shell::BuildReportRequest(shell::ReportRowsText(rows), 2, 3, 417),
              "inputfailed,23x.png,File format not supported!,@@417");
}

// Every # is removed and the whole text trimmed, but inner spaces stay: "  #1 #clip.gif,bad #
// header," becomes "1 clip.gif,bad  header,", placed after the prefix "10".
TEST(ReportRequest, HashesAreRemovedAndTheTextTrimmed) {
    const QList<shell::ReportRow> rows{{"  #1 #clip.gif", "bad # header"}};
    EXPECT_EQ(shell::BuildReportRequest(shell::ReportRowsText(rows), 1, 0, 1000),
              "inputfailed,101 clip.gif,bad  header,@@1000");
}

TEST(ReportRequest, RowsAreCutAfterTheOnePassing1800Characters) {
    // Each row is 100 + 1 + 8 + 1 = 110 characters: 16 rows make 1760, the 17th makes 1870.
    QList<shell::ReportRow> rows;
    // Each name is 96 a's plus a four-digit index, 100 characters in all, so the last row kept can
    // be identified: index 0016 is the 17th row.
    for (int i = 0; i < 40; ++i) {
        rows.append({QString(96, 'a') + QStringLiteral("%1").arg(i, 4, 10, QChar('0')),
                     QStringLiteral("bad file")});
    }
    const QString text = shell::ReportRowsText(rows);
    EXPECT_EQ(text.size(), 17 * 110);
    EXPECT_TRUE(text.endsWith(QString(96, 'a') + "0016,bad file,"));
    // A text that ends exactly at the limit takes the next row as well.
    rows = {{QString(1792, 'b'), QStringLiteral("r1")}, {QStringLiteral("c"), QStringLiteral("r")}};
    rows.append({QStringLiteral("d"), QStringLiteral("r")});
    rows.append({QStringLiteral("e"), QStringLiteral("r")});
    EXPECT_EQ(shell::ReportRowsText(rows).size(), 1796 + 4 + 4);
}

// Stands in for the network. It records each URL, returns an empty body with whatever error the
// test set, and runs whileWaiting inside get so a test can act while the sender waits.
struct RecordingWebClient : shell::WebClient {
    QList<QUrl> urls;
    QString error;
    std::function<void()> whileWaiting;
    shell::WebReply get(const QUrl& url) override {
        urls << url;
        if (whileWaiting) {
            whileWaiting();
        }
        return {{}, error};
    }
};

class ReportFormTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        // Constants are loaded again in TearDown, because the send tests change SendReportUrl
        // through MutableAppConstants.
        shell::LoadAppConstants();
        shell::ClearReportList();
        shell::SetWebClient(&web_);
        owner_.setObjectName("frmMain");
        // The owner is shown so the form has a visible window whose enabled state can be checked.
        owner_.show();
    }
    void TearDown() override {
        shell::SetWebClient(nullptr);
        shell::LoadAppConstants();
        // Any report form still open is closed and deferred deletions are run, so a form left by
        // one test is gone before the next test looks for frmReportList.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "frmReportList") {
                w->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QWidget* Form() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A closed form can remain a top-level widget until its deferred deletion runs, so
            // only a visible one counts.
            if (w->objectName() == "frmReportList" && w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    void ShowTwoRows() {
        shell::AddReportItem("a.gif", "its not Animated GIF");
        shell::AddReportItem("b.png", "its not Animated GIF");
        shell::ShowReportList("Failed", "Failed to import files!", &owner_);
    }

    QWidget owner_;
    RecordingWebClient web_;
    shell_test::RecordingMessages messages_;
    // messages_ is declared before scoped_, so the recorder already exists when ScopedMessages is
    // built around it, and it outlives that object.
    shell_test::ScopedMessages scoped_{messages_};
};

TEST_F(ReportFormTest, EmptyReportIsNeverShown) {
    shell::ShowReportList("Failed", "Failed to import files!", &owner_);
    EXPECT_EQ(Form(), nullptr);
    EXPECT_TRUE(owner_.isEnabled());
}

TEST_F(ReportFormTest, ShowsRowsAndKeepsTheOwnerDisabledUntilOk) {
    ShowTwoRows();
    QWidget* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Failed");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(owner_.isEnabled());
    auto* list = form->findChild<QListWidget*>("View_ListBox");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "b.png");
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), "its not Animated GIF");
    // No report address is configured: there is nothing to send to.
    EXPECT_FALSE(form->findChild<QPushButton*>("Cmd_Panels_1")->isVisibleTo(form));
    // Cmd_Panels_0 closes the form without sending anything.
    form->findChild<QPushButton*>("Cmd_Panels_0")->click();
    EXPECT_EQ(Form(), nullptr);
    EXPECT_TRUE(owner_.isEnabled());
    EXPECT_TRUE(shell::ReportRows().isEmpty());
    EXPECT_TRUE(web_.urls.isEmpty());
}

TEST_F(ReportFormTest, CloseBoxOrEscapeEmptiesTheListAndEnablesTheOwner) {
    const std::function<void(QWidget*)> closings[] = {
        [](QWidget* form) { form->close(); },
        [](QWidget* form) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(form, &escape);
        }};
    for (const auto& closeForm : closings) {
        ShowTwoRows();
        ASSERT_NE(Form(), nullptr);
        closeForm(Form());
        EXPECT_EQ(Form(), nullptr);
        EXPECT_TRUE(owner_.isEnabled());
        EXPECT_TRUE(shell::ReportRows().isEmpty());
        // Deletes the closed form before the next round shows a new one, so Form() can only find
        // the new form.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReportFormTest, SendGoesToTheReportAddressThenThanks) {
    // Nothing connects to port 9; the recording client answers in place of the network.
    shell::MutableAppConstants().SendReportUrl = "http://127.0.0.1:9/r?";
    ShowTwoRows();
    auto* send = Form()->findChild<QPushButton*>("Cmd_Panels_1");
    ASSERT_TRUE(send->isVisibleTo(Form()));
    EXPECT_EQ(send->text(), "Send report to Corvalent");
    send->click();
    ASSERT_EQ(web_.urls.size(), 1);
    // Full encoding shows spaces as %20. After "inputfailed," the prefix is "10", then both rows,
    // then "@@" and a number whose only check is that it lies between 1 and 1000.
    const QString sent = web_.urls[0].toString(QUrl::FullyEncoded);
    const QRegularExpression expected(
        R"(^http://127\.0\.0\.1:9/r\?inputfailed,10a\.gif,its%20not%20Animated%20GIF,)"
        R"(b\.png,its%20not%20Animated%20GIF,@@(\d+)$)");
    const auto match = expected.match(sent);
    ASSERT_TRUE(match.hasMatch()) << sent.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 1);
    EXPECT_LE(match.captured(1).toInt(), 1000);
    // A send without error shows one information message and closes the form.
    ASSERT_EQ(messages_.messages.size(), 1);
    EXPECT_EQ(messages_.messages[0].text, "Thank you.");
    EXPECT_EQ(messages_.messages[0].style, shell::kStyleInformation);
    EXPECT_EQ(Form(), nullptr);
    EXPECT_TRUE(owner_.isEnabled());
    EXPECT_TRUE(shell::ReportRows().isEmpty());
}

TEST_F(ReportFormTest, FailedSendSaysSoAndStillThanks) {
    shell::MutableAppConstants().SendReportUrl = "http://127.0.0.1:9/r?";
    // The error text is shown first as an exclamation titled Internet Connection, and the
    // thank-you follows anyway.
    web_.error = "Connection refused";
    ShowTwoRows();
    Form()->findChild<QPushButton*>("Cmd_Panels_1")->click();
    ASSERT_EQ(messages_.messages.size(), 2);
    EXPECT_EQ(messages_.messages[0].text, "Connection refused");
    EXPECT_EQ(messages_.messages[0].style, shell::kStyleExclamation);
    EXPECT_EQ(messages_.messages[0].title, "Internet Connection");
    EXPECT_EQ(messages_.messages[1].text, "Thank you.");
    EXPECT_EQ(Form(), nullptr);
}

TEST_F(ReportFormTest, ClosingTheFormWhileSendingIsSafe) {
    shell::MutableAppConstants().SendReportUrl = "http://127.0.0.1:9/r?";
    ShowTwoRows();
    // Runs inside get, so the form is closed and deleted while the Send click is still being
    // handled. The checks below expect a single thank-you, an enabled owner and an empty row list
    // afterwards.
    web_.whileWaiting = [] {
        Form()->close();  // the user closes the report while the request waits
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    Form()->findChild<QPushButton*>("Cmd_Panels_1")->click();
    EXPECT_EQ(Form(), nullptr);
    EXPECT_TRUE(owner_.isEnabled());
    EXPECT_TRUE(shell::ReportRows().isEmpty());
    ASSERT_EQ(messages_.messages.size(), 1);
    EXPECT_EQ(messages_.messages[0].text, "Thank you.");
}

}  // namespace
