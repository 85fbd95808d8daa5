#include "shell/ProductConstants.hpp"
#include "shell/UpdateCheck.hpp"
#include "shell/WebFetcher.hpp"
#include "shell/frmUpdates.hpp"

#include "lifecycle_fakes.hpp"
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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using lifecycle_test::RecordingMessages;
using lifecycle_test::WaitUntil;

const QString kCrLf = "\r\n";
const QString kIndent(17, ' ');

struct WhatsNewCase {
    const char* name;
    QString reply;
    QString running;
    QString expected;
};

void PrintTo(const WhatsNewCase& c, std::ostream* out) {
    *out << c.name;
}

class BuildWhatsNewTest : public ::testing::TestWithParam<WhatsNewCase> {};

TEST_P(BuildWhatsNewTest, Blocks) {
    const WhatsNewCase& c = GetParam();
    EXPECT_EQ(shell::BuildWhatsNew(c.reply, c.running), c.expected);
}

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

TEST(BuildUpdateUrl, ReplacesTheWordsIgnoringCaseAndEncodesBlanks) {
    EXPECT_EQ(shell::BuildUpdateUrl("https://example.test/u?p=PRODUCTNAME&v=version&n=a b",
                                    "Plumrose Pro", "2.3"),
              "https://example.test/u?p=Plumrose%20Pro&v=2.3&n=a%20b");
    EXPECT_EQ(shell::BuildUpdateUrl("https://example.test/fixed check", "Plumrose", "2.3"),
              "https://example.test/fixed%20check");
}

// Answers every request with the body, or holds it until released.
class LocalHttpServer {
  public:
    LocalHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) {
                        return;
                    }
                    paths << QString::fromLatin1(request_.split(' ').value(1));
                    request_.clear();
                    if (hold) {
                        held_ << socket;
                    } else {
                        Respond(socket);
                    }
                });
            }
        });
    }

    QString urlTemplate() const {
        return QString("http://127.0.0.1:%1/check/PRODUCTNAME/VERSION?q=a b")
            .arg(server_.serverPort());
    }
    void release() {
        for (QTcpSocket* socket : held_) {
            Respond(socket);
        }
        held_.clear();
    }

    QByteArray body;
    bool hold = false;
    QStringList paths;

  private:
    void Respond(QTcpSocket* socket) {
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray request_;
    QList<QTcpSocket*> held_;
};

class NetworkFetcher : public shell::WebFetcher {
  public:
    NetworkFetcher() { manager_.setProxy(QNetworkProxy::NoProxy); }
    void fetchPageText(const QString& url, PageTextHandler done) override {
        QNetworkReply* reply = manager_.get(QNetworkRequest(QUrl(url)));
        QObject::connect(reply, &QNetworkReply::finished, [reply, done] {
            done(reply->error() == QNetworkReply::NoError ? QString::fromUtf8(reply->readAll())
                                                          : QString());
            reply->deleteLater();
        });
    }

  private:
    QNetworkAccessManager manager_;
};

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        shell::LoadAppConstants();
        ASSERT_EQ(shell::AppConstants().Version, "1.0");
        shell::MutableAppConstants().UpdateUrlTemplate = server_.urlTemplate();
        shell::WhatsNewText.clear();
    }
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
        shell::CheckForUpdatesCommand(fetcher_, nullptr);
        return shown;
    }

    lifecycle_test::ApplicationFirst application_;
    LocalHttpServer server_;
    NetworkFetcher fetcher_;
    RecordingMessages messages_;
};

TEST_F(UpdateCheckTest, UpdateReplyShowsTheNoticeWithWhatsNew) {
    server_.body = "2.4/Faster export/New presets/\r\n1.0/Current/\r\n";
    const QList<ShownNotice> shown = RunMenuCommand();

    EXPECT_EQ(server_.paths, QStringList{"/check/Plumrose/1.0?q=a%20b"});
    EXPECT_EQ(shell::WhatsNewText, kBlock24 + kCrLf);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "Plumrose Update");
    EXPECT_EQ(shown[0].message, "There is a new version of Plumrose available !");
    EXPECT_EQ(shown[0].notes,
              " Version 2.4\n" + kIndent + "- Faster export\n" + kIndent + "- New presets\n\n\n");
    EXPECT_TRUE(messages_.messages.isEmpty());
}

TEST_F(UpdateCheckTest, NoUpdateSaysTheProgramIsUpToDate) {
    for (const QByteArray& body : {QByteArray("0"), QByteArray(""), QByteArray(" 0\r\n"),
                                   QByteArray("1.0/Current/"), QByteArray("x/y/")}) {
        SCOPED_TRACE(body.toStdString());
        server_.body = body;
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
    shell::MutableAppConstants().UpdateUrlTemplate.clear();
    server_.body = "2.4/Faster export/";
    EXPECT_TRUE(RunMenuCommand().isEmpty());
    EXPECT_TRUE(server_.paths.isEmpty());
    ASSERT_EQ(messages_.messages.size(), 1);
    EXPECT_EQ(messages_.messages[0].text, "You have the latest version of Plumrose.");
}

TEST_F(UpdateCheckTest, StartReturnsAtOnceAndAnswersLater) {
    server_.hold = true;
    shell::UpdateCheck check(fetcher_);
    QList<bool> answers;
    QObject::connect(&check, &shell::UpdateCheck::finished,
                     [&answers](bool available) { answers << available; });
    check.start();
    EXPECT_TRUE(answers.isEmpty());

    // The event loop stays free while the server holds its answer.
    bool ticked = false;
    QTimer::singleShot(100, [&ticked] { ticked = true; });
    ASSERT_TRUE(WaitUntil([&] { return ticked && server_.paths.size() == 1; }));
    EXPECT_TRUE(answers.isEmpty());

    server_.body = "2.4/Faster export/New presets/";
    server_.release();
    ASSERT_TRUE(WaitUntil([&answers] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QList<bool>{true});
    EXPECT_EQ(shell::WhatsNewText, kBlock24);
}

class UpdateNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        shell::LoadAppConstants();
        shell::UpdateChosen = false;
    }
    void TearDown() override { shell::UpdateChosen = false; }

    // A launcher that writes its arguments beside itself.
    void WriteLauncher() {
        QFile launcher(folder_.path() + "/Harrowmere");
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/launched.txt\"\n");
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir folder_;
};

TEST_F(UpdateNoticeTest, UpdateNowStartsTheLauncherWithTheUpdatePage) {
    WriteLauncher();
    shell::frmUpdates notice(nullptr, folder_.path());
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
    const QString launched = folder_.path() + "/launched.txt";
    ASSERT_TRUE(WaitUntil([&launched] {
        QFile file(launched);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "Update_Tessaly\n";
    }));
}

TEST_F(UpdateNoticeTest, MissingLauncherIsSkippedQuietly) {
    shell::frmUpdates notice(nullptr, folder_.path());
    notice.show();
    notice.findChild<QPushButton*>("Cmd_Msg_1")->click();
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    EXPECT_TRUE(shell::UpdateChosen);
}

TEST_F(UpdateNoticeTest, EscapeOnAButtonRemindsLater) {
    WriteLauncher();
    shell::frmUpdates notice(nullptr, folder_.path());
    notice.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(notice.findChild<QPushButton*>("Cmd_Msg_1"), &escape);
    EXPECT_EQ(notice.result(), QDialog::Rejected);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(shell::UpdateChosen);
    EXPECT_FALSE(QFile::exists(folder_.path() + "/launched.txt"));
}

}  // namespace
