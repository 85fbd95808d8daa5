// Every web request of the program goes through one web client: the update check reads a
// page's text and the failed-files report sends its request. Tests install a client of
// their own, or point the real one at a local server.
#pragma once

#include <QString>
#include <QUrl>

namespace shell {

struct WebReply {
    QString text;   // the page's text; empty on failure
    QString error;  // why the request failed; empty on success
    bool ok() const { return error.isEmpty(); }
};

class WebClient {
  public:
    static constexpr int kDefaultTimeLimitMs = 10000;
    static constexpr qint64 kDefaultSizeCap = qint64{1} << 20;

    explicit WebClient(int timeLimitMs = kDefaultTimeLimitMs, qint64 sizeCap = kDefaultSizeCap)
        : timeLimitMs_(timeLimitMs), sizeCap_(sizeCap) {}
    virtual ~WebClient() = default;

    // Fetches an http or https address and waits, with the window's events flowing, until
    // the reply is complete, the time limit has passed or the reply has grown past the size
    // cap. Only a text reply is read, and only as plain text.
    virtual WebReply get(const QUrl& url);

  private:
    int timeLimitMs_;
    qint64 sizeCap_;
};

WebClient& CurrentWebClient();
// Replaces the real client (nullptr restores it). The client is not owned.
void SetWebClient(WebClient* client);

// The text of the page at the address, or the empty string on any failure.
QString GetWebPageText(const QString& url);
// Sends the report request (URL-encoded) to the product's report address. The empty string
// when it went out or no report address is configured; otherwise why it failed.
QString SendReport(const QString& request);

}  // namespace shell
