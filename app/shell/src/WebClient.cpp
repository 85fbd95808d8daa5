/*
 * Fetches one web page synchronously and gives back its text or an error message; every such fetch
 * goes through a client held in a seam, which SetWebClient can replace. get runs a local event
 * loop until the reply finishes, aborting it when the declared or received size passes sizeCap_ or
 * when timeLimitMs_ runs out, and the first reason recorded is the one returned. GetWebPageText
 * and SendReport both call CurrentWebClient, so a replaced client takes all their requests.
 */
#include "shell/WebClient.hpp"

#include "shell/ProductConstants.hpp"

#include "Seam.hpp"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace shell {

namespace {

Seam<WebClient>& WebSeam() {
    static Seam<WebClient> seam;
    return seam;
}

// A reply that names no content type is taken as text.
bool IsTextReply(const QNetworkReply& reply) {
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    return type.isEmpty() ||
           type.trimmed().startsWith(QStringLiteral("text/"), Qt::CaseInsensitive);
}

// The body decoded by the reply's character set; UTF-8 when it names none or an unknown one.
QString DecodeText(const QNetworkReply& reply, const QByteArray& body) {
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    const qsizetype at = type.indexOf(QStringLiteral("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // Example: "text/plain; charset=\"ISO-8859-1\"; x" leaves "\"ISO-8859-1\"; x" after the 8
        // letters of "charset=", keeps what comes before the ";", and drops the quotes, giving
        // ISO-8859-1.
        const QString name = type.mid(at + 8).section(';', 0, 0).remove('"').trimmed();
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return QString::fromUtf8(body);
}

}  // namespace

WebReply WebClient::get(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return {{}, QStringLiteral("The address is not a web address.")};
    }
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QByteArray body;
    QString error;
    // Only the first reason is kept; aborting makes the reply finish, which ends the loop below.
    const auto stop = [&reply, &error](const QString& why) {
        if (error.isEmpty()) {
            error = why;
        }
        reply->abort();
    };
    const auto takeBody = [&] {
        body += reply->readAll();
        if (body.size() > sizeCap_) {
            stop(QStringLiteral("The server's answer is too large."));
        }
    };
    // Content-Length is checked as soon as the headers arrive, so an answer declared too large is
    // stopped before its body is read; a missing header reads as 0 and passes.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > sizeCap_) {
            stop(QStringLiteral("The server's answer is too large."));
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, takeBody);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout,
                     [&] { stop(QStringLiteral("The server did not answer in time.")); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeLimitMs_);
    // A reply already finished would never signal the loop, so the loop is not entered.
    if (!reply->isFinished()) {
        loop.exec();
    }
    limit.stop();

    if (error.isEmpty() && reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    }
    // Takes the bytes that arrived after the last readyRead; this can itself record the too-large
    // error, so the checks below look at error again.
    if (error.isEmpty()) {
        takeBody();
    }
    if (error.isEmpty() && !IsTextReply(*reply)) {
        error = QStringLiteral("The server's answer is not text.");
    }
    if (!error.isEmpty()) {
        return {{}, error};
    }
    return {DecodeText(*reply, body), {}};
}

WebClient& CurrentWebClient() {
    return WebSeam().current();
}

void SetWebClient(WebClient* client) {
    WebSeam().replace(client);
}

QString GetWebPageText(const QString& url) {
    if (url.trimmed().isEmpty()) {
        return {};
    }
    return CurrentWebClient().get(QUrl(url)).text;
}

QString SendReport(const QString& request) {
    const QString address = AppConstants().SendReportUrl;
    if (address.isEmpty()) {
        return {};
    }
    // Commas and "@" stay unencoded. The caller gets the error text, so an empty result means the
    // request went through.
    const QByteArray encoded = QUrl::toPercentEncoding(request, ",@");
    return CurrentWebClient().get(QUrl(address + QString::fromLatin1(encoded))).error;
}

}  // namespace shell
