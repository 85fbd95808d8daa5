/*
 * Tests the update check from reply text to the notice. BuildWhatsNew turns a reply of
 * CRLF-separated lines, each a version followed by slash-ended notes, into indented blocks for
 * versions newer than the running one; BuildUpdateUrl fills the product name and version into an
 * address template. UpdateCheck fetches that address through a WebFetcher, fills the shared
 * WhatsNewText and signals whether an update exists, and the menu command shows frmUpdates or an
 * up-to-date message. A local HTTP server answers the requests, and frmUpdates's buttons record
 * the choice and start the launcher.
 */
#include "shell/Desktop.hpp"
#include "shell/Folders.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/UpdateCheck.hpp"
#include "shell/WebFetcher.hpp"
#include "shell/frmUpdates.hpp"

#include "lifecycle_fakes.hpp"
#include "local_http_server.hpp"
#include "qt_application.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using lifecycle_test::WaitUntil;

const QString kCrLf = "\r\n";
// Each note line starts with these 17 blanks and a dash.
const QString kIndent(17, ' ');

struct WhatsNewCase {
    const char* name;
    QString reply;
    QString running;
    QString expected;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const WhatsNewCase& c, std::ostream* out) {
    *out << c.name;
}

class BuildWhatsNewTest : public ::testing::TestWithParam<WhatsNewCase> {};

TEST_P(BuildWhatsNewTest, Blocks) {
    const WhatsNewCase& c = GetParam();
    EXPECT_EQ(shell::BuildWhatsNew(c.reply, c.running), c.expected);
}

// The expected block for a 2.4 line with two notes: the version line, one indented line per note,
// then an empty line.
const QString kBlock24 = " Version 2.4" + kCrLf + kIndent + "- Faster export" + kCrLf + kIndent +
                         "- New presets" + kCrLf + kCrLf;

INSTANTIATE_TEST_SUITE_P(
    Replies, BuildWhatsNewTest,
    ::testing::Values(
        WhatsNewCase{"OneNewerVersion", "2.4/Faster export/New presets/", "2.3", kBlock24},
        WhatsNewCase{"SameVersion", "2.3/Nothing new/", "2.3", ""},
        WhatsNewCase{"OlderVersion", "2.2/Old/", "2.3", ""},
        WhatsNewCase{"VersionNotANumber", "2.x/Broken/", "2.3", ""},
        WhatsNewCase{"NotANumberAfterANewerOne", "2.4/Faster export/New presets/\r\nbeta/x/", "2.3",
                     ""},
        WhatsNewCase{"TwoNewerInReplyOrder", "2.5/Five/\r\n2.4/Four/", "2.3",
                     " Version 2.5" + kCrLf + kIndent + "- Five" + kCrLf + kCrLf + " Version 2.4" +
                         kCrLf + kIndent + "- Four" + kCrLf + kCrLf},
        WhatsNewCase{"LaterLineAddsAnEmptyLine", "2.4/Faster export/New presets/\r\n2.0/Old/",
                     "2.3", kBlock24 + kCrLf},
        WhatsNewCase{"SingleFieldSaysNothing", "2.9", "2.3", ""},
        WhatsNewCase{"NoClosingSlashDropsTheLastNote", "2.4/Faster export/New presets", "2.3",
                     " Version 2.4" + kCrLf + kIndent + "- Faster export" + kCrLf + kCrLf},
        WhatsNewCase{"MinorTenReadsAsOne", "2.10/Ten/", "2.3", ""},
        WhatsNewCase{"FieldsKeepTheirBlanks", "3.0/ spaced /", "2.3",
                     " Version 3.0" + kCrLf + kIndent + "-  spaced " + kCrLf + kCrLf}),
    [](const ::testing::TestParamInfo<WhatsNewCase>& param) { return param.param.name; });

// Both words are replaced whatever their case, and blanks anywhere, including in the template's
// own text, become %20.
TEST(BuildUpdateUrl, ReplacesTheWordsIgnoringCaseAndEncodesBlanks) {
    EXPECT_EQ(shell::BuildUpdateUrl("https://example.test/u?p=PRODUCTNAME&v=version&n=a b",
                                    "Plumrose Pro", "2.3"),
              "https://example.test/u?p=Plumrose%20Pro&v=2.3&n=a%20b");
    EXPECT_EQ(shell::BuildUpdateUrl("https://example.test/fixed check", "Plumrose", "2.3"),
              "https://example.test/fixed%20check");
}

