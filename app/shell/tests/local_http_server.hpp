// A small HTTP server inside the test process, answering by path:
//   /page   a short text page            /silent  reads the request and never answers
//   /huge   2 MiB of text, length given   /stream  2 MiB of text, no length given
//   /image  a PNG content type           a path in `pages`: its text
//   /late   the short text page, kLateAnswerMs after the request
//   anything else: 404
// It records the request path of every request it reads.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace shell_test {

class LocalHttpServer {
  public:
    LocalHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { answer(socket); });
            }
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    QStringList requestedPaths;
    QHash<QByteArray, QByteArray> pages;
    static constexpr qsizetype kBigSize = qsizetype{2} << 20;
    static constexpr int kLateAnswerMs = 3000;
    static QByteArray PageText() { return "2.0\r\nThe new version plays faster.\r\n"; }

  private:
    void answer(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray path = request.split(' ').value(1);
        requestedPaths << QString::fromLatin1(path);
        request.clear();
        if (path == "/silent") {
            return;
        }
        if (path == "/late") {
            QTimer::singleShot(kLateAnswerMs, socket, [socket] {
                Reply(socket, "200 OK", "text/plain; charset=utf-8", PageText(), true);
            });
            return;
        }
        if (path == "/page" || path.startsWith("/report")) {
            Reply(socket, "200 OK", "text/plain; charset=utf-8", PageText(), true);
        } else if (path == "/huge") {
            Reply(socket, "200 OK", "text/plain", QByteArray(kBigSize, 'x'), true);
        } else if (path == "/stream") {
            Reply(socket, "200 OK", "text/plain", QByteArray(kBigSize, 'x'), false);
        } else if (pages.contains(path)) {
            Reply(socket, "200 OK", "text/plain; charset=utf-8", pages.value(path), true);
        } else if (path == "/image") {
            Reply(socket, "200 OK", "image/png", "\x89PNG\r\n\x1a\n", true);
        } else {
            Reply(socket, "404 Not Found", "text/plain", "missing", true);
        }
    }

    static void Reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
                      const QByteArray& body, bool withLength) {
        QByteArray head =
            "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nConnection: close\r\n";
        if (withLength) {
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        }
        socket->write(head + "\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

}  // namespace shell_test
