#include "shell/SingleInstance.hpp"

#include "shell/CommandLine.hpp"
#include "shell/PrivateFolder.hpp"
#include "shell/XdgFolders.hpp"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kTakeTimeoutMs = 5000;
constexpr int kLineTimeoutMs = 5000;
constexpr int kLockTimeoutMs = 5000;

// A private folder of the user's own in the temporary folder, for when the runtime folder
// cannot hold the socket; empty when it cannot be made or is not private.
QString FallbackRuntimeFolder() {
    const QString own = QDir::tempPath() + QStringLiteral("/plumrose-runtime-%1").arg(getuid());
    mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

// The socket's path in the folder, or empty when it is longer than a local socket's address
// holds (a listener could not take it, and a later start could not reach it).
QString SocketPathIn(const QString& folder, const QString& name) {
    if (folder.isEmpty()) {
        return QString();
    }
    const QString path = folder + QLatin1Char('/') + name;
    const auto size = static_cast<size_t>(QFile::encodeName(path).size());
    return size < sizeof(sockaddr_un::sun_path) ? path : QString();
}

// The path as one line's bytes: each backslash doubled, each newline written as a
// backslash and an "n".
QByteArray EscapeLine(const QString& text) {
    QByteArray line;
    for (const char byte : text.toUtf8()) {
        if (byte == '\\') {
            line += "\\\\";
        } else if (byte == '\n') {
            line += "\\n";
        } else {
            line += byte;
        }
    }
    return line;
}

// The bytes of an escaped line; nullopt when a backslash is followed by anything but a
// backslash or "n".
std::optional<QByteArray> UnescapeLine(const QByteArray& line) {
    QByteArray bytes;
    bytes.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            bytes += line[i];
        } else if (i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == 'n')) {
            bytes += line[++i] == 'n' ? '\n' : '\\';
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// The line's text, or a null string when it is badly escaped, too long, not valid UTF-8
// or holds a NUL.
QString DecodeLine(const QByteArray& line) {
    const std::optional<QByteArray> bytes = UnescapeLine(line);
    if (!bytes || bytes->size() > kHandOverPathLimit) {
        return QString();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*bytes);
    if (decoder.hasError() || text.contains(QChar(0))) {
        return QString();
    }
    return text.isNull() ? QStringLiteral("") : text;
}

}  // namespace

QString InstanceSocketPath(const QString& marker) {
    if (marker.trimmed().isEmpty()) {
        return QString();
    }
    const QString name = marker.trimmed() + QStringLiteral("-%1").arg(getuid());
    // A runtime folder that others may enter, or that is a link, could hold another user's
    // listener under the socket's name.
    const QString runtime = XdgBaseFolder("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) {
        if (QString path = SocketPathIn(runtime, name); !path.isEmpty()) {
            return path;
        }
    }
    return SocketPathIn(FallbackRuntimeFolder(), name);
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
        this, [this, text] { emit textReceived(text); }, Qt::QueuedConnection);
}

QString HandOverText() {
    const QString blank = QStringLiteral(" ");
    if (CommandArgCount == 0 || CommandArgs.isEmpty()) {
        return blank;
    }
    // Repaired in this start's own folder, where a relative name is looked up, before it is
    // made absolute there.
    QString path = TrimmedAndUnquotedUnlessExisting(CommandArgs.first());
    if (path.trimmed().isEmpty()) {
        return blank;
    }
    path = QDir::current().absoluteFilePath(path);
    return path.toUtf8().size() > kHandOverPathLimit ? blank : path;
}

namespace {

bool IsOwnSocketFile(const QString& socketPath) {
    struct stat info {};
    return lstat(QFile::encodeName(socketPath).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == geteuid();
}

// The process that listens at the other end runs as this user.
bool IsOwnListener(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &size) == 0 &&
           peer.uid == geteuid();
}

// Connects to the instance of this user listening on the socket. A socket file left by an
// instance that is gone refuses the connection; a listener of another user is never sent
// a path.
bool ConnectToInstance(QLocalSocket& socket, const QString& socketPath) {
    if (socketPath.isEmpty() || !IsOwnSocketFile(socketPath)) {
        return false;
    }
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    if (!IsOwnListener(socket)) {
        socket.abort();
        return false;
    }
    return true;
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
    socket.write(EscapeLine(text) + '\n');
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
