/*
 * Tests the shell's web helpers against a local HTTP server. Page text comes back whole, and each
 * failing fetch gives empty text. A reply slower than the client's limit is given up. Reports are
 * sent percent-encoded after the configured report address. SetUp and TearDown reload the app
 * constants, and TearDown also clears the installed web client, so a changed SendReportUrl or
 * client never carries into the next test.
 */
#include "shell/ProductConstants.hpp"
#include "shell/WebClient.hpp"

#include "local_http_server.hpp"
#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace {

class WebTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        shell::LoadAppConstants();
    }
    void TearDown() override {
        shell::SetWebClient(nullptr);
        shell::LoadAppConstants();
    }
    shell_test::LocalHttpServer server_;
};

TEST_F(WebTest, PageTextIsReturned) {
    EXPECT_EQ(shell::GetWebPageText(server_.url("/page")),
              QString::fromUtf8(shell_test::LocalHttpServer::PageText()));
}

TEST_F(WebTest, FailuresGiveTheEmptyTextAndAReason) {
    shell::WebClient client(2000);
    // A port that nobody listens on.
    QTcpServer closed;
    // Listening and then closing yields a local port that was just free, so a request to it is
    // expected to be refused rather than answered.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    const QString refused = QStringLiteral("http://127.0.0.1:%1/page").arg(refusedPort);
    // Each address is streamed into its expectations, so a failure names the URL that wrongly
    // succeeded or returned text.
    for (const QString& url :
         {server_.url("/huge"), server_.url("/stream"), server_.url("/image"),
          server_.url("/missing"), refused, QStringLiteral("file:///etc/passwd")}) {
        const shell::WebReply reply = client.get(QUrl(url));
        EXPECT_FALSE(reply.ok()) << url.toStdString();
        EXPECT_TRUE(reply.text.isEmpty()) << url.toStdString();
    }
}

// The page comes long after the client's limit. Both wait on this thread's timers, which fire in
// the order they fall due however busy the machine is: the limit ends the wait first, and the
// page is never taken.
TEST_F(WebTest, ServerSlowerThanTheTimeLimitIsGivenUp) {
    shell::WebClient client(300);
    shell::SetWebClient(&client);
    EXPECT_EQ(shell::GetWebPageText(server_.url("/late")), "");
    const shell::WebReply reply = client.get(QUrl(server_.url("/late")));
    EXPECT_EQ(reply.error, "The server did not answer in time.");
    EXPECT_TRUE(reply.text.isEmpty());
}

TEST_F(WebTest, ReportRequestIsUrlEncodedAfterTheReportAddress) {
    shell::MutableAppConstants().SendReportUrl = server_.url("/report?q=");
    // Space, ampersand, equals and percent must become %20, %26, %3D and %25, while comma and @
    // stay as typed, and the encoded text follows the configured q= directly.
    const QString request = QStringLiteral("inputfailed,10a b&c=d%.gif,its not Animated GIF,@@7");
    EXPECT_EQ(shell::SendReport(request), "");
    ASSERT_EQ(server_.requestedPaths.size(), 1);
    EXPECT_EQ(server_.requestedPaths[0],
              "/report?q=inputfailed,10a%20b%26c%3Dd%25.gif,its%20not%20Animated%20GIF,@@7");
}

TEST_F(WebTest, ReportWithoutAddressSendsNothing) {
    shell::MutableAppConstants().SendReportUrl.clear();
    EXPECT_EQ(shell::SendReport("inputfailed,10x.gif,y,@@1"), "");
    EXPECT_TRUE(server_.requestedPaths.isEmpty());
}

TEST_F(WebTest, ReportToARefusingServerGivesTheReason) {
    shell::WebClient client(2000);
    shell::SetWebClient(&client);
    shell::MutableAppConstants().SendReportUrl = server_.url("/missing?");
    EXPECT_FALSE(shell::SendReport("inputfailed,10x.gif,y,@@1").isEmpty());
}

}  // namespace
