#include "shell/SingleInstance.hpp"

#include "shell/CommandLine.hpp"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kTakeTimeoutMs = 5000;
constexpr int kLineTimeoutMs = 5000;
constexpr int kLockTimeoutMs = 5000;

// The folder exists (or was made), is a real folder of this user and nobody else may
// enter it.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return runtime;
    }
    const QString own = QDir::tempPath() + QStringLiteral("/plumrose-runtime-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(own);
    mkdir(native.constData(), 0700);
    return IsPrivateFolder(native) ? own : QString();
}

// The line's text, or a null string when it is not valid UTF-8 or holds a NUL.
QString DecodeLine(const QByteArray& line) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(line);
    if (decoder.hasError() || text.contains(QChar(0))) {
        return QString();
    }
    return text.isNull() ? QStringLiteral("") : text;
}

}  // namespace

QString InstanceSocketPath(const QString& marker) {
    const QString folder = RuntimeFolder();
    if (folder.isEmpty() || marker.trimmed().isEmpty()) {
        return QString();
    }
    return folder + QLatin1Char('/') + marker.trimmed() + QStringLiteral("-%1").arg(getuid());
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::acceptConnection);
}

bool InstanceServer::listen(const QString& socketPath) {
    if (socketPath.isEmpty()) {
        return false;
    }
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath);
}

bool InstanceServer::isListening() const {
    return server_->isListening();
}

void InstanceServer::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setReadBufferSize(kHandOverLineLimit + 1);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLine(socket); });
        // A sender that never finishes its line does not keep the connection.
        QTimer::singleShot(kLineTimeoutMs, socket, [socket] { socket->abort(); });
        readLine(socket);
    }
}

void InstanceServer::readLine(QLocalSocket* socket) {
    const QByteArray pending = socket->peek(kHandOverLineLimit + 1);
    const qsizetype end = pending.indexOf('\n');
    if (end < 0) {
        if (pending.size() > kHandOverLineLimit) {
            socket->abort();
        }
        return;
    }
    socket->read(end + 1);
    const QString text = DecodeLine(pending.left(end));
    if (text.isNull()) {
        socket->abort();
        return;
    }
    socket->write("\n");
    socket->disconnectFromServer();
    // Delivered from the event loop, so that whatever the receiver shows does not hold
    // up this connection.
    QMetaObject::invokeMethod(
        this, [this, text] { emit textReceived(text.trimmed()); }, Qt::QueuedConnection);
}

QString HandOverText() {
    const QString blank = QStringLiteral(" ");
    if (CommandArgCount == 0 || CommandArgs.isEmpty()) {
        return blank;
    }
    QString path = CommandArgs.first();
    path.remove(QLatin1Char('"'));
    if (path.trimmed().isEmpty()) {
        return blank;
    }
    path = QDir::current().absoluteFilePath(path);
    if (path.contains(QLatin1Char('\n')) || path.toUtf8().size() > kHandOverLineLimit) {
        return blank;
    }
    return path;
}

namespace {

// A socket file left by an instance that is gone refuses the connection.
bool ConnectToInstance(QLocalSocket& socket, const QString& socketPath) {
    if (socketPath.isEmpty()) {
        return false;
    }
    socket.connectToServer(socketPath);
    return socket.waitForConnected(kConnectTimeoutMs);
}

bool IsInstanceListening(const QString& socketPath) {
    QLocalSocket socket;
    return ConnectToInstance(socket, socketPath);
}

}  // namespace

bool SendHandOver(const QString& socketPath, const QString& text) {
    QLocalSocket socket;
    if (!ConnectToInstance(socket, socketPath)) {
        return false;
    }
    socket.write(text.toUtf8() + '\n');
    socket.waitForBytesWritten(kTakeTimeoutMs);
    // The running instance answers once it has taken the line.
    socket.waitForReadyRead(kTakeTimeoutMs);
    return true;
}

bool FindPrevInstance(InstanceServer& server, const QString& marker, bool handOver) {
    const QString socketPath = InstanceSocketPath(marker);
    if (socketPath.isEmpty()) {
        return false;
    }
    // Two processes started together must not both become the running instance.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.tryLock(kLockTimeoutMs);
    if (handOver ? SendHandOver(socketPath, HandOverText()) : IsInstanceListening(socketPath)) {
        return true;
    }
    server.listen(socketPath);
    return false;
}

}  // namespace shell