class NetworkFetcher : public shell::WebFetcher {
  public:
    // No proxy, so requests reach the local server directly whatever the environment sets.
    NetworkFetcher() { manager_.setProxy(QNetworkProxy::NoProxy); }
    void fetchPageText(const QString& url, PageTextHandler done) override {
        QNetworkReply* reply = manager_.get(QNetworkRequest(QUrl(url)));
        QObject::connect(reply, &QNetworkReply::finished, [reply, done] {
            // A failed request hands over an empty string, the same as an empty page.
            done(reply->error() == QNetworkReply::NoError ? QString::fromUtf8(reply->readAll())
                                                          : QString());
            reply->deleteLater();
        });
    }

  private:
    QNetworkAccessManager manager_;
};

// The update address of the tests, with its words and a blank, and the path it becomes.
const QString kTemplatePath = "/check/PRODUCTNAME/VERSION?q=a b";
// PRODUCTNAME becomes the product name, VERSION becomes 1.0 and the blank becomes %20.
const QByteArray kRequestPath = "/check/Plumrose/1.0?q=a%20b";

class UpdateCheckTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        shell::LoadAppConstants();
        // The request path above assumes version 1.0.
        ASSERT_EQ(shell::AppConstants().Version, "1.0");
        shell::MutableAppConstants().UpdateUrlTemplate = server_.url(kTemplatePath);
        // WhatsNewText is global and would otherwise keep the last test's notes.
        shell::WhatsNewText.clear();
    }
    // Reloads the constants to undo the changed template.
    void TearDown() override { shell::LoadAppConstants(); }

    struct ShownNotice {
        QString title;
        QString message;
        QString notes;
    };
    // Runs the menu command; a shown notice is read and closed with "Remind Me Later".
    QList<ShownNotice> RunMenuCommand() {
        QList<ShownNotice> shown;
        QTimer watcher;
        // Polls for the notice because it is modal: the command does not return until Cmd_Msg_0,
        // Remind Me Later, closes it.
        QObject::connect(&watcher, &QTimer::timeout, [&shown] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal->objectName() != "frmUpdates") {
                return;
            }
            shown.append({modal->windowTitle(), modal->findChild<QLabel*>("lbl_UpdateMsg")->text(),
                          modal->findChild<QPlainTextEdit*>("Txt_UpdateMsg")->toPlainText()});
            modal->findChild<QPushButton*>("Cmd_Msg_0")->click();
        });
        watcher.start(10);
        // shown is filled by the timer while this call runs.
        shell::CheckForUpdatesCommand(fetcher_, nullptr);
        return shown;
    }

    shell_test::LocalHttpServer server_;
    NetworkFetcher fetcher_;
    shell_test::RecordingMessages messages_;
    shell_test::ScopedMessages scoped_{messages_};
};

TEST_F(UpdateCheckTest, UpdateReplyShowsTheNoticeWithWhatsNew) {
    // The 1.0 line is the running version: it adds no block, only the extra CRLF checked below.
    server_.pages[kRequestPath] = "2.4/Faster export/New presets/\r\n1.0/Current/\r\n";
    const QList<ShownNotice> shown = RunMenuCommand();

    EXPECT_EQ(server_.requestedPaths, QStringList{kRequestPath});
    EXPECT_EQ(shell::WhatsNewText, kBlock24 + kCrLf);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "Plumrose Update");
    EXPECT_EQ(shown[0].message, "There is a new version of Plumrose available !");
    // The notice shows each CRLF as one newline, so the last note's line end, the block's empty
    // line and the extra one give three.
    EXPECT_EQ(shown[0].notes,
              " Version 2.4\n" + kIndent + "- Faster export\n" + kIndent + "- New presets\n\n\n");
    EXPECT_TRUE(messages_.messages.isEmpty());
}

TEST_F(UpdateCheckTest, NoUpdateSaysTheProgramIsUpToDate) {
    // Each body gives no notice: a zero, nothing, a padded zero, the running version and a version
    // that is not a number.
    for (const QByteArray& body : {QByteArray("0"), QByteArray(""), QByteArray(" 0\r\n"),
                                   QByteArray("1.0/Current/"), QByteArray("x/y/")}) {
        SCOPED_TRACE(body.toStdString());
        server_.pages[kRequestPath] = body;
        messages_.messages.clear();
        EXPECT_TRUE(RunMenuCommand().isEmpty());
        ASSERT_EQ(messages_.messages.size(), 1);
        EXPECT_EQ(messages_.messages[0].text, "You have the latest version of Plumrose.");
        EXPECT_EQ(messages_.messages[0].style, shell::kButtonsOk);
        EXPECT_EQ(messages_.messages[0].title, "Check for updates");
        EXPECT_EQ(messages_.messages[0].iconIndex, 9);
    }
}

TEST_F(UpdateCheckTest, WithoutAnUpdateAddressNothingIsRequested) {
    // An empty template stops the command before any request, and it then reports the program as
    // up to date.
    shell::MutableAppConstants().UpdateUrlTemplate.clear();
    server_.pages[kRequestPath] = "2.4/Faster export/";
    EXPECT_TRUE(RunMenuCommand().isEmpty());
    EXPECT_TRUE(server_.requestedPaths.isEmpty());
    ASSERT_EQ(messages_.messages.size(), 1);
    EXPECT_EQ(messages_.messages[0].text, "You have the latest version of Plumrose.");
}

