// One running instance per user: the first process listens on a local socket named after
// the instance marker; a later process hands its file to it over that socket and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace shell {

inline const QString InstanceMarker = QStringLiteral("826427501985TARNOVELLE");

// A hand-over is one line of UTF-8 of at most this many bytes, then a newline.
inline constexpr qsizetype kHandOverLineLimit = 4096;

// The socket of the marker in the user's runtime folder ($XDG_RUNTIME_DIR, else a private
// folder in the temporary folder); empty when no folder private to the user is available.
QString InstanceSocketPath(const QString& marker);

// The running instance's end of the hand-over: every line received is acknowledged and
// then given, trimmed, to textReceived. A line that is too long, not UTF-8 or holds a NUL
// is dropped with its connection.
class InstanceServer : public QObject {
    Q_OBJECT

  public:
    explicit InstanceServer(QObject* parent = nullptr);

    // Listens on the socket path, replacing the socket file found there: FindPrevInstance
    // calls it once no instance answered on that path.
    bool listen(const QString& socketPath);
    bool isListening() const;

  signals:
    // The handed-over path; empty when the other process was started without one.
    void textReceived(const QString& text);

  private:
    void acceptConnection();
    void readLine(QLocalSocket* socket);

    QLocalServer* server_;
};

// What a new process hands over: its first argument made absolute against its working
// directory, or a single blank when it has none (or one that cannot travel as a line).
QString HandOverText();

// Sends the text to the instance listening on the socket and waits until it was taken.
// False when no instance listens there.
bool SendHandOver(const QString& socketPath, const QString& text);

// Looks for a running instance of the marker. When one runs, hands it HandOverText() if
// handOver is set and returns true: the caller then ends with exit code 0 before showing
// a window. Otherwise the server starts listening for later instances and false is
// returned.
bool FindPrevInstance(InstanceServer& server, const QString& marker, bool handOver);

}  // namespace shell