TEST_F(UpdateCheckTest, StartReturnsAtOnceWhileTheServerIsSilent) {
    // The server keeps its answer for this path, so finished cannot come while the test runs.
    shell::MutableAppConstants().UpdateUrlTemplate = server_.url("/silent");
    QList<bool> answers;
    shell::UpdateCheck check(fetcher_);
    QObject::connect(&check, &shell::UpdateCheck::finished,
                     [&answers](bool available) { answers << available; });
    // start only sends the request; finished comes from the event loop later.
    check.start();
    EXPECT_TRUE(answers.isEmpty());

    // The event loop stays free while the server keeps its answer.
    bool ticked = false;
    QTimer::singleShot(100, [&ticked] { ticked = true; });
    // The timer firing while the request is held shows that start left the event loop running.
    ASSERT_TRUE(WaitUntil([&] { return ticked && server_.requestedPaths.size() == 1; }));
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(UpdateCheckTest, ProgramWebClientAnswersTheCheck) {
    server_.pages[kRequestPath] = "2.4/Faster export/New presets/";
    QList<bool> answers;
    // The program's own fetcher, checked against the same local server.
    shell::UpdateCheck check(shell::DefaultWebFetcher());
    QObject::connect(&check, &shell::UpdateCheck::finished,
                     [&answers](bool available) { answers << available; });
    check.start();
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_TRUE(WaitUntil([&answers] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QList<bool>{true});
    // A single newer line, so no extra CRLF follows the block.
    EXPECT_EQ(shell::WhatsNewText, kBlock24);
}

class UpdateNoticeTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        shell::LoadAppConstants();
        // UpdateChosen is global and records whether Update Now was pressed.
        shell::UpdateChosen = false;
        savedProgramFolder_ = shell::Folders().ProgramFolder;
        // The launcher is looked for in the program folder, here a temporary one.
        shell::Folders().ProgramFolder = folder_.path();
        // Launches go to desktop_, which records them instead of running anything.
        shell::SetDesktopLauncher(&desktop_);
    }
    void TearDown() override {
        shell::SetDesktopLauncher(nullptr);
        shell::Folders().ProgramFolder = savedProgramFolder_;
        shell::UpdateChosen = false;
    }

    void WriteLauncher() {
        QFile launcher(folder_.path() + "/Harrowmere");
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\n");
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir folder_;
    QString savedProgramFolder_;
    shell_test::RecordingDesktop desktop_;
};

TEST_F(UpdateNoticeTest, UpdateNowStartsTheLauncherWithTheUpdatePage) {
    WriteLauncher();
    shell::frmUpdates notice;
    EXPECT_EQ(notice.findChild<QPushButton*>("Cmd_Msg_0")->text(), "Remind Me Later");
    auto* update = notice.findChild<QPushButton*>("Cmd_Msg_1");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text(), "Update Now");
    ASSERT_NE(notice.findChild<QPushButton*>("Cmd_Msg_2"), nullptr);
    ASSERT_NE(notice.findChild<QWidget*>("GroupBox1"), nullptr);
    ASSERT_NE(notice.findChild<QObject*>("Resizer1"), nullptr);

    notice.show();
    update->click();
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    EXPECT_TRUE(shell::UpdateChosen);
    // The launcher path is the program folder plus the launcher's name; its one argument names the
    // update.
    EXPECT_EQ(desktop_.programs, QStringList{folder_.path() + "/Harrowmere"});
    EXPECT_EQ(desktop_.arguments, QList<QStringList>{{"Update_Tessaly"}});
}

TEST_F(UpdateNoticeTest, MissingLauncherIsSkippedQuietly) {
    shell::frmUpdates notice;
    notice.show();
    notice.findChild<QPushButton*>("Cmd_Msg_1")->click();
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    EXPECT_TRUE(shell::UpdateChosen);
    // Without the launcher file the choice is still accepted and recorded, but nothing is started.
    EXPECT_TRUE(desktop_.programs.isEmpty());
}

TEST_F(UpdateNoticeTest, EscapeOnAButtonRemindsLater) {
    WriteLauncher();
    shell::frmUpdates notice;
    notice.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to the Update Now button itself, yet the dialog is rejected as Remind Me Later.
    QApplication::sendEvent(notice.findChild<QPushButton*>("Cmd_Msg_1"), &escape);
    EXPECT_EQ(notice.result(), QDialog::Rejected);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(shell::UpdateChosen);
    EXPECT_TRUE(desktop_.programs.isEmpty());
}

}  // namespace
